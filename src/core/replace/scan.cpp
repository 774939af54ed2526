/*
 * Builds a matcher from a file's replace blocks and applies it to the working text through
 * ApplyMatches, for one set of blocks or for the rows of a list. MatcherFor picks the matcher: a
 * regex matcher, whole-line blocks for a search of two or more lines, or a finder of every or of
 * the first occurrence in each line. A finder tests its occurrences against UTF-8 sequence bounds
 * where asked. Rows searched in a single-byte page are wrapped in a DecodedMatcher, which is asked
 * after the scan whether a replacement fell outside the page.
 */
#include "core/replace/scan.h"

#include <memory>
#include <string>

#include "core/search/apply_matches.h"
#include "core/search/decoded_matcher.h"
#include "core/search/every_in_line.h"
#include "core/search/first_in_line.h"
#include "core/search/in_order_matcher.h"
#include "core/search/line_blocks.h"
#include "core/search/line_occurrences.h"
#include "core/search/one_pass_matcher.h"
#include "core/search/pattern_occurrences.h"
#include "core/search/preserved_case.h"
#include "core/search/regex_matcher.h"
#include "core/text/code_page.h"

namespace skorvane {
namespace {

// Where `keepUtf8` asks for it, an occurrence of `search` counts only where its ends cut no
// UTF-8 sequence; else every one counts.
OccurrenceTest OccurrencesThatCount(const std::string& search, bool keepUtf8) {
    if (!keepUtf8) return {};
    return [size = search.size()](std::string_view text, std::size_t at) {
        // Both ends are tested: a 3-byte search found at byte 10 is checked at 10 and at 13.
        return !CutsUtf8Sequence(text, at) && !CutsUtf8Sequence(text, at + size);
    };
}

// The same for an occurrence found by a pattern, of any length.
SpanTest SpansThatCount(bool keepUtf8) {
    if (!keepUtf8) return {};
    // A pattern's matches differ in length, so the span's own two ends are tested.
    return [](std::string_view text, std::size_t begin, std::size_t end) {
        return !CutsUtf8Sequence(text, begin) && !CutsUtf8Sequence(text, end);
    };
}

std::unique_ptr<OccurrenceFinder> FinderFor(const ReplaceBlocks& blocks, bool keepUtf8) {
    // Only the first line is read: MatcherFor reaches a finder only for a search of fewer than two
    // lines, and its callers return early on an empty search.
    const std::string& line = blocks.search[0];
    // Where the blocks carry a compiled pattern, occurrences come from it and the literal line
    // goes unused.
    if (blocks.compiled) {
        return std::make_unique<PatternOccurrences>(blocks.compiled->pattern,
                                                    SpansThatCount(keepUtf8));
    }
    return std::make_unique<LineOccurrences>(line, OccurrencesThatCount(line, keepUtf8));
}

// With preserve case, each replacement takes the case of what it replaces.
ReplacementCase CaseFor(const ReplaceBlocks& blocks) {
    // An empty ReplacementCase leaves each replacement as given, so without a compiled pattern
    // preserve case has no effect.
    if (!blocks.options.preserveCase || !blocks.compiled) return {};
    return [utf = blocks.compiled->pattern->Utf()](std::string_view matched,
                                                   std::string_view replacement) {
        return WithCaseOf(matched, replacement, utf);
    };
}

std::unique_ptr<Matcher> MatcherFor(const ReplaceBlocks& blocks, bool keepUtf8) {
    // Copies the blocks and compiles the copy. The recursion ends because the copy then has a
    // compiled pattern. Where compiling yields nothing, the original blocks go on to the checks
    // below.
    if (!blocks.Literal() && !blocks.compiled) {
        // Blocks not compiled for a run: compiled here, for UTF-8.
        ReplaceBlocks compiled = blocks;
        compiled.compiled = CompileSearch(blocks.search, blocks.replacement, blocks.options, true);
        if (compiled.compiled) return MatcherFor(compiled, keepUtf8);
    }
    if (blocks.options.regex) {
        if (!blocks.compiled) return nullptr;  // an empty pattern finds nothing
        return std::make_unique<RegexMatcher>(blocks.compiled->pattern,
                                              blocks.compiled->replacement, CaseFor(blocks));
    }
    // Not a regex and two or more lines: only blocks of whole, equal lines count, so no finder is
    // built.
    if (blocks.search.size() >= 2) {
        return std::make_unique<LineBlockMatcher>(blocks.search, blocks.replacement);
    }
    if (blocks.options.all) {
        return std::make_unique<EveryInLineMatcher>(FinderFor(blocks, keepUtf8), blocks.replacement,
                                                    CaseFor(blocks));
    }
    return std::make_unique<FirstInLineMatcher>(FinderFor(blocks, keepUtf8), blocks.replacement,
                                                CaseFor(blocks));
}

// One row of a list as the file is searched with it; the pages of its decoded rows into
// `decoded`.
ListRow RowFor(const FileBlocks& row, std::vector<const DecodedMatcher*>& decoded) {
    ListRow listed;
    if (!row.blocks || row.blocks->search.empty()) return listed;
    const ReplaceBlocks& blocks = *row.blocks;
    // A decoded row is never literal, because it must be searched by characters and not by bytes.
    listed.literal = blocks.Literal() && !row.decode;
    listed.wholeLines = !blocks.options.regex && blocks.search.size() >= 2;
    if (listed.literal) {
        // A literal row gets a factory in place of a matcher. It holds `blocks` by reference, so
        // the row's blocks must outlive the ListRow.
        listed.make = [&blocks, keepUtf8 = row.keepUtf8] { return MatcherFor(blocks, keepUtf8); };
        return listed;
    }
    // Decoded text is searched by the page's characters, so the UTF-8 test is dropped there.
    listed.matcher = MatcherFor(blocks, row.decode ? false : row.keepUtf8);
    if (!listed.matcher) return listed;
    if (row.decode) {
        auto inner = std::make_unique<DecodedMatcher>(std::move(listed.matcher), row.decode);
        decoded.push_back(inner.get());
        listed.matcher = std::move(inner);
    }
    return listed;
}

}  // namespace

ScanOutcome ScanWorkingText(TMemoStrings& work, const ListFileBlocks& rows, bool onePass,
                            const StopCheck& stop, MatchChoice* choice) {
    // The file is not scanned at all: nothing replaced, not stopped, and marked as one the page
    // cannot hold.
    if (rows.pageCannotHold) return {0, false, true};
    std::vector<const DecodedMatcher*> decoded;
    std::vector<ListRow> listed;
    for (const FileBlocks& row : rows.rows) listed.push_back(RowFor(row, decoded));
    ScanOutcome outcome;
    if (onePass) {
        OnePassMatcher matcher(std::move(listed), rows.keys);
        const AppliedMatches applied = ApplyMatches(work, matcher, stop, choice);
        outcome = {applied.replaced, applied.stopped};
        outcome.changes = applied.made;
    } else {
        InOrderMatcher matcher(std::move(listed), rows.keys);
        const AppliedMatches applied = ApplyMatches(work, matcher, stop, choice);
        // Without a choice, the in-order matcher's own count is used, which counts each row as a
        // run of its own would. With a choice, the count is the changes the choice kept.
        outcome = {choice ? applied.replaced : matcher.Replaced(), applied.stopped};
        outcome.changes = applied.made;
    }
    for (const DecodedMatcher* row : decoded) {
        outcome.pageCannotHold = outcome.pageCannotHold || row->PageCannotHold();
    }
    return outcome;
}

ScanOutcome ScanWorkingText(TMemoStrings& work, const ReplaceBlocks& blocks, const StopCheck& stop,
                            bool keepUtf8Sequences,
                            const std::shared_ptr<const SingleBytePage>& decode,
                            MatchChoice* choice) {
    // An empty search block finds nothing, and the outcome stays all zero.
    if (blocks.search.empty()) return {};
    std::unique_ptr<Matcher> matcher = MatcherFor(blocks, decode ? false : keepUtf8Sequences);
    if (!matcher) return {};
    if (!decode) {
        const AppliedMatches applied = ApplyMatches(work, *matcher, stop, choice);
        return {applied.replaced, applied.stopped, false, applied.made};
    }
    DecodedMatcher decoded(std::move(matcher), decode);
    const AppliedMatches applied = ApplyMatches(work, decoded, stop, choice);
    // Whether a replacement fell outside the page is known only after every match has been
    // applied.
    return {applied.replaced, applied.stopped, decoded.PageCannotHold(), applied.made};
}

}  // namespace skorvane
