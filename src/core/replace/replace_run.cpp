#include "core/replace/replace_run.h"

#include <signal.h>

#include <algorithm>
#include <mutex>

#include "core/errors.h"
#include "core/lines/break_conversion.h"
#include "core/paths.h"
#include "core/replace/read_ahead.h"
#include "core/text/code_page.h"

namespace skorvane {
namespace {

using Index = TMemoStrings::Index;

std::vector<std::string> LinesOf(const TMemoStrings& box) {
    std::vector<std::string> lines;
    for (Index i = 0, n = box.Count(); i < n; ++i) lines.push_back(box.Get(i));
    return lines;
}

// The lines as one text, joined by CR LF.
std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t c = 0; c < lines.size(); ++c) {
        if (c > 0) joined += kCrLf;
        joined += lines[c];
    }
    return joined;
}

// Asks the stop check once every so many matches: cheap, and often enough that a large
// file's scan is given up within a fraction of a second.
class StopPoller {
  public:
    explicit StopPoller(const StopCheck& stop) : stop_(stop) {}
    bool Stopped(ScanOutcome& outcome) {
        if (!stop_ || ++calls_ % 1024 != 0 || !stop_()) return false;
        outcome.stopped = true;
        return true;
    }

  private:
    const StopCheck& stop_;
    std::size_t calls_ = 0;
};

// Where matches stand close together, the few unchanged lines between two of them are put
// back as they are: their bytes then follow the edited ones in the line list's arena, and
// the whole run of lines stays one piece instead of two pieces a match.
void CopyShortGap(TMemoStrings& work, Index from, Index to) {
    constexpr Index kMostLines = 4;
    constexpr std::size_t kMostBytes = 512;
    if (from == 0 || to - from > kMostLines) return;
    std::size_t bytes = 0;
    for (Index k = from; k < to; ++k) bytes += work.Line(k).size();
    if (bytes > kMostBytes) return;
    for (Index k = from; k < to; ++k) work.Put(k, std::string(work.Line(k)));
}

// Each of the file's lines gets its first occurrence replaced; what a replacement brings in
// is never searched, so the scan goes on after the last line that a replacement produced.
ScanOutcome ScanSingleLine(TMemoStrings& work, const std::string& search,
                           const std::vector<std::string>& replacement, const StopCheck& stop) {
    ScanOutcome outcome;
    StopPoller poller(stop);
    const std::string joined = JoinedLines(replacement);
    if (const auto edits = work.ReplaceFirstInEachLine(BytePattern(search), joined, stop)) {
        return {edits->replaced, edits->stopped};
    }
    const Index produced = std::max<Index>(static_cast<Index>(replacement.size()), 1);
    std::string changed;
    Index next = 0;  // the line after the last one a replacement produced
    for (Index j = 0; (j = work.IndexOfLineContaining(search, j)) >= 0; j += produced) {
        if (poller.Stopped(outcome)) return outcome;
        CopyShortGap(work, next, j);
        const std::string_view line = work.Line(j);
        const std::size_t at = line.find(search);
        changed.assign(line.substr(0, at));
        changed += joined;
        changed += line.substr(at + search.size());
        work.Put(j, changed);
        ++outcome.replaced;
        next = j + produced;
    }
    return outcome;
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
ScanOutcome ScanBlocks(TMemoStrings& work, const std::vector<std::string>& search,
                       const std::vector<std::string>& replacement, const StopCheck& stop) {
    ScanOutcome outcome;
    Index firstFileLine = 0;
    const std::string joined = JoinedLines(replacement);
    if (const auto edits = work.ReplaceLineBlocks(search, joined, replacement.size(), stop)) {
        outcome = {edits->replaced, edits->stopped};
        if (edits->stopped || edits->resumeAt < 0) return outcome;
        firstFileLine = edits->resumeAt;
    }
    StopPoller poller(stop);
    const auto n = static_cast<Index>(search.size());
    for (Index j = firstFileLine; (j = work.IndexOfLineContaining(search[0], j)) >= 0; ++j) {
        if (poller.Stopped(outcome)) return outcome;
        if (!BlockStandsAt(work, search, j)) continue;
        const Index lastOfFile = std::min(j + n - 1, work.Count() - 1);
        if (std::max(j, firstFileLine) > lastOfFile) continue;
        for (Index k = 0; k < n; ++k) work.Delete(j);
        for (std::size_t c = 0; c < replacement.size(); ++c) {
            work.Insert(j + static_cast<Index>(c), replacement[c]);
        }
        firstFileLine = j + static_cast<Index>(replacement.size());
        ++outcome.replaced;
    }
    return outcome;
}

}  // namespace

std::string ListedFilePath(const std::string& folder, const std::string& name) {
    return JoinPath(folder, name, Separator::kAlways);
}

ReplaceBlocks ReplaceBlocks::Of(const TMemoStrings& search, const TMemoStrings& replacement) {
    return {LinesOf(search), LinesOf(replacement)};
}

namespace {

bool AllAscii(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        for (const char c : line) {
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        }
    }
    return true;
}

std::optional<std::vector<std::string>> LinesIn(const std::vector<std::string>& lines,
                                                const std::string& page) {
    std::vector<std::string> converted;
    for (const std::string& line : lines) {
        std::optional<std::string> bytes = FromUtf8(line, page);
        if (!bytes) return std::nullopt;
        converted.push_back(std::move(*bytes));
    }
    return converted;
}

// Whether the working text, just loaded, is valid UTF-8. Its runs are cut only at CR LF,
// so no character spans two of them.
bool IsUtf8Text(const TMemoStrings& work) {
    bool valid = true;
    work.ForEachRun([&](std::string_view run) { valid = valid && IsValidUtf8(run); });
    return valid;
}

bool Occurs(const TMemoStrings& work, const ReplaceBlocks& blocks) {
    return !blocks.search.empty() && work.IndexOfLineContaining(blocks.search[0], 0) >= 0;
}

// The blocks that the file at hand is searched with, or none. A file in which neither
// encoding's first search line occurs has no match either way, so it is not read twice
// to tell its encoding.
const ReplaceBlocks* BlocksFor(const TMemoStrings& work, const EncodedBlocks& encoded) {
    if (encoded.sameBytes) return &encoded.utf8;
    const bool inUtf8 = Occurs(work, encoded.utf8);
    const bool inLegacy = encoded.legacy && Occurs(work, *encoded.legacy);
    if (!inUtf8 && !inLegacy) return nullptr;
    if (IsUtf8Text(work)) return &encoded.utf8;
    return encoded.legacy ? &*encoded.legacy : nullptr;
}

}  // namespace

EncodedBlocks EncodedBlocks::Of(const ReplaceBlocks& utf8, const std::string& legacyPage) {
    if (AllAscii(utf8.search) && AllAscii(utf8.replacement)) return Bytes(utf8);
    EncodedBlocks blocks{utf8, std::nullopt, false};
    if (legacyPage.empty()) return blocks;
    auto search = LinesIn(utf8.search, legacyPage);
    auto replacement = LinesIn(utf8.replacement, legacyPage);
    if (search && replacement) blocks.legacy = ReplaceBlocks{*search, *replacement};
    return blocks;
}

ScanOutcome ScanWorkingText(TMemoStrings& work, const ReplaceBlocks& blocks,
                            const StopCheck& stop) {
    if (blocks.search.size() >= 2) return ScanBlocks(work, blocks.search, blocks.replacement, stop);
    if (!blocks.search.empty()) {
        return ScanSingleLine(work, blocks.search[0], blocks.replacement, stop);
    }
    return {};
}

void RunCounts::Add(const FileOutcome& file) {
    ++(file.kind == FileOutcome::Kind::kChanged     ? changed
       : file.kind == FileOutcome::Kind::kUnchanged ? unchanged
                                                    : skipped);
    replaced += file.replaced;
    bytesRead += file.bytesRead;
    bytesWritten += file.bytesWritten;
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

// One file: loaded, scanned and saved. Nothing when a stop came during its scan.
std::optional<FileOutcome> ProcessFile(const FolderEntry& entry, const std::string& path,
                                       const EncodedBlocks& encoded, TMemoStrings& work,
                                       SaveBatch& batch, RunObserver* observer, bool& cold) {
    FileOutcome outcome;
    std::optional<LoadedFile> file = LoadCurrent(work, entry, path, batch);
    if (!file) {
        outcome.kind = FileOutcome::Kind::kSkipped;
        return outcome;
    }
    cold = file->WasCold();
    outcome.bytesRead = static_cast<std::uint64_t>(file->Status().st_size);
    if (observer) observer->FileLoaded(path);
    const StopCheck stop = [observer] { return observer->StopRequested(); };
    const ReplaceBlocks* blocks = BlocksFor(work, encoded);
    const ScanOutcome scan =
        blocks ? ScanWorkingText(work, *blocks, observer ? stop : StopCheck()) : ScanOutcome{};
    if (scan.stopped) return std::nullopt;
    outcome.replaced = scan.replaced;
    if (work.SaveToFile(std::move(*file), batch)) {
        outcome.kind = FileOutcome::Kind::kChanged;
        outcome.bytesWritten = work.TextSize();
    }
    return outcome;
}

RunEnd ProcessFiles(const std::string& folderPath, const std::vector<std::string>& names,
                    const EncodedBlocks& blocks, TMemoStrings& work, SaveBatch& batch,
                    RunObserver* observer, RunCounts& counts) {
    counts.listed = names.size();
    if (names.empty()) return RunEnd::kDone;
    // The folder is found once; every file is reached from it, so that a folder renamed or
    // a name swapped for a link during the run cannot lead a save elsewhere.
    const FolderRef folder = OpenFolderRef(folderPath);
    std::optional<ReadAhead> readAhead;  // once a file had to come from disk
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (readAhead) readAhead->Reached(i);
        if (observer && observer->StopRequested()) return RunEnd::kStopped;
        const std::string path = ListedFilePath(folderPath, names[i]);
        if (observer) observer->FileStarted(i, path);
        bool cold = false;
        const auto outcome =
            ProcessFile({folder, names[i]}, path, blocks, work, batch, observer, cold);
        // Files that come from disk: the next ones are asked for while this one is handled.
        if (cold && !readAhead) readAhead.emplace(folder, names, i + 1);
        if (!outcome) return RunEnd::kStopped;
        counts.Add(*outcome);
        if (observer) observer->FileDone(i, path, *outcome);
    }
    return RunEnd::kDone;
}

}  // namespace

RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const ReplaceBlocks& blocks, TMemoStrings& work, RunObserver* observer) {
    return RunReplace(folder, names, EncodedBlocks::Bytes(blocks), work, observer);
}

namespace {

// A write past the file size limit would end the process with SIGXFSZ, and the files whose
// new text waits in the batch would lose it; ignored, the write fails with EFBIG instead.
void LetFileSizeLimitFailWrites() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction old {};
        if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
            ::signal(SIGXFSZ, SIG_IGN);
        }
    });
}

}  // namespace

RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const EncodedBlocks& blocks, TMemoStrings& work, RunObserver* observer) {
    LetFileSizeLimitFailWrites();
    SaveBatch batch;
    RunResult result;
    try {
        result.end = ProcessFiles(folder, names, blocks, work, batch, observer, result.counts);
    } catch (const std::bad_alloc&) {
        batch.Flush();
        throw EInvalidOperation(kTooLarge);
    } catch (...) {
        batch.Flush();  // the files before the error get their new text; then the error
        throw;
    }
    batch.Flush();
    return result;
}

RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const TMemoStrings& search, const TMemoStrings& replacement,
                     TMemoStrings& work, RunObserver* observer) {
    return RunReplace(folder, names, ReplaceBlocks::Of(search, replacement), work, observer);
}

}  // namespace skorvane
