// The one-pass rewrite against a plain model of it written on one string: any ranges,
// replaced left to right, give the bytes spliced, their lines, and the kept breaks.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/lines/break_conversion.h"
#include "core/lines/kept_breaks.h"
#include "core/lines/memo_strings.h"

namespace skorvane {
namespace {

using Index = TMemoStrings::Index;

struct Range {
    std::size_t begin, end;
    std::string with;
};

// Written here from the text alone: the line that holds `at` begins after the last CR LF
// that ends at or before it, and ends at the first CR LF that begins at or after it.
std::size_t LineStart(const std::string& text, std::size_t at) {
    std::size_t start = 0;
    for (std::size_t q = 0; q + 2 <= at; ++q) {
        if (text[q] == '\r' && text[q + 1] == '\n') start = q + 2;
    }
    return start;
}
std::size_t LineEnd(const std::string& text, std::size_t at) {
    for (std::size_t q = at; q + 1 < text.size(); ++q) {
        if (text[q] == '\r' && text[q + 1] == '\n') return q;
    }
    return text.size();
}
std::size_t LinesBefore(const std::string& text, std::size_t at) {
    std::size_t n = 0;
    for (std::size_t q = 0; q + 1 < at; ++q) n += text[q] == '\r' && text[q + 1] == '\n';
    return n;
}
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = LineEnd(text, start)) != text.size(); start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

// The text with the ranges replaced, byte for byte.
std::string Spliced(const std::string& text, const std::vector<Range>& ranges) {
    std::string out;
    std::size_t cursor = 0;
    for (const Range& r : ranges) {
        out += text.substr(cursor, r.begin - cursor) + r.with;
        cursor = r.end;
    }
    return out + text.substr(cursor);
}

// The kept breaks after the ranges are replaced: the ranges that share a line (or cut the
// break that ends it) make a group,
// from the start of its first line to the end of its last; the breaks of such lines are
// taken out and those of the lines made take the break that ends the group's last line (or
// the one before it, at the text's end); every other break stays as it was.
std::vector<KeptBreaks::Kind> KindsAfter(const std::string& text, const KeptBreaks& kept,
                                         const std::vector<Range>& ranges) {
    const std::size_t pairs = LinesBefore(text, text.size() + 1);
    std::vector<KeptBreaks::Kind> out;
    std::size_t copied = 0;  // the old breaks before it are in `out` or taken out
    for (std::size_t k = 0; k < ranges.size();) {
        const std::size_t start = LineStart(text, ranges[k].begin);
        std::size_t end = LineEnd(text, ranges[k].end);
        std::string made = text.substr(start, ranges[k].begin - start) + ranges[k].with;
        std::size_t cursor = ranges[k].end;
        for (++k; k < ranges.size() && ranges[k].begin <= end + 1; ++k) {
            made += text.substr(cursor, ranges[k].begin - cursor) + ranges[k].with;
            cursor = ranges[k].end;
            end = LineEnd(text, ranges[k].end);
        }
        made += text.substr(cursor, end - cursor);
        const std::size_t first = LinesBefore(text, start), last = LinesBefore(text, end);
        for (; copied < first; ++copied) out.push_back(kept.At(copied));
        const bool atEnd = end == text.size();
        const KeptBreaks::Kind kind = kept.At(atEnd ? std::max<std::size_t>(last, 1) - 1 : last);
        out.insert(out.end(), LinesBefore(made, made.size() + 1), kind);
        copied = last;
    }
    for (; copied < pairs; ++copied) out.push_back(kept.At(copied));
    return out;
}

std::string RandomBytes(std::mt19937& random, const std::vector<std::string>& pieces, int most) {
    std::string out;
    const int n = std::uniform_int_distribution<int>(0, most)(random);
    for (int i = 0; i < n; ++i) out += pieces[random() % pieces.size()];
    return out;
}

std::vector<Range> RandomRanges(std::mt19937& random, std::size_t size) {
    const std::vector<std::string> withs = {"", "y", "zz", "\r\n", "\n", "\r", "y\r\nz"};
    std::vector<Range> ranges;
    for (std::size_t at = 0; at <= size;) {
        at += std::uniform_int_distribution<std::size_t>(0, 6)(random);
        if (at > size) break;
        const std::size_t end =
            std::min(size, at + std::uniform_int_distribution<std::size_t>(0, 5)(random));
        ranges.push_back({at, end, RandomBytes(random, withs, 2)});
        at = end;
    }
    return ranges;
}

std::string Shown(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out;
}

void Load(TMemoStrings& lines, const std::string& file, bool keepBreaks) {
    const std::string text = ToCrLfBreaks(file);
    const std::size_t pairs = LinesBefore(text, text.size() + 1);
    std::optional<KeptBreaks> kept;
    if (keepBreaks) kept = KeptBreaks::Of(file, text == file);
    lines.SetLoaded(ByteBuffer::CopyOf(text), pairs, kept);
}

void ExpectLines(const TMemoStrings& made, const std::string& text,
                 const std::vector<KeptBreaks::Kind>* kinds, const std::string& trace) {
    ASSERT_EQ(made.Text(), text) << trace;
    const std::vector<std::string> lines = SplitLines(text);
    const auto count = static_cast<Index>(lines.size()) - (lines.back().empty() ? 1 : 0);
    ASSERT_EQ(made.Count(), count) << trace;
    for (Index i = 0; i < count; ++i) ASSERT_EQ(made.Get(i), lines[i]) << trace;
    ASSERT_EQ(made.Breaks() != nullptr, kinds != nullptr) << trace;
    if (!kinds) return;
    ASSERT_EQ(made.BreakCount(), kinds->size()) << trace;
    for (std::size_t i = 0; i < kinds->size(); ++i) {
        ASSERT_EQ(made.Breaks()->At(i), (*kinds)[i]) << trace << " break " << i;
    }
}

TEST(TextRewrite, AnyRangesGiveWhatReplacingTheirLinesGives) {
    const std::vector<std::string> pieces = {"a", "bc", "\r\n", "\r\n", "\n", "\r", "defgh"};
    std::mt19937 random(20261217);
    for (int round = 0; round < 4000; ++round) {
        const bool keepBreaks = round % 2 == 1;
        // Lone CR and LF in a third of the files, which the load makes CR LF pairs.
        const std::string file = RandomBytes(random, pieces, 14);
        TMemoStrings made;
        Load(made, file, keepBreaks);
        const std::string text = made.Text();
        const std::vector<Range> ranges = RandomRanges(random, text.size());
        std::string trace =
            "file '" + Shown(file) + "' keep " + std::to_string(keepBreaks) + " ranges";
        for (const Range& r : ranges) {
            trace += " [" + std::to_string(r.begin) + "," + std::to_string(r.end) + ")->'" +
                     Shown(r.with) + "'";
        }
        std::optional<std::vector<KeptBreaks::Kind>> kinds;
        if (made.Breaks()) kinds = KindsAfter(text, *made.Breaks(), ranges);
        made.Rewrite([&](TMemoStrings::Rewriter& out) {
            for (const Range& r : ranges) out.Replace(r.begin, r.end, r.with);
        });
        ExpectLines(made, Spliced(text, ranges), kinds ? &*kinds : nullptr, trace);
    }
}

}  // namespace
}  // namespace skorvane
