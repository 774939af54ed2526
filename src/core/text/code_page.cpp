/*
 * Checks and counts UTF-8 in raw bytes, and converts between UTF-8 and legacy code pages through
 * iconv, failing rather than substituting. One walker, ForEachHighByte over Utf8SequenceAt, serves
 * the validity test, the census and FromUtf8's check before converting; CutsUtf8Sequence uses
 * Utf8SequenceAt directly. The page for texts runs from the locale's language through
 * WindowsCodePageOf to ChooseLegacyCodePage, which tries each candidate on every text.
 * HasCharactersOfSeveralBytes probes a page by converting sample bytes.
 */
#include "core/text/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace skorvane {
namespace {

// One conversion with iconv; nothing on any character it cannot convert.
std::optional<std::string> Convert(std::string_view in, const char* to, const char* from) {
    // A descriptor is opened and closed on each call, so no conversion state passes from one call
    // to the next.
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // Four output bytes per input byte plus slack; an output that does not fit makes iconv return
    // -1 with input left over, which also fails below.
    std::string out(in.size() * 4 + 16, '\0');
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // The call without input ends the conversion, writing any closing shift sequence a stateful
    // encoding needs.
    const bool flushed =
        ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(cd);
    // glibc counts characters it replaced in the return value: any is a failure here.
    if (rc != 0 || inLeft != 0 || !flushed) return std::nullopt;
    // Only the bytes actually written are kept.
    out.resize(out.size() - outLeft);
    return out;
}

// Exact language codes, searched in order, the first match winning.
constexpr std::pair<const char*, const char*> kLanguagePages[] = {
    {"ru", "CP1251"}, {"uk", "CP1251"}, {"be", "CP1251"}, {"bg", "CP1251"}, {"sr", "CP1251"},
    {"mk", "CP1251"}, {"en", "CP1252"}, {"fr", "CP1252"}, {"de", "CP1252"}, {"es", "CP1252"},
    {"it", "CP1252"}, {"pt", "CP1252"}, {"nl", "CP1252"}, {"da", "CP1252"}, {"sv", "CP1252"},
    {"no", "CP1252"}, {"nb", "CP1252"}, {"nn", "CP1252"}, {"fi", "CP1252"}, {"is", "CP1252"},
    {"ga", "CP1252"}, {"ca", "CP1252"}, {"eu", "CP1252"}, {"gl", "CP1252"}, {"af", "CP1252"},
    {"pl", "CP1250"}, {"cs", "CP1250"}, {"sk", "CP1250"}, {"hu", "CP1250"}, {"sl", "CP1250"},
    {"hr", "CP1250"}, {"ro", "CP1250"}, {"bs", "CP1250"}, {"sq", "CP1250"}, {"el", "CP1253"},
    {"tr", "CP1254"}, {"az", "CP1254"}, {"he", "CP1255"}, {"ar", "CP1256"}, {"fa", "CP1256"},
    {"lt", "CP1257"}, {"lv", "CP1257"}, {"et", "CP1257"}, {"vi", "CP1258"}, {"th", "CP874"},
};

// Tried in this order after the locale language's own page.
constexpr const char* kFallbackPages[] = {"CP1251", "CP1252", "CP1250", "CP1253", "CP1254",
                                          "CP1257", "CP1255", "CP1256", "CP1258", "CP874"};

// Length of a valid UTF-8 sequence at the start of `s`, or 0.
std::size_t Utf8SequenceAt(const unsigned char* s, std::size_t left) {
    const unsigned char c = s[0];
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // Leads C0 and C1 would only start overlong forms of ASCII and are refused, as are F5..FF and
    // bare continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // E0 with a second byte below A0, and F0 below 90, would be overlong; F4 above 8F would
        // pass U+10FFFF.
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;  // no UTF-16 surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is invalid, e.g. a lone E2 as the last byte.
    if (left < length || s[1] < low || s[1] > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

// Walks the bytes from one byte of 0x80 and up to the next, handing each to `take` with the
// length of the valid UTF-8 sequence it starts (0: none); `take` returns false to stop.
template <typename Take>
void ForEachHighByte(std::string_view bytes, Take take) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        // 32 ASCII bytes at a time, which is most of most files.
        if (i + 32 <= n) {
            std::uint64_t words[4];
            std::memcpy(words, s + i, 32);
            // The mask tests the top bit of all 32 bytes at once; memcpy reads them with no demand
            // on alignment.
            if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) == 0) {
                i += 32;
                continue;
            }
        }
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = Utf8SequenceAt(s + i, n - i);
        if (!take(length)) return;
        // A stray byte moves on by one, so a valid sequence starting at the next byte is still
        // found.
        i += length > 0 ? length : 1;
    }
}

bool IsValidUtf8(std::string_view bytes) {
    bool valid = true;
    // The assignment records the answer and stops the walk at the first stray byte; bytes with
    // none of 0x80 and up are valid.
    ForEachHighByte(bytes, [&](std::size_t length) { return valid = length > 0; });
    return valid;
}

void Utf8Census::Add(std::string_view bytes) {
    ForEachHighByte(bytes, [&](std::size_t length) {
        // Counts add up over calls, so several pieces of one file make one census.
        ++(length > 0 ? sequences : strayBytes);
        return true;
    });
}

bool Utf8Census::LooksLikeUtf8() const {
    // E.g. 3 stray bytes need at least 12 sequences; with no stray byte at all the text looks like
    // UTF-8.
    return strayBytes == 0 || sequences >= kSequencesPerStrayByte * strayBytes;
}

bool CutsUtf8Sequence(std::string_view bytes, std::size_t at) {
    if (at == 0 || at >= bytes.size()) return false;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    if ((s[at] & 0xC0) != 0x80) return false;  // no continuation byte: a sequence starts here
    // For "€" (E2 82 AC) and `at` 2: one byte back is a continuation that starts nothing; two back
    // is E2, whose length 3 exceeds 2, so offset 2 is inside.
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
        const std::size_t length = Utf8SequenceAt(s + at - back, bytes.size() - (at - back));
        if (length > back) return true;
        if ((s[at - back] & 0xC0) != 0x80) break;  // the lead byte: no sequence from there
    }
    return false;
}

std::optional<std::string> FromUtf8(std::string_view text, const std::string& codePage) {
    // Invalid UTF-8 fails here, before iconv is asked.
    if (!IsValidUtf8(text)) return std::nullopt;
    return Convert(text, codePage.c_str(), "UTF-8");
}

std::optional<std::string> ToUtf8(std::string_view bytes, const std::string& codePage) {
    return Convert(bytes, "UTF-8", codePage.c_str());
}

bool HasCharactersOfSeveralBytes(const std::string& codePage) {
    // A page that reads D0 96 back unchanged and refuses a lone FF behaves as UTF-8, which is read
    // as UTF-8 and answers false.
    if (ToUtf8("\xD0\x96", codePage) == "\xD0\x96" && !ToUtf8("\xFF", codePage)) return false;
    // A byte that is no character alone but starts one with a byte after it; the bytes
    // after are those that the common pages of this kind take second.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        const std::string alone(1, static_cast<char>(lead));
        // A lead byte that converts alone is a character of one byte and is passed over.
        if (ToUtf8(alone, codePage)) continue;
        for (const char second : {'\x40', '\x5C', '\x80', '\xA1'}) {
            const std::optional<std::string> character = ToUtf8(alone + second, codePage);
            if (character && !character->empty()) return true;
        }
    }
    // Where even "A" alone is no character, as in a page of two bytes each or one iconv does not
    // know (every probe then fails), the page counts as one of several bytes.
    return !ToUtf8(std::string(1, 'A'), codePage).has_value();
}

std::string WindowsCodePageOf(std::string_view language) {
    for (const auto& [code, page] : kLanguagePages) {
        if (language == code) return page;
    }
    return {};
}

std::string LocaleLanguage() {
    // The first variable that is set and non-empty decides, whatever the later ones say.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        const std::string_view locale(value);
        // Cut at the first "_", "." or "@": "sr@latin" gives "sr", while "C" stays "C", which has
        // no page.
        return std::string(locale.substr(0, locale.find_first_of("_.@")));
    }
    return {};
}

std::string ChooseLegacyCodePage(const std::vector<std::string>& texts, std::string_view language) {
    std::vector<std::string> candidates;
    if (std::string own = WindowsCodePageOf(language); !own.empty()) candidates.push_back(own);
    for (const char* page : kFallbackPages) candidates.emplace_back(page);
    for (const std::string& page : candidates) {
        bool holdsAll = true;
        // With no texts every candidate holds them all, so the first candidate is returned.
        for (const std::string& text : texts)
            holdsAll = holdsAll && FromUtf8(text, page).has_value();
        if (holdsAll) return page;
    }
    return {};
}

std::string PageForTexts(const std::string& chosen, const std::vector<std::string>& texts) {
    return chosen != kAutoCodePage ? chosen : ChooseLegacyCodePage(texts, LocaleLanguage());
}

std::string PageForReading(const std::string& chosen) {
    // Empty where the language has no page in the table.
    return chosen != kAutoCodePage ? chosen : WindowsCodePageOf(LocaleLanguage());
}

}  // namespace skorvane
