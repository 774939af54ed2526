#include "core/replace/replace_run.h"

#include <signal.h>

#include <algorithm>
#include <mutex>

#include "core/errors.h"
#include "core/lines/block_matcher.h"
#include "core/lines/break_conversion.h"
#include "core/lines/stop_poller.h"
#include "core/lines/text_search.h"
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

// Where a replacement of several lines made lines that the scan reads next, how many bytes
// at the start of each were brought in by a replacement.
class BroughtIn {
  public:
    std::size_t At(Index line) const {
        const auto found = std::find_if(lines_.begin(), lines_.end(),
                                        [&](const Line& l) { return l.index == line; });
        return found == lines_.end() ? 0 : found->bytes;
    }
    // Line `at` was put as `text`, whose bytes before `to` past its first break came from the
    // replacement; the lines after its first are those the scan reads next.
    void Replaced(Index at, std::string_view text, std::size_t to) {
        std::erase_if(lines_, [&](const Line& l) { return l.index <= at; });
        std::vector<Line> made;
        for (std::size_t brk = FindCrLf(text); brk != std::string_view::npos;) {
            const std::size_t start = brk + 2;
            brk = FindCrLf(text, start);
            const std::size_t end = brk == std::string_view::npos ? text.size() : brk;
            const std::size_t last = std::min(to, end);
            made.push_back(
                {at + 1 + static_cast<Index>(made.size()), last > start ? last - start : 0});
        }
        for (Line& l : lines_) l.index += static_cast<Index>(made.size());
        lines_.insert(lines_.begin(), made.begin(), made.end());
    }

  private:
    struct Line {
        Index index;
        std::size_t bytes;
    };
    std::vector<Line> lines_;  // few: the lines of the last replacement
};

// The first occurrence of `search` in the line whose ends cut no UTF-8 sequence, where
// `keepUtf8` asks for that; else the first.
std::size_t FirstOccurrence(std::string_view line, const std::string& search, bool keepUtf8) {
    std::size_t at = line.find(search);
    while (keepUtf8 && at != std::string_view::npos &&
           (CutsUtf8Sequence(line, at) || CutsUtf8Sequence(line, at + search.size()))) {
        at = line.find(search, at + 1);
    }
    return at;
}

// Each of the file's lines gets its first occurrence replaced, and the scan goes on with the
// next line as it then stands. Where the replacement has several lines, those after its
// first are read like any others, with one rule that keeps the scan from going on forever:
// an occurrence that lies wholly in bytes a replacement brought in does not count, and its
// line is passed over.
ScanOutcome ScanSingleLine(TMemoStrings& work, const std::string& search,
                           const std::vector<std::string>& replacement, const StopCheck& stop,
                           bool keepUtf8) {
    ScanOutcome outcome;
    const std::string joined = JoinedLines(replacement);
    if (!keepUtf8) {
        if (const auto edits = work.ReplaceFirstInEachLine(BytePattern(search), joined, stop)) {
            return {edits->replaced, edits->stopped};
        }
    }
    StopPoller poller(stop);
    BroughtIn broughtIn;
    std::string changed;
    Index next = 0;  // the line after the last one a replacement produced
    for (Index j = 0; (j = work.IndexOfLineContaining(search, j)) >= 0; ++j) {
        if (poller.Stopped()) {
            outcome.stopped = true;
            return outcome;
        }
        const std::size_t at = FirstOccurrence(work.Line(j), search, keepUtf8);
        if (at == std::string_view::npos || at + search.size() <= broughtIn.At(j)) continue;
        CopyShortGap(work, next, j);
        const std::string_view line = work.Line(j);
        changed.assign(line.substr(0, at));
        changed += joined;
        changed += line.substr(at + search.size());
        const Index countBefore = work.Count();
        work.Put(j, changed);
        broughtIn.Replaced(j, changed, at + joined.size());
        ++outcome.replaced;
        next = j + 1 + (work.Count() - countBefore);
    }
    return outcome;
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
    BlockMatcher matcher(search);
    const auto n = static_cast<Index>(search.size());
    const auto m = static_cast<Index>(replacement.size());
    for (Index next = firstFileLine;;) {  // the next line to take
        if (poller.Stopped()) {
            outcome.stopped = true;
            return outcome;
        }
        const Index count = work.Count();
        if (matcher.Matched() == 0) {  // only a line holding the first can start a block
            if (next >= count || (next = work.IndexOfLineContaining(search[0], next)) < 0) break;
        }
        // Lines past the end read as empty: a block begun before the end may take them in.
        if (next >= count + n) break;
        if (!matcher.Feed(next < count ? work.Line(next) : std::string_view())) {
            ++next;
            continue;
        }
        const Index j = next + 1 - n;
        if (std::max(j, firstFileLine) > std::min(next, count - 1)) {
            ++next;  // the block lies wholly in lines this scan inserted
            continue;
        }
        for (Index k = 0; k < n; ++k) work.Delete(j);
        for (Index c = 0; c < m; ++c) work.Insert(j + c, replacement[static_cast<std::size_t>(c)]);
        firstFileLine = j + m;
        ++outcome.replaced;
        matcher.Reset();
        next = j + 1;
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

// What the working text, just loaded, holds of UTF-8. Its runs are cut only at CR LF, so
// no character spans two of them.
Utf8Census CensusOf(const TMemoStrings& work) {
    Utf8Census census;
    work.ForEachRun([&](std::string_view run) { census.Add(run); });
    return census;
}

bool Occurs(const TMemoStrings& work, const ReplaceBlocks& blocks) {
    return !blocks.search.empty() && work.IndexOfLineContaining(blocks.search[0], 0) >= 0;
}

// The blocks that a file is searched with: none, where no text of it can match.
struct FileBlocks {
    const ReplaceBlocks* blocks = nullptr;
    // A legacy file that holds valid UTF-8 sequences all the same: no change may cut one.
    bool keepUtf8 = false;
};

// A file in which neither encoding's first search line occurs has no match either way, so
// it is not read twice to tell its encoding. A file is UTF-8 where its valid sequences far
// outnumber its stray bytes, so that a UTF-8 text with a stray byte is not taken for a
// legacy one.
FileBlocks BlocksFor(const TMemoStrings& work, const EncodedBlocks& encoded) {
    if (encoded.sameBytes) return {&encoded.utf8};
    const bool inUtf8 = Occurs(work, encoded.utf8);
    const bool inLegacy = encoded.legacy && Occurs(work, *encoded.legacy);
    if (!inUtf8 && !inLegacy) return {};
    const Utf8Census census = CensusOf(work);
    if (census.LooksLikeUtf8()) return {&encoded.utf8};
    if (!encoded.legacy) return {};
    return {&*encoded.legacy, census.sequences > 0};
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

ScanOutcome ScanWorkingText(TMemoStrings& work, const ReplaceBlocks& blocks, const StopCheck& stop,
                            bool keepUtf8Sequences) {
    if (blocks.search.size() >= 2) return ScanBlocks(work, blocks.search, blocks.replacement, stop);
    if (!blocks.search.empty()) {
        return ScanSingleLine(work, blocks.search[0], blocks.replacement, stop, keepUtf8Sequences);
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
    const FileBlocks blocks = BlocksFor(work, encoded);
    const ScanOutcome scan =
        blocks.blocks
            ? ScanWorkingText(work, *blocks.blocks, observer ? stop : StopCheck(), blocks.keepUtf8)
            : ScanOutcome{};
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
