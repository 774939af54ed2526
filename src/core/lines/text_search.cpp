#include "core/lines/text_search.h"

#include <string.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/lines/byte_vectors.h"

namespace skorvane {
namespace {

TextFacts ScanTextScalar(const unsigned char* b, std::size_t from, std::size_t n, TextFacts f) {
    for (std::size_t i = from; i < n; ++i) {
        const bool lf = b[i] == '\n';
        f.hasNul |= b[i] == 0;
        f.lineFeeds += lf;
        if (lf != (i > 0 && b[i - 1] == '\r')) f.onlyCrLfBreaks = false;
    }
    return f;
}

// How common a byte is in ordinary text; the search looks for the least common one.
int Commonness(unsigned char c) {
    if (c == ' ') return 100;
    if (c == 0xD0 || c == 0xD1) return 90;  // lead bytes of Cyrillic letters in UTF-8
    if (std::strchr("etaoinsrhl", c)) return 60;
    if (c >= 'a' && c <= 'z') return 40;
    if (std::strchr("<>/=\".,\t", c)) return 30;
    if (c >= 0x80) return 25;
    return 10;
}

}  // namespace

#if SKORVANE_BYTE_VECTORS
namespace {

// One vector of bytes from `at`: LFs counted, NULs and LFs without a CR before them (or CRs
// without an LF after them) noted.
template <typename V>
[[gnu::always_inline]] inline void ScanStep(const unsigned char* at, V& mismatch, V& nul,
                                            V& counts) {
    V cur, prev;
    vectors::Load(cur, at);
    vectors::Load(prev, at - 1);
    const V lf = (V)(cur == '\n');
    mismatch |= lf ^ (V)(prev == '\r');
    nul |= (V)(cur == 0);
    counts -= lf;  // a match is all ones, so this adds one
}

// LF count, NUL, and the rule that a byte is LF exactly when the byte before it is CR.
template <typename V>
[[gnu::always_inline]] inline TextFacts ScanTextVectors(std::string_view text) {
    constexpr int width = sizeof(V);
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    TextFacts facts;
    if (n == 0) return facts;
    if (b[0] == '\n') facts.onlyCrLfBreaks = false;
    if (b[n - 1] == '\r') facts.onlyCrLfBreaks = false;
    facts.hasNul = b[0] == 0;
    facts.lineFeeds = b[0] == '\n';
    std::size_t i = 1;
    V mismatch{}, nul{};
    // Two vectors a step, and at most 127 steps before a byte of the counts could overflow.
    while (i + 2 * width <= n) {
        V counts{};
        const std::size_t steps = std::min<std::size_t>(127, (n - i) / (2 * width));
        for (std::size_t s = 0; s < steps; ++s, i += 2 * width) {
            ScanStep(b + i, mismatch, nul, counts);
            ScanStep(b + i + width, mismatch, nul, counts);
        }
        for (int k = 0; k < width; ++k) facts.lineFeeds += counts[k];
    }
    if (i + width <= n) {
        V counts{};
        ScanStep(b + i, mismatch, nul, counts);
        i += width;
        for (int k = 0; k < width; ++k) facts.lineFeeds += counts[k];
    }
    for (int k = 0; k < width; ++k) {
        if (mismatch[k]) facts.onlyCrLfBreaks = false;
        if (nul[k]) facts.hasNul = true;
    }
    return ScanTextScalar(b, i, n, facts);
}

#if SKORVANE_AVX2_VECTORS
[[gnu::target("avx2")]] TextFacts ScanTextAvx2(std::string_view text) {
    return ScanTextVectors<vectors::Bytes32>(text);
}
#endif

}  // namespace

// Every file's bytes pass through here once.
TextFacts ScanText(std::string_view text) {
#if SKORVANE_AVX2_VECTORS
    if (vectors::HasAvx2()) return ScanTextAvx2(text);
#endif
    return ScanTextBy16(text);
}

TextFacts ScanTextBy16(std::string_view text) {
    return ScanTextVectors<vectors::Bytes16>(text);
}
#else
TextFacts ScanText(std::string_view text) {
    TextFacts facts;
    facts.onlyCrLfBreaks = text.empty() || text.back() != '\r';
    return ScanTextScalar(reinterpret_cast<const unsigned char*>(text.data()), 0, text.size(),
                          facts);
}

TextFacts ScanTextBy16(std::string_view text) {
    return ScanText(text);
}
#endif

namespace {

// Whether the bytes at `at` are the needle's; a short needle byte by byte, which costs less
// than a library call.
bool SameBytes(const char* at, std::string_view needle) {
    if (needle.size() > 16) return std::memcmp(at, needle.data(), needle.size()) == 0;
    for (std::size_t k = 0; k < needle.size(); ++k) {
        if (at[k] != needle[k]) return false;
    }
    return true;
}

}  // namespace

BytePattern::BytePattern(std::string_view needle) : needle_(needle) {
    for (std::size_t k = 1; k < needle.size(); ++k) {
        if (Commonness(needle[k]) < Commonness(needle[key_])) key_ = k;
    }
}

std::size_t BytePattern::FindIn(std::string_view haystack, std::size_t from) const {
    const std::string_view needle = needle_;
    if (from > haystack.size()) return std::string_view::npos;
    if (needle.empty() || needle.size() > haystack.size() - from) {
        return needle.empty() ? from : std::string_view::npos;
    }
    const char* const begin = haystack.data();
    const char* const last = begin + haystack.size() - needle.size();  // last start
    const char* start = begin + from;
    std::size_t misses = 0;
    while (start <= last) {
        const void* hit =
            std::memchr(start + key_, needle[key_], static_cast<std::size_t>(last - start) + 1);
        if (!hit) return std::string_view::npos;
        const char* candidate = static_cast<const char*>(hit) - key_;
        if (SameBytes(candidate, needle)) {
            return static_cast<std::size_t>(candidate - begin);
        }
        start = candidate + 1;
        // The key byte is common here after all: hand the rest to the general search.
        if (++misses > 64 && static_cast<std::size_t>(start - begin) - from < misses * 64) {
            const void* found =
                ::memmem(start, static_cast<std::size_t>(last - start) + needle.size(),
                         needle.data(), needle.size());
            return found ? static_cast<std::size_t>(static_cast<const char*>(found) - begin)
                         : std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

std::size_t BytePattern::FindIn(std::string_view haystack, std::size_t from,
                                const OccurrenceTest& counts) const {
    const std::size_t hit = FindIn(haystack, from);
    if (!counts || hit == std::string_view::npos || counts(haystack, hit)) return hit;
    const std::string_view needle = needle_;
    const std::size_t m = needle.size();
    if (m == 0) {  // every offset is an occurrence
        for (std::size_t at = hit + 1; at <= haystack.size(); ++at) {
            if (counts(haystack, at)) return at;
        }
        return std::string_view::npos;
    }
    // From the occurrence passed over on, as Knuth-Morris-Pratt stands after finding it.
    const std::vector<std::size_t>& borders = Borders();
    std::size_t matched = borders[m - 1];
    for (std::size_t i = hit + m; i < haystack.size(); ++i) {
        const char c = haystack[i];
        while (matched > 0 && needle[matched] != c) matched = borders[matched - 1];
        if (needle[matched] == c) ++matched;
        if (matched < m) continue;
        const std::size_t at = i + 1 - m;
        if (counts(haystack, at)) return at;
        matched = borders[m - 1];
    }
    return std::string_view::npos;
}

const std::vector<std::size_t>& BytePattern::Borders() const {
    if (!borders_.empty() || needle_.empty()) return borders_;
    const std::string_view needle = needle_;
    borders_.assign(needle.size(), 0);
    for (std::size_t k = 1, border = 0; k < needle.size(); ++k) {
        while (border > 0 && needle[k] != needle[border]) border = borders_[border - 1];
        if (needle[k] == needle[border]) ++border;
        borders_[k] = border;
    }
    return borders_;
}

std::size_t FindBytes(std::string_view haystack, std::string_view needle) {
    return BytePattern(needle).FindIn(haystack);
}

}  // namespace skorvane
