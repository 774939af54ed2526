// The scan against a plain rendering of its steps on the reference line list: every line
// visited in turn, no search jumps, no pieces.

#include <gtest/gtest.h>

#include <random>

#include "core/replace/replace_run.h"
#include "reference_text.h"

namespace skorvane {
namespace {

using Index = TMemoStrings::Index;
using testing::ReferenceText;

void ReferenceScan(ReferenceText& work, const std::vector<std::string>& search,
                   const std::vector<std::string>& replacement) {
    const auto n = static_cast<Index>(search.size());
    const auto m = static_cast<Index>(replacement.size());
    const std::string first = n > 0 ? search[0] : "";
    Index firstFileLine = 0;
    for (Index j = 0; j < work.Count();) {
        const std::string line = work.Get(j);
        const std::size_t at = first.empty() ? std::string::npos : line.find(first);
        if (at == std::string::npos) {
            ++j;
        } else if (n <= 1) {
            std::string joined;
            for (Index c = 0; c < m; ++c) joined += (c ? "\r\n" : "") + replacement[c];
            work.Put(j, line.substr(0, at) + joined + line.substr(at + first.size()));
            j += std::max<Index>(m, 1);
        } else {
            bool equal = true;
            for (Index k = 0; k < n; ++k) equal = equal && work.Get(j + k) == search[k];
            const Index lastOfFile = std::min(j + n - 1, work.Count() - 1);
            if (equal && std::max(j, firstFileLine) <= lastOfFile) {
                for (Index k = 0; k < n; ++k) work.Delete(j);
                for (Index c = 0; c < m; ++c) work.Insert(j + c, replacement[c]);
                firstFileLine = j + m;
            }
            ++j;
        }
    }
}

std::vector<std::string> RandomLines(std::mt19937& random, int most) {
    static const char* const lines[] = {"a", "b", "ab", "", "ba", "aab"};
    std::vector<std::string> out(std::uniform_int_distribution<int>(0, most)(random));
    for (auto& l : out) l = lines[random() % 6];
    return out;
}

std::string Joined(const std::vector<std::string>& lines, bool finalBreak) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return finalBreak && !lines.empty() ? text + "\r\n" : text;
}

TEST(ReplaceScan, AgreesWithAPlainRenderingOfItsSteps) {
    std::mt19937 random(1216);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = Joined(RandomLines(random, 12), random() % 2);
        const std::vector<std::string> search = RandomLines(random, 3);
        const std::vector<std::string> replacement = RandomLines(random, 3);

        TMemoStrings work, searchBox, replacementBox;
        work.SetText(text);
        searchBox.SetText(Joined(search, random() % 2));
        replacementBox.SetText(Joined(replacement, random() % 2));
        const ReplaceBlocks blocks = ReplaceBlocks::Of(searchBox, replacementBox);
        ScanWorkingText(work, blocks);

        ReferenceText expected(text);
        ReferenceScan(expected, blocks.search, blocks.replacement);
        ASSERT_EQ(work.Text(), expected.Text())
            << "text " << ::testing::PrintToString(text) << " search "
            << ::testing::PrintToString(blocks.search) << " replacement "
            << ::testing::PrintToString(blocks.replacement);
    }
}

}  // namespace
}  // namespace skorvane
