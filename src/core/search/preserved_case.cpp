/*
 * Gives a replacement the case of the text it replaces. WithCaseOf checks UTF-8 first; Preserved
 * then works parts by one separator through PartByPart, which calls back into Preserved for each
 * pair of parts, or else looks at the whole text's case and at last its first character. Cases
 * maps ASCII bytes itself and hands UTF-8 to ICU through a round trip by UTF-16 in CaseMapped.
 */
#include "core/search/preserved_case.h"

#include <unicode/utf8.h>

#include <new>
#include <vector>

#include "core/icu_library.h"

namespace skorvane {
namespace {

// ICU's way: a call with no room tells how much the result takes, a second one fills it.
template <typename Unit, typename Call>
std::basic_string<Unit> Filled(Call call) {
    UErrorCode status = U_ZERO_ERROR;
    // With no room, an overflow status is the expected answer and `needed` the full length.
    const std::int32_t needed = call(nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) throw std::bad_alloc();
    std::basic_string<Unit> out(static_cast<std::size_t>(needed), Unit{});
    status = U_ZERO_ERROR;
    // The room is exactly `needed`, with none for a terminator, so the not-terminated warning is
    // expected and let through.
    call(out.data(), needed, &status);
    // ICU tells of memory it could not have by a failure, which would read as empty.
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) throw std::bad_alloc();
    return out;
}

// The text in upper or lower case, as the language-neutral full case mapping gives it.
std::string CaseMapped(std::string_view text, bool upper) {
    const IcuLibrary& icu = Icu();
    const auto size = static_cast<std::int32_t>(text.size());
    const std::u16string units =
        Filled<char16_t>([&](char16_t* to, std::int32_t room, UErrorCode* status) {
            std::int32_t length = 0;
            // A sequence that is not valid UTF-8 becomes U+FFFD.
            icu.fromUtf8(reinterpret_cast<UChar*>(to), room, &length, text.data(), size, 0xFFFD,
                         nullptr, status);
            return length;
        });
    const auto* from = reinterpret_cast<const UChar*>(units.data());
    const auto length = static_cast<std::int32_t>(units.size());
    const std::u16string mapped =
        Filled<char16_t>([&](char16_t* to, std::int32_t room, UErrorCode* status) {
            auto* out = reinterpret_cast<UChar*>(to);
            return upper ? icu.textUpper(out, room, from, length, "", status)
                         : icu.textLower(out, room, from, length, "", status);
        });
    return Filled<char>([&](char* to, std::int32_t room, UErrorCode* status) {
        std::int32_t bytes = 0;
        icu.toUtf8(to, room, &bytes, reinterpret_cast<const UChar*>(mapped.data()),
                   static_cast<std::int32_t>(mapped.size()), status);
        return bytes;
    });
}

// Case mapping of whole texts and of a text's first character.
struct Cases {
    bool utf;
    std::string Upper(std::string_view text) const { return Mapped(text, true); }
    std::string Lower(std::string_view text) const { return Mapped(text, false); }
    std::string Mapped(std::string_view text, bool upper) const {
        if (!utf) {
            std::string out(text);
            for (char& c : out) {
                // In ASCII each lower case letter is 32 above its upper one: 'q' (113) becomes 'Q'
                // (81).
                if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            }
            return out;
        }
        return CaseMapped(text, upper);
    }
    // The length in bytes of the text's first character.
    std::size_t FirstLength(std::string_view text) const {
        // As bytes, every character is one byte; an empty text has none.
        if (!utf || text.empty()) return text.empty() ? 0 : 1;
        std::int32_t i = 0;
        UChar32 c = 0;
        // U8_NEXT moves `i` past one code point, so `i` ends as that character's length in bytes.
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i,
                static_cast<std::int32_t>(text.size()), c);
        return static_cast<std::size_t>(i);
    }
};

bool ValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto n = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < n;) {
        UChar32 c = 0;
        U8_NEXT(s, i, n, c);
        // U8_NEXT gives a negative code point for an ill-formed sequence.
        if (c < 0) return false;
    }
    return true;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t at = text.find(separator, start);
        // With no separator left, substr to npos takes the rest: "a-b-" splits into "a", "b" and
        // "".
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// Whether both texts hold `separator` and make as many parts of it.
bool SplitAlike(std::string_view matched, std::string_view replacement, char separator) {
    // "foo-bar" against "baz-qux-x" makes 2 parts and 3, so they are not alike.
    return matched.find(separator) != std::string_view::npos &&
           replacement.find(separator) != std::string_view::npos &&
           Split(matched, separator).size() == Split(replacement, separator).size();
}

std::string Preserved(std::string_view matched, std::string_view replacement, const Cases& cases);

std::string PartByPart(std::string_view matched, std::string_view replacement, char separator,
                       const Cases& cases) {
    const std::vector<std::string_view> from = Split(matched, separator);
    const std::vector<std::string_view> to = Split(replacement, separator);
    std::string out;
    // SplitAlike has made sure `from` has as many parts as `to`.
    for (std::size_t i = 0; i < to.size(); ++i) {
        if (i > 0) out += separator;
        out += Preserved(from[i], to[i], cases);
    }
    return out;
}

std::string Preserved(std::string_view matched, std::string_view replacement, const Cases& cases) {
    if (matched.empty()) return std::string(replacement);
    // Split by one separator alone: where both split alike, the parts are no guide.
    const bool hyphens = SplitAlike(matched, replacement, '-');
    const bool underscores = SplitAlike(matched, replacement, '_');
    // "Foo-BAR" against "new-name" splits alike only by '-', giving "New" and "NAME", so
    // "New-NAME".
    if (hyphens != underscores) {
        return PartByPart(matched, replacement, hyphens ? '-' : '_', cases);
    }
    // A text with no letters, such as "123", is its own upper case, so it makes the replacement
    // upper case.
    if (cases.Upper(matched) == matched) return cases.Upper(replacement);
    if (cases.Lower(matched) == matched) return cases.Lower(replacement);
    // Mixed case with nothing to replace it: no first character to change.
    if (replacement.empty()) return {};
    const std::string_view first = matched.substr(0, cases.FirstLength(matched));
    const std::size_t length = cases.FirstLength(replacement);
    const std::string rest(replacement.substr(length));
    // The first character changes when lowered, so it is upper case: "Foo" against "bar" gives "B"
    // + "ar".
    if (cases.Lower(first) != first) return cases.Upper(replacement.substr(0, length)) + rest;
    // "fOO" against "BAR": "f" is lower case, so "b" + "AR".
    if (cases.Upper(first) != first) return cases.Lower(replacement.substr(0, length)) + rest;
    // The first character has no case, as in "1aB": the replacement is kept as typed.
    return std::string(replacement);
}

}  // namespace

std::string WithCaseOf(std::string_view matched, std::string_view replacement, bool utf) {
    // Either text not valid UTF-8 leaves the replacement as typed.
    if (utf && (!ValidUtf8(matched) || !ValidUtf8(replacement))) return std::string(replacement);
    return Preserved(matched, replacement, Cases{utf});
}

}  // namespace skorvane
