#include "core/lines/break_conversion.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/lines/byte_vectors.h"

namespace skorvane {

namespace {

struct BreakBytes {
    std::size_t crs = 0, lfs = 0, pairs = 0;  // pairs: only where asked
};

BreakBytes CountBreakBytesScalar(const unsigned char* s, std::size_t from, std::size_t n,
                                 bool pairs, BreakBytes counted) {
    for (std::size_t i = from; i < n; ++i) {
        counted.crs += s[i] == '\r';
        counted.lfs += s[i] == '\n';
        if (pairs && i > 0) counted.pairs += (s[i] == '\n') & (s[i - 1] == '\r');
    }
    return counted;
}

#if SKORVANE_BYTE_VECTORS
template <typename V>
[[gnu::always_inline]] inline BreakBytes CountBreakBytesVectors(std::string_view text, bool pairs) {
    constexpr std::size_t width = sizeof(V);
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    BreakBytes counted = CountBreakBytesScalar(s, 0, n > 0 ? 1 : 0, pairs, {});
    std::size_t i = 1;
    while (i + width <= n) {
        V crs{}, lfs{}, crLfs{};
        for (int round = 0; round < 255 && i + width <= n; ++round, i += width) {
            V cur, prev;
            vectors::Load(cur, s + i);
            const V lf = (V)(cur == '\n');
            crs -= (V)(cur == '\r');  // a match is all ones, so this adds one
            lfs -= lf;
            if (pairs) {
                vectors::Load(prev, s + i - 1);
                crLfs -= lf & (V)(prev == '\r');
            }
        }
        for (std::size_t k = 0; k < width; ++k) {
            counted.crs += crs[k];
            counted.lfs += lfs[k];
            counted.pairs += crLfs[k];
        }
    }
    return CountBreakBytesScalar(s, i, n, pairs, counted);
}

#if SKORVANE_AVX2_VECTORS
[[gnu::target("avx2")]] BreakBytes CountBreakBytesAvx2(std::string_view text, bool pairs) {
    return CountBreakBytesVectors<vectors::Bytes32>(text, pairs);
}
#endif
#endif

// The CRs and LFs of a text, and its CR LF pairs where `pairs`, in one pass.
BreakBytes CountBreakBytes(std::string_view text, bool pairs) {
#if SKORVANE_AVX2_VECTORS
    if (vectors::HasAvx2()) return CountBreakBytesAvx2(text, pairs);
#endif
#if SKORVANE_BYTE_VECTORS
    return CountBreakBytesVectors<vectors::Bytes16>(text, pairs);
#else
    return CountBreakBytesScalar(reinterpret_cast<const unsigned char*>(text.data()), 0,
                                 text.size(), pairs, {});
#endif
}

// A text whose breaks are all LF: each becomes CR LF, the runs between copied whole.
void LfToCrLf(std::string_view text, char* to) {
    const char* from = text.data();
    const char* const end = from + text.size();
    while (from < end) {
        const void* lf = std::memchr(from, '\n', static_cast<std::size_t>(end - from));
        const char* const stop = lf ? static_cast<const char*>(lf) : end;
        std::memcpy(to, from, static_cast<std::size_t>(stop - from));
        to += stop - from;
        if (!lf) break;
        *to++ = '\r';
        *to++ = '\n';
        from = stop + 1;
    }
}

// The LF bytes of eight, each marked by its top bit (exact: no carry crosses a byte).
std::uint64_t LineFeedBits(const char* at) {
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7f, kLf = 0x0a0a0a0a0a0a0a0a;
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    const std::uint64_t t = word ^ kLf;
    return ~(((t & kLow7) + kLow7) | t | kLow7);
}

}  // namespace

LineFeeds LineFeedsIn(std::string_view bytes) {
    // Eight bytes a step (the gaps between edits are a line or two): the last step takes the
    // eight that end the run, without those counted already.
    LineFeeds feeds;
    const auto take = [&feeds](std::size_t at, std::uint64_t bits) {
        if (bits == 0) return;
        // One bit a byte at most: their sum by a multiply (a processor without a count
        // instruction would call the library's).
        feeds.count += static_cast<std::size_t>(((bits >> 7) * 0x0101010101010101) >> 56);
        feeds.afterLast = at + static_cast<std::size_t>(63 - std::countl_zero(bits)) / 8 + 1;
    };
    const std::size_t n = bytes.size();
    if (n < 8) {
        for (std::size_t at = 0; at < n; ++at) {
            if (bytes[at] == '\n') feeds = {feeds.count + 1, at + 1};
        }
        return feeds;
    }
    std::size_t at = 0;
    for (; at + 8 <= n; at += 8) take(at, LineFeedBits(bytes.data() + at));
    if (at < n) {
        const std::size_t counted = at + 8 - n;  // of the eight, those taken already
        take(n - 8, LineFeedBits(bytes.data() + n - 8) & (~std::uint64_t{0} << 8 * counted));
    }
    return feeds;
}

ByteBuffer ToCrLfBuffer(std::string_view text) {
    const std::size_t n = text.size();
    // Every lone CR or LF grows by one byte; measure first, then fill.
    const BreakBytes counted = CountBreakBytes(text, true);
    const std::size_t crs = counted.crs, lfs = counted.lfs, pairs = counted.pairs;
    ByteBuffer out(n + crs + lfs - 2 * pairs);
    if (crs == 0) {
        LfToCrLf(text, out.data());
        return out;
    }
    char* to = out.data();
    for (std::size_t i = 0; i < n;) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            *to++ = '\r';
            *to++ = '\n';
            i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
        } else {
            // Copy the run up to the next CR or LF in one go.
            std::size_t j = i + 1;
            while (j < n && text[j] != '\r' && text[j] != '\n') ++j;
            std::memcpy(to, text.data() + i, j - i);
            to += j - i;
            i = j;
        }
    }
    return out;
}

std::string ToCrLfBreaks(std::string_view text) {
    return std::string(ToCrLfBuffer(text).view());
}

std::size_t CountCrLf(std::string_view text) {
    const char* const s = text.data();
    const std::size_t n = text.size();
    std::size_t count = 0;
    if (n < 64) {  // a few bytes: from LF to LF, cheaper than a loop over each
        for (const char* p = n > 1 ? s + 1 : s + n; p < s + n;) {
            const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(s + n - p));
            if (!lf) break;
            const char* at = static_cast<const char*>(lf);
            count += static_cast<std::size_t>(at[-1] == '\r');
            p = at + 1;
        }
        return count;
    }
    return CountBreakBytes(text, true).pairs;
}

std::size_t FindCrLf(std::string_view text, std::size_t from) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin + (from < text.size() ? from + 1 : text.size());
    // The first bytes one by one: the pair is near, as a rule, where a library call would
    // cost more than the search.
    for (const char* const near = p + std::min<std::size_t>(16, end - p); p < near; ++p) {
        if (*p == '\n' && p[-1] == '\r') return static_cast<std::size_t>(p - 1 - begin);
    }
    while (p < end) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!lf) return std::string_view::npos;
        const char* at = static_cast<const char*>(lf);
        if (at[-1] == '\r') return static_cast<std::size_t>(at - 1 - begin);
        p = at + 1;
    }
    return std::string_view::npos;
}

std::size_t LineStartBefore(std::string_view text, std::size_t end, std::size_t from) {
    const char* const begin = text.data();
    if (end - from <= 64) {  // a few bytes: byte by byte, cheaper than a library call
        for (std::size_t at = end; at > from + 1; --at) {
            if (begin[at - 1] == '\n' && begin[at - 2] == '\r') return at;
        }
        return from;
    }
    for (std::size_t to = end; to > from + 1;) {
        const void* lf = ::memrchr(begin + from + 1, '\n', to - from - 1);
        if (!lf) break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
        if (begin[at - 1] == '\r') return at + 1;
        to = at;
    }
    return from;
}

}  // namespace skorvane
