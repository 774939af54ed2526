// The scan against a plain rendering of its steps on the reference line list: every line
// visited in turn, no search jumps, no pieces.

#include <gtest/gtest.h>

#include <random>

#include "core/replace/scan.h"
#include "core/text/code_page.h"
#include "reference_text.h"

namespace skorvane {
namespace {

using Index = TMemoStrings::Index;
using testing::ReferenceText;

// The lines of the working text, each marked with where it came from: the file, or a
// replacement block the scan inserted; and each byte of each line, 'f' for the file's and
// 'r' for a replacement's.
class TrackedText {
  public:
    explicit TrackedText(ReferenceText& text) : text_(text), fromFile_(text.Count(), true) {
        for (Index i = 0; i < Count(); ++i) marks_.emplace_back(Get(i).size(), 'f');
    }
    Index Count() const { return text_.Count(); }
    std::string Get(Index i) const { return text_.Get(i); }
    const std::string& Marks(Index i) const { return marks_[static_cast<std::size_t>(i)]; }
    // Puts `s`, whose bytes are marked by `marks`; a CR LF in it makes more lines.
    void Put(Index i, const std::string& s, const std::string& marks) {
        const Index before = Count();
        text_.Put(i, s);
        std::vector<std::string> made;
        std::size_t start = 0;
        for (std::size_t at; (at = s.find("\r\n", start)) != std::string::npos; start = at + 2) {
            made.push_back(marks.substr(start, at - start));
        }
        made.push_back(marks.substr(start));
        // An empty last segment is no line: a put that ends the text with CR LF, or that
        // empties its last line, makes one line less.
        const auto lines = static_cast<std::size_t>(Count() - before + 1);
        made.resize(lines);
        marks_.erase(marks_.begin() + i);
        marks_.insert(marks_.begin() + i, made.begin(), made.end());
        if (lines == 0) {
            fromFile_.erase(fromFile_.begin() + i);
        } else {
            fromFile_.insert(fromFile_.begin() + i + 1, lines - 1, false);
        }
    }
    void Delete(Index i) {
        const Index before = Count();
        text_.Delete(i);
        if (Count() < before) {
            fromFile_.erase(fromFile_.begin() + i);
            marks_.erase(marks_.begin() + i);
        } else if (i < Count()) {
            marks_[static_cast<std::size_t>(i)].clear();  // the last line emptied
        }
    }
    void Insert(Index i, const std::string& s) {
        const Index before = Count();
        text_.Insert(i, s);
        if (Count() > before) {
            fromFile_.insert(fromFile_.begin() + i, false);
            marks_.insert(marks_.begin() + i, std::string(s.size(), 'r'));
        }
    }
    // Whether any of the lines from..to-1 that stand in the text came from the file.
    bool AnyFromFile(Index from, Index to) const {
        for (Index i = from; i < to && i < Count(); ++i) {
            if (fromFile_[static_cast<std::size_t>(i)]) return true;
        }
        return false;
    }

  private:
    ReferenceText& text_;
    std::vector<bool> fromFile_;
    std::vector<std::string> marks_;
};

// The scan as the steps state it, visiting every line in turn, with the rules against an
// endless scan as stated: a block matches only where it takes in at least one line that the
// file brought; an occurrence of one line that lies wholly in bytes a replacement brought in
// does not count, and its line is passed over.
// With `keepUtf8`, an occurrence of one line counts only where its ends cut no valid UTF-8
// sequence of the line.
void ReferenceScan(ReferenceText& text, const std::vector<std::string>& search,
                   const std::vector<std::string>& replacement, bool keepUtf8 = false) {
    TrackedText work(text);
    const auto n = static_cast<Index>(search.size());
    const auto m = static_cast<Index>(replacement.size());
    const std::string first = n > 0 ? search[0] : "";
    for (Index j = 0; j < work.Count();) {
        const std::string line = work.Get(j);
        std::size_t at = first.empty() ? std::string::npos : line.find(first);
        while (keepUtf8 && at != std::string::npos &&
               (CutsUtf8Sequence(line, at) || CutsUtf8Sequence(line, at + first.size()))) {
            at = line.find(first, at + 1);
        }
        if (at == std::string::npos) {
            ++j;
        } else if (n <= 1) {
            const std::string& marks = work.Marks(j);
            if (marks.substr(at, first.size()).find('f') != std::string::npos) {
                std::string joined;
                for (Index c = 0; c < m; ++c) joined += (c ? "\r\n" : "") + replacement[c];
                work.Put(j, line.substr(0, at) + joined + line.substr(at + first.size()),
                         marks.substr(0, at) + std::string(joined.size(), 'r') +
                             marks.substr(at + first.size()));
            }
            ++j;
        } else {
            bool equal = true;
            for (Index k = 0; k < n; ++k) equal = equal && work.Get(j + k) == search[k];
            if (equal && work.AnyFromFile(j, j + n)) {
                for (Index k = 0; k < n; ++k) work.Delete(j);
                for (Index c = 0; c < m; ++c) work.Insert(j + c, replacement[c]);
            }
            ++j;
        }
    }
}

// Lines of a few letters; with `loneBreaks`, some hold a CR or LF that is no break.
std::vector<std::string> RandomLines(std::mt19937& random, int most, bool loneBreaks = false) {
    static const char* const lines[] = {"a", "b", "ab", "", "ba", "aab", "a\rb", "b\n", "\ra"};
    std::vector<std::string> out(std::uniform_int_distribution<int>(0, most)(random));
    for (auto& l : out) l = lines[random() % (loneBreaks ? 9 : 6)];
    return out;
}

std::string Joined(const std::vector<std::string>& lines, bool finalBreak) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return finalBreak && !lines.empty() ? text + "\r\n" : text;
}

TEST(ReplaceScan, AgreesWithAPlainRenderingOfItsSteps) {
    std::mt19937 random(1216);
    // Texts as set, texts edited (several pieces, joined before the pass), and texts with a
    // CR or LF that is no break.
    for (int round = 0; round < 30000; ++round) {
        const int kind = round % 3;  // 0 as set, 1 edited, 2 with lone CR and LF
        const std::string text = Joined(RandomLines(random, 12, kind == 2), random() % 2);
        const std::vector<std::string> search = RandomLines(random, 3);
        const std::vector<std::string> replacement = RandomLines(random, 3, true);

        TMemoStrings work, searchBox, replacementBox;
        work.SetText(text);
        if (kind == 1) work.Put(0, work.Get(0));
        searchBox.SetText(Joined(search, random() % 2));
        replacementBox.SetText(Joined(replacement, random() % 2));
        const ReplaceBlocks blocks = ReplaceBlocks::Of(searchBox, replacementBox);
        ScanWorkingText(work, blocks);

        ReferenceText expected(text);
        ReferenceScan(expected, blocks.search, blocks.replacement);
        const auto lines = [](auto& t) {
            std::vector<std::string> all;
            for (Index i = 0; i < t.Count(); ++i) all.push_back(t.Get(i));
            return all;
        };
        ASSERT_EQ(work.Text(), expected.Text())
            << "text " << ::testing::PrintToString(text) << " search "
            << ::testing::PrintToString(blocks.search) << " replacement "
            << ::testing::PrintToString(blocks.replacement);
        ASSERT_EQ(lines(work), lines(expected)) << "text " << ::testing::PrintToString(text);
    }
}

// Lines of a legacy file with UTF-8 sequences among its bytes ("П" is D0 9F), searched for
// bytes that begin or end inside such a sequence as well as outside.
TEST(ReplaceScan, AgreesWithAPlainRenderingWhereNoUtf8SequenceMayBeCut) {
    std::mt19937 random(2121);
    static const char* const pieces[] = {"\xD0\x9F", "\x9F", "\xD0", "a", "\x9F\xD0", "b"};
    const auto randomLine = [&](int most) {
        std::string line;
        for (int k = std::uniform_int_distribution<int>(0, most)(random); k > 0; --k) {
            line += pieces[random() % std::size(pieces)];
        }
        return line;
    };
    for (int round = 0; round < 20000; ++round) {
        const bool edited = round % 2;  // as set, or in pieces
        std::vector<std::string> lines(std::uniform_int_distribution<int>(0, 8)(random));
        for (auto& line : lines) line = randomLine(6);
        const std::string text = Joined(lines, random() % 2);
        std::string search = randomLine(2);
        if (search.empty()) search = "\x9F";
        std::vector<std::string> replacement{randomLine(2)};
        if (random() % 4 == 0) replacement.push_back(randomLine(2) + search);

        TMemoStrings work;
        work.SetText(text);
        if (edited) work.Put(0, work.Get(0));
        const ReplaceBlocks blocks{{search}, replacement};
        ScanWorkingText(work, blocks, {}, true);

        ReferenceText expected(text);
        ReferenceScan(expected, blocks.search, blocks.replacement, true);
        ASSERT_EQ(work.Text(), expected.Text())
            << "text " << ::testing::PrintToString(text) << " search "
            << ::testing::PrintToString(search) << " replacement "
            << ::testing::PrintToString(replacement) << (edited ? ", edited" : ", as set");
    }
}

}  // namespace
}  // namespace skorvane
