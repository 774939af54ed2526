#include "core/replace/scan.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/lines/block_matcher.h"
#include "core/lines/break_conversion.h"
#include "core/lines/stop_poller.h"
#include "core/lines/text_search.h"
#include "core/text/code_page.h"

namespace skorvane {
namespace {

using Index = TMemoStrings::Index;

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
    if (from == 0 || !TMemoStrings::IsShortGap(static_cast<std::size_t>(to - from), 0)) return;
    std::size_t bytes = 0;
    for (Index k = from; k < to; ++k) bytes += work.Line(k).size();
    if (!TMemoStrings::IsShortGap(static_cast<std::size_t>(to - from), bytes)) return;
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

// Where `keepUtf8` asks for it, an occurrence of `search` counts only where its ends cut no
// UTF-8 sequence; else every one counts.
OccurrenceTest OccurrencesThatCount(const std::string& search, bool keepUtf8) {
    if (!keepUtf8) return {};
    return [size = search.size()](std::string_view text, std::size_t at) {
        return !CutsUtf8Sequence(text, at) && !CutsUtf8Sequence(text, at + size);
    };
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
    const BytePattern pattern(search);
    const OccurrenceTest counts = OccurrencesThatCount(search, keepUtf8);
    if (const auto edits = work.ReplaceFirstInEachLine(pattern, joined, stop, counts)) {
        return {edits->replaced, edits->stopped};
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
        const std::size_t at = pattern.FindIn(work.Line(j), 0, counts);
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
        work.ReplaceLines(j, n, replacement);
        firstFileLine = j + m;
        ++outcome.replaced;
        matcher.Reset();
        next = j + 1;
    }
    return outcome;
}

}  // namespace

ScanOutcome ScanWorkingText(TMemoStrings& work, const ReplaceBlocks& blocks, const StopCheck& stop,
                            bool keepUtf8Sequences) {
    if (blocks.search.size() >= 2) return ScanBlocks(work, blocks.search, blocks.replacement, stop);
    if (!blocks.search.empty()) {
        return ScanSingleLine(work, blocks.search[0], blocks.replacement, stop, keepUtf8Sequences);
    }
    return {};
}

}  // namespace skorvane
