#include "core/search/line_blocks.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/lines/break_conversion.h"
#include "core/search/joined_lines.h"
#include "core/search/line_occurrences.h"

namespace skorvane {
namespace {

std::vector<std::string> Head(const std::vector<std::string>& lines, std::size_t count) {
    return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count)};
}

// A match of whole lines for whole lines, with the breaks of both counted.
std::optional<Match> WholeLines(std::size_t begin, std::size_t end, std::string_view with,
                                std::size_t next, std::size_t takenBreaks, std::size_t withBreaks) {
    return Match{.begin = begin,
                 .end = end,
                 .with = with,
                 .next = next,
                 .facts = {.lineEnd = end, .takenBreaks = takenBreaks, .withBreaks = withBreaks}};
}

// A block must take in at least one line of the text's own: only a replacement's tail that
// is shorter than the search can begin one.
std::vector<std::size_t> BlockStarts(const std::vector<std::string>& search,
                                     const std::vector<std::string>& replacement) {
    std::vector<std::size_t> starts;
    for (std::size_t s = 1; s < replacement.size(); ++s) {
        const std::size_t tail = replacement.size() - s;
        if (tail < search.size() && std::equal(replacement.begin() + static_cast<std::ptrdiff_t>(s),
                                               replacement.end(), search.begin())) {
            starts.push_back(s);
        }
    }
    return starts;
}

// Whether a CR LF begins at `at`, before the text's end.
bool BreakStartsAt(std::string_view text, std::size_t at) {
    return at + 2 <= text.size() && text[at] == '\r' && text[at + 1] == '\n';
}

// Whether a CR LF ends just before `at`.
bool BreakEndsAt(std::string_view text, std::size_t at) {
    return at >= 2 && text[at - 2] == '\r' && text[at - 1] == '\n';
}

}  // namespace

LineBlockMatcher::LineBlockMatcher(const std::vector<std::string>& search,
                                   const std::vector<std::string>& replacement)
    : search_(search),
      replacement_(replacement),
      joined_(JoinedLines(replacement)),
      first_(search_[0]),
      lines_(search_),
      starts_(std::bit_ceil(search.size())),
      blockStarts_(BlockStarts(search, replacement)) {}

std::optional<Match> LineBlockMatcher::Next(std::string_view text, std::size_t from,
                                            StopPoller& stop) {
    if (pending_) {
        const Block block = *pending_;
        pending_.reset();
        return MatchFor(text, block);
    }
    // Matches come close together as a rule: a block that begins where the search goes on
    // (always a line start) is the first one, found with no search.
    const std::string& first = search_[0];
    if (!first.empty() && from + first.size() + 2 <= text.size() && text[from] == first[0] &&
        std::memcmp(text.data() + from, first.data(), first.size()) == 0 &&
        BreakStartsAt(text, from + first.size())) {
        if (const auto block = WholeBlockAt(text, from, from + first.size())) {
            return MatchFor(text, *block);
        }
    }
    const std::optional<Block> block = FindBlock(text, from, stop);
    if (!block) return std::nullopt;
    return MatchFor(text, *block);
}

std::optional<Match> LineBlockMatcher::MatchFor(std::string_view text, const Block& block) {
    if (block.endsText) {
        return Match{.begin = block.begin,
                     .end = text.size(),
                     .with = {},
                     .next = text.size(),
                     .lines = &replacement_,
                     .lineCount = search_.size()};
    }
    // The replacement's lines after its first are read again: a block that begins there
    // ends this one's replacement before it.
    for (const std::size_t s : blockStarts_) {
        if (auto next = BlockFromReplacement(text, block.after, s)) {
            pending_ = next;
            with_ = JoinedLines(Head(replacement_, s));
            return WholeLines(block.begin, block.end, with_, block.after, block.lines - 1, s - 1);
        }
    }
    if (replacement_.empty()) {  // the lines go with their breaks; the next line starts none
        Match gone{.begin = block.begin,
                   .end = block.after,
                   .with = {},
                   .next = NextLineStart(text, block.after),
                   .facts = {.takenBreaks = block.lines, .withBreaks = 0}};
        return gone;
    }
    return WholeLines(block.begin, block.end, joined_, block.after, block.lines - 1,
                      replacement_.size() - 1);
}

std::optional<LineBlockMatcher::Block> LineBlockMatcher::BlockFromReplacement(std::string_view text,
                                                                              std::size_t after,
                                                                              std::size_t s) const {
    const std::size_t fromReplacement = replacement_.size() - s;
    const std::size_t n = search_.size();
    if (after >= text.size()) return std::nullopt;
    Block block{after, after, after, false, n - fromReplacement};
    std::size_t at = after;  // past the text's end: text.size() + 1
    for (std::size_t k = fromReplacement; k < n; ++k) {
        const bool past = at > text.size();
        const std::size_t end = past ? text.size() : LineEndAt(text, at);
        const std::string_view line = past ? std::string_view() : text.substr(at, end - at);
        if (line != search_[k]) return std::nullopt;
        block.end = end;
        block.endsText = block.endsText || end == text.size();
        at = end == text.size() ? text.size() + 1 : end + 2;
    }
    block.after = std::min(at, text.size());
    return block;
}

// Where the block is found, its lines after the first follow at once: each is compared in
// place, with no search for its end. Nothing where they do not all follow before the
// text's end (the search by lines finds what there is then).
std::optional<LineBlockMatcher::Block> LineBlockMatcher::WholeBlockAt(std::string_view text,
                                                                      std::size_t begin,
                                                                      std::size_t firstEnd) const {
    std::size_t end = firstEnd;
    for (std::size_t k = 1; k < search_.size(); ++k) {
        const std::string& line = search_[k];
        const std::size_t start = end + 2;
        if (start + line.size() + 2 > text.size() ||
            std::memcmp(text.data() + start, line.data(), line.size()) != 0 ||
            !BreakStartsAt(text, start + line.size())) {
            return std::nullopt;
        }
        end = start + line.size();
    }
    return Block{begin, end, end + 2, false, search_.size()};
}

std::optional<LineBlockMatcher::Block> LineBlockMatcher::FindBlock(std::string_view text,
                                                                   std::size_t from,
                                                                   StopPoller& stop) {
    const std::size_t n = search_.size();
    const std::size_t firstSize = search_[0].size();
    if (firstSize == 0) return std::nullopt;  // an empty first line begins no block
    const std::size_t ringMask = starts_.size() - 1;
    std::vector<std::size_t>& starts = starts_;
    std::size_t taken = 0;
    lines_.Reset();
    for (std::size_t at = from; !stop.Stopped();) {  // `at`: the next line to take
        bool found = false;
        std::size_t end;
        if (lines_.Matched() == 0) {  // only a line equal to the first can start a block
            const std::size_t hit = first_.FindIn(text, at);
            if (hit == std::string_view::npos) return std::nullopt;
            if ((hit == at || BreakEndsAt(text, hit)) && BreakStartsAt(text, hit + firstSize)) {
                if (auto block = WholeBlockAt(text, hit, hit + firstSize)) return block;
            }
            at = LineStartBefore(text, hit, at);
            end = LineEndAt(text, hit);
            if (at != hit || end != hit + firstSize) {  // it only holds the first
                if (end == text.size()) return std::nullopt;
                at = end + 2;
                continue;
            }
            lines_.TakeFirstLine();
            starts[taken++ & ringMask] = at;
        } else {
            end = LineEndAt(text, at);
            starts[taken++ & ringMask] = at;
            found = lines_.Feed(text.substr(at, end - at));
        }
        if (end == text.size()) {
            // Lines past the end read as empty: a block begun before the end may take them in.
            for (std::size_t past = 1; !found && lines_.Matched() > 0 && past < n; ++past) {
                ++taken;
                found = lines_.Feed({});
            }
            if (!found) return std::nullopt;
            return Block{starts[(taken - n) & ringMask], text.size(), text.size(), true, n};
        }
        at = end + 2;
        if (found) return Block{starts[(taken - n) & ringMask], end, at, false, n};
    }
    return std::nullopt;
}

}  // namespace skorvane
