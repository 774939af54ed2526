#pragma once
// Text in UTF-8 and in the legacy single-byte code pages that older files are kept in.
// Conversions never guess and never put "?" or a look-alike in place of a character: what
// a code page cannot hold fails.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skorvane {

bool IsValidUtf8(std::string_view bytes);

// What a text holds of UTF-8: its valid multi-byte sequences, and the bytes of 0x80 and up
// that stand in none. UTF-8 text with a few stray bytes (a file cut or pasted into) has far
// more of the first; text in a legacy page, where a letter of 0x80 and up followed by one
// that forms a valid sequence is rare, has far more of the second.
struct Utf8Census {
    static constexpr std::size_t kSequencesPerStrayByte = 4;
    std::size_t sequences = 0;
    std::size_t strayBytes = 0;
    void Add(std::string_view bytes);
    bool LooksLikeUtf8() const;
};

// Whether offset `at` of `bytes` lies inside a valid UTF-8 multi-byte sequence (after its
// first byte), so that a change starting or ending there would break it.
bool CutsUtf8Sequence(std::string_view bytes, std::size_t at);

// `text` (UTF-8) in the code page, as iconv names it ("CP1251", "KOI8-R"); nothing where
// the page cannot hold every character or iconv does not know the page.
std::optional<std::string> FromUtf8(std::string_view text, const std::string& codePage);
// Bytes in the code page as UTF-8; nothing where they are not valid there.
std::optional<std::string> ToUtf8(std::string_view bytes, const std::string& codePage);

// Whether the page writes some characters in several bytes (CP932, GBK, Big5, UTF-16), where
// a byte of a text may be the second of a character: UTF-8 excepted, whose files are read
// as UTF-8. Only pages of one byte a character can be searched byte by byte.
bool HasCharactersOfSeveralBytes(const std::string& codePage);

// The Windows code page of a language ("ru" -> "CP1251"); empty for one without.
std::string WindowsCodePageOf(std::string_view language);
// The language of the user's locale (LC_ALL, LC_MESSAGES, LANG): "ru" for "ru_RU.UTF-8".
std::string LocaleLanguage();

// The legacy code page for these texts, with nothing set by hand: the first of the
// locale language's Windows page, then CP1251, 1252, 1250, 1253, 1254, 1257, 1255, 1256,
// 1258 and 874, that can hold every text; empty where none can.
std::string ChooseLegacyCodePage(const std::vector<std::string>& texts, std::string_view language);

// The choice of a legacy page that is left to the program (the window's default, and
// mulzo-batch --codepage auto).
inline constexpr const char* kAutoCodePage = "auto";
// The page chosen by hand, or for kAutoCodePage the first that can hold every text.
std::string PageForTexts(const std::string& chosen, const std::vector<std::string>& texts);
// The page chosen by hand, or for kAutoCodePage the locale language's Windows page: what a
// text file that is not UTF-8 is read in.
std::string PageForReading(const std::string& chosen);

}  // namespace skorvane
