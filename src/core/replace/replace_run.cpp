#include "core/replace/replace_run.h"

#include <algorithm>

#include "core/errors.h"
#include "core/lines/break_conversion.h"
#include "core/paths.h"

namespace skorvane {
namespace {

using Index = TMemoStrings::Index;

std::vector<std::string> LinesOf(const TMemoStrings& box) {
    std::vector<std::string> lines;
    for (Index i = 0, n = box.Count(); i < n; ++i) lines.push_back(box.Get(i));
    return lines;
}

// Each of the file's lines gets its first occurrence replaced; what a replacement brings in
// is never searched, so the scan goes on after the last line that a replacement produced.
void ScanSingleLine(TMemoStrings& work, const std::string& search,
                    const std::vector<std::string>& replacement) {
    std::string joined;
    for (std::size_t c = 0; c < replacement.size(); ++c) {
        if (c > 0) joined += kCrLf;
        joined += replacement[c];
    }
    const Index produced = std::max<Index>(static_cast<Index>(replacement.size()), 1);
    std::string changed;
    for (Index j = 0; (j = work.IndexOfLineContaining(search, j)) >= 0; j += produced) {
        const std::string_view line = work.Line(j);
        const std::size_t at = line.find(search);
        changed.assign(line.substr(0, at));
        changed += joined;
        changed += line.substr(at + search.size());
        work.Put(j, changed);
    }
}

bool BlockStandsAt(const TMemoStrings& work, const std::vector<std::string>& block, Index j) {
    for (std::size_t k = 0; k < block.size(); ++k) {
        if (work.Line(j + static_cast<Index>(k)) != block[k]) return false;
    }
    return true;
}

// Blocks of whole lines. Lines before `firstFileLine` (from the scan position on) were
// inserted by this scan; a match must take in at least one line that the file brought,
// which keeps a replacement that holds the search block again from repeating forever.
void ScanBlocks(TMemoStrings& work, const std::vector<std::string>& search,
                const std::vector<std::string>& replacement) {
    const auto n = static_cast<Index>(search.size());
    Index firstFileLine = 0;
    for (Index j = 0; (j = work.IndexOfLineContaining(search[0], j)) >= 0; ++j) {
        if (!BlockStandsAt(work, search, j)) continue;
        const Index lastOfFile = std::min(j + n - 1, work.Count() - 1);
        if (std::max(j, firstFileLine) > lastOfFile) continue;
        for (Index k = 0; k < n; ++k) work.Delete(j);
        for (std::size_t c = 0; c < replacement.size(); ++c) {
            work.Insert(j + static_cast<Index>(c), replacement[c]);
        }
        firstFileLine = j + static_cast<Index>(replacement.size());
    }
}

}  // namespace

std::string ListedFilePath(const std::string& folder, const std::string& name) {
    return JoinPath(folder, name, Separator::kAlways);
}

ReplaceBlocks ReplaceBlocks::Of(const TMemoStrings& search, const TMemoStrings& replacement) {
    return {LinesOf(search), LinesOf(replacement)};
}

void ScanWorkingText(TMemoStrings& work, const ReplaceBlocks& blocks) {
    if (blocks.search.size() >= 2) {
        ScanBlocks(work, blocks.search, blocks.replacement);
    } else if (!blocks.search.empty()) {
        ScanSingleLine(work, blocks.search[0], blocks.replacement);
    }
}

namespace {

// Loads the file, after the batch has written out a new text for it that waits there (a
// name listed twice, or two names of one file).
std::optional<LoadedFile> LoadCurrent(TMemoStrings& work, const FolderEntry& entry,
                                      const std::string& path, SaveBatch& batch) {
    std::optional<LoadedFile> file = work.LoadFrom(entry, path);
    if (file && batch.Holds(file->Stamp())) {
        file.reset();
        batch.Flush();
        file = work.LoadFrom(entry, path);
    }
    return file;
}

RunEnd ProcessFiles(const std::string& folderPath, const std::vector<std::string>& names,
                    const ReplaceBlocks& blocks, TMemoStrings& work, SaveBatch& batch,
                    RunObserver* observer) {
    if (names.empty()) return RunEnd::kDone;
    // The folder is found once; every file is reached from it, so that a folder renamed or
    // a name swapped for a link during the run cannot lead a save elsewhere.
    const FolderRef folder = OpenFolderRef(folderPath);
    for (const std::string& name : names) {
        if (observer && observer->StopRequested()) return RunEnd::kStopped;
        const std::string path = ListedFilePath(folderPath, name);
        std::optional<LoadedFile> file = LoadCurrent(work, {folder, name}, path, batch);
        if (!file) continue;
        if (observer) observer->FileLoaded(path);
        ScanWorkingText(work, blocks);
        work.SaveToFile(std::move(*file), batch);
    }
    return RunEnd::kDone;
}

}  // namespace

RunEnd RunReplace(const std::string& folder, const std::vector<std::string>& names,
                  const TMemoStrings& search, const TMemoStrings& replacement, TMemoStrings& work,
                  RunObserver* observer) {
    SaveBatch batch;
    RunEnd end = RunEnd::kDone;
    try {
        const ReplaceBlocks blocks = ReplaceBlocks::Of(search, replacement);
        end = ProcessFiles(folder, names, blocks, work, batch, observer);
    } catch (const std::bad_alloc&) {
        batch.Flush();
        throw EInvalidOperation(kTooLarge);
    } catch (...) {
        batch.Flush();  // the files before the error get their new text; then the error
        throw;
    }
    batch.Flush();
    return end;
}

}  // namespace skorvane
