#include "core/replace/scan.h"

#include <memory>
#include <string>

#include "core/search/apply_matches.h"
#include "core/search/first_in_line.h"
#include "core/search/line_blocks.h"
#include "core/text/code_page.h"

namespace skorvane {
namespace {

// Where `keepUtf8` asks for it, an occurrence of `search` counts only where its ends cut no
// UTF-8 sequence; else every one counts.
OccurrenceTest OccurrencesThatCount(const std::string& search, bool keepUtf8) {
    if (!keepUtf8) return {};
    return [size = search.size()](std::string_view text, std::size_t at) {
        return !CutsUtf8Sequence(text, at) && !CutsUtf8Sequence(text, at + size);
    };
}

std::unique_ptr<Matcher> MatcherFor(const ReplaceBlocks& blocks, bool keepUtf8) {
    if (blocks.search.size() >= 2) {
        return std::make_unique<LineBlockMatcher>(blocks.search, blocks.replacement);
    }
    const std::string& line = blocks.search[0];
    return std::make_unique<FirstInLineMatcher>(line, blocks.replacement,
                                                OccurrencesThatCount(line, keepUtf8));
}

}  // namespace

ScanOutcome ScanWorkingText(TMemoStrings& work, const ReplaceBlocks& blocks, const StopCheck& stop,
                            bool keepUtf8Sequences) {
    if (blocks.search.empty()) return {};
    const std::unique_ptr<Matcher> matcher = MatcherFor(blocks, keepUtf8Sequences);
    const AppliedMatches applied = ApplyMatches(work, *matcher, stop);
    return {applied.replaced, applied.stopped};
}

}  // namespace skorvane
