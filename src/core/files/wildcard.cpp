/*
 * Matches file names against masks made of glob parts split at ';'. NameMatchesMask takes the name
 * after the last slash and tries each non-empty part. MatchesWildcard runs the matcher on the name
 * as it is and, for a name with no dot, again with a dot appended.
 */
#include "core/files/wildcard.h"

#include "core/paths.h"

#include <string>

namespace skorvane {
namespace {

// Length of the character at `at`: a whole UTF-8 sequence where one stands, else one byte.
std::size_t CharLength(std::string_view s, std::size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    // The lead byte gives the length: below 0xC0 one byte, then two, three, or four up to 0xF7. A
    // sequence cut short, or with a byte outside 0x80–0xBF after the lead, counts as one byte.
    std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    if (at + length > s.size()) return 1;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(s[at + k]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

// Classic glob matching with one remembered star: linear in practice, never exponential.
bool Match(std::string_view name, std::string_view pattern) {
    std::size_t n = 0, p = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharLength(name, n);
        } else if (p < pattern.size() && FoldAsciiCase(pattern[p]) == FoldAsciiCase(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            starN += CharLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
    if (Match(name, pattern)) return true;
    return name.find('.') == std::string_view::npos && Match(std::string(name) + '.', pattern);
}

bool HoldsWildcard(std::string_view text) {
    return text.find_first_of("*?") != text.npos;
}

std::vector<std::string> SplitMask(const std::string& mask) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = mask.find(';', start);
        parts.push_back(mask.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

bool NameMatchesMask(std::string_view path, const std::string& mask) {
    const std::string_view name = path.substr(path.rfind('/') + 1);
    for (const std::string& part : SplitMask(mask)) {
        if (!part.empty() && MatchesWildcard(name, part)) return true;
    }
    return false;
}

}  // namespace skorvane
