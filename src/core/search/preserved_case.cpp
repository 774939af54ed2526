#include "core/search/preserved_case.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <new>
#include <vector>

namespace skorvane {
namespace {

// Case mapping of whole texts and of a text's first character.
struct Cases {
    bool utf;
    std::string Upper(std::string_view text) const { return Mapped(text, true); }
    std::string Lower(std::string_view text) const { return Mapped(text, false); }
    std::string Mapped(std::string_view text, bool upper) const {
        if (!utf) {
            std::string out(text);
            for (char& c : out) {
                if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            }
            return out;
        }
        icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
            icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
        if (upper) {
            unicode.toUpper(icu::Locale::getRoot());
        } else {
            unicode.toLower(icu::Locale::getRoot());
        }
        // ICU tells of memory it could not have by a bogus string, which would read as empty.
        if (unicode.isBogus()) throw std::bad_alloc();
        std::string out;
        unicode.toUTF8String(out);
        return out;
    }
    // The length in bytes of the text's first character.
    std::size_t FirstLength(std::string_view text) const {
        if (!utf || text.empty()) return text.empty() ? 0 : 1;
        std::int32_t i = 0;
        UChar32 c = 0;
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
        if (c < 0) return false;
    }
    return true;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// Whether both texts hold `separator` and make as many parts of it.
bool SplitAlike(std::string_view matched, std::string_view replacement, char separator) {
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
    if (hyphens != underscores) {
        return PartByPart(matched, replacement, hyphens ? '-' : '_', cases);
    }
    if (cases.Upper(matched) == matched) return cases.Upper(replacement);
    if (cases.Lower(matched) == matched) return cases.Lower(replacement);
    if (replacement.empty()) return {};
    const std::string_view first = matched.substr(0, cases.FirstLength(matched));
    const std::size_t length = cases.FirstLength(replacement);
    const std::string rest(replacement.substr(length));
    if (cases.Lower(first) != first) return cases.Upper(replacement.substr(0, length)) + rest;
    if (cases.Upper(first) != first) return cases.Lower(replacement.substr(0, length)) + rest;
    return std::string(replacement);
}

}  // namespace

std::string WithCaseOf(std::string_view matched, std::string_view replacement, bool utf) {
    if (utf && (!ValidUtf8(matched) || !ValidUtf8(replacement))) return std::string(replacement);
    return Preserved(matched, replacement, Cases{utf});
}

}  // namespace skorvane
