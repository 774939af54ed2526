#include "core/search/first_in_line.h"

#include <algorithm>

#include "core/lines/break_conversion.h"
#include "core/search/joined_lines.h"

namespace skorvane {
namespace {

// One line of a run of lines that a replacement made, and how many of its first bytes the
// replacement brought in.
struct MadeLine {
    std::size_t start, end, broughtIn;
};

// The lines after the first of `text` from `from` on, where the bytes before `to` came from
// the replacement.
void AddMadeLines(std::string_view text, std::size_t from, std::size_t to,
                  std::vector<MadeLine>& lines) {
    for (std::size_t brk = FindCrLf(text, from); brk != std::string_view::npos;) {
        const std::size_t start = brk + 2;
        brk = FindCrLf(text, start);
        const std::size_t end = brk == std::string_view::npos ? text.size() : brk;
        const std::size_t last = std::min(to, end);
        lines.push_back({start, end, last > start ? last - start : 0});
    }
}

}  // namespace

FirstInLineMatcher::FirstInLineMatcher(const std::string& needle,
                                       const std::vector<std::string>& replacement,
                                       OccurrenceTest counts)
    : FirstInLineMatcher(std::make_unique<LineOccurrences>(needle, std::move(counts)),
                         replacement) {}

FirstInLineMatcher::FirstInLineMatcher(std::unique_ptr<OccurrenceFinder> finder,
                                       const std::vector<std::string>& replacement,
                                       ReplacementCase withCase)
    : occurrences_(std::move(finder)),
      joined_(JoinedLines(replacement)),
      joinedHasBreak_(FindCrLf(joined_) != std::string::npos),
      withCase_(std::move(withCase)) {}

std::string_view FirstInLineMatcher::With(std::string_view matched) {
    if (!withCase_) return joined_;
    cased_ = withCase_(matched, joined_);
    return cased_;
}

bool FirstInLineMatcher::MakesLines(std::string_view text, std::size_t at, std::size_t end) const {
    if (joinedHasBreak_) return true;
    const char before = at > 0 ? text[at - 1] : '\0';
    const char after = end < text.size() ? text[end] : '\0';
    const char first = joined_.empty() ? after : joined_.front();
    const char last = joined_.empty() ? before : joined_.back();
    return (before == '\r' && first == '\n') || (last == '\r' && after == '\n');
}

std::optional<Match> FirstInLineMatcher::Next(std::string_view text, std::size_t from,
                                              StopPoller&) {
    // Each match is made in the place it is returned to: one built aside and copied there is
    // read back before its stores land, which stalls the copy on every line.
    const Occurrence found = occurrences_->Find(text, from);
    if (!found) return std::nullopt;
    const std::size_t at = found.begin, end = found.end;
    const std::size_t lineEnd = LineEndAt(text, end);
    const std::size_t next = lineEnd == text.size() ? lineEnd : lineEnd + 2;
    if (!MakesLines(text, at, end)) {
        // Inside one line, by the finder's word, and a replacement without a break.
        // begin, end, with, next, facts
        return std::optional<Match>(std::in_place, at, end, With(text.substr(at, end - at)), next,
                                    ReplacementFacts{lineEnd, 0, 0});
    }
    const std::size_t lineStart = LineStartBefore(text, at, from);
    const std::size_t occurrences = ReplaceInMadeLines(text.substr(lineStart, lineEnd - lineStart),
                                                       {at - lineStart, end - lineStart});
    // begin, end, with, next, facts, lines, lineCount, occurrences
    return std::optional<Match>(std::in_place, at, lineEnd,
                                std::string_view(made_).substr(at - lineStart), next,
                                ReplacementFacts{.lineEnd = lineEnd}, nullptr, 0, occurrences);
}

std::size_t FirstInLineMatcher::ReplaceInMadeLines(std::string_view line, Occurrence first) {
    const std::size_t at = first.begin;
    const std::string with(With(line.substr(at, first.end - at)));
    made_.assign(line.substr(0, at));
    made_ += with;
    made_ += line.substr(first.end);
    std::vector<MadeLine> lines;
    AddMadeLines(made_, 0, at + with.size(), lines);
    std::size_t replaced = 1;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const MadeLine l = lines[k];
        const std::string_view text = std::string_view(made_).substr(l.start, l.end - l.start);
        const Occurrence found = occurrences_->FindInLine(text);
        if (!found || found.end <= l.broughtIn) continue;
        const std::size_t hit = found.begin;
        const std::string brought(With(text.substr(hit, found.end - hit)));
        ++replaced;
        const std::string changed =
            std::string(text.substr(0, hit)) + brought + std::string(text.substr(found.end));
        made_.replace(l.start, l.end - l.start, changed);
        // The lines after this one move by what it grew; those it made come next.
        const std::ptrdiff_t grown =
            static_cast<std::ptrdiff_t>(changed.size()) - static_cast<std::ptrdiff_t>(text.size());
        std::vector<MadeLine> after;
        AddMadeLines(std::string_view(made_).substr(0, l.start + changed.size()), l.start,
                     l.start + hit + brought.size(), after);
        for (std::size_t r = k + 1; r < lines.size(); ++r) {
            MadeLine moved = lines[r];
            moved.start =
                static_cast<std::size_t>(static_cast<std::ptrdiff_t>(moved.start) + grown);
            moved.end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(moved.end) + grown);
            after.push_back(moved);
        }
        lines.resize(k + 1);
        lines.insert(lines.end(), after.begin(), after.end());
    }
    return replaced;
}

}  // namespace skorvane
