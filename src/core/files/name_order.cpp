#include "core/files/name_order.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>

#include "core/icu_library.h"

namespace skorvane {
namespace {

struct CloseCollator {
    void operator()(UCollator* collator) const { Icu().close(collator); }
};
using Collator = std::unique_ptr<UCollator, CloseCollator>;

std::string localeName;  // empty: the environment's

// The printable ASCII characters in the common order of all languages (CLDR's root
// collation, as ICU orders them), case ignored: the characters of a group sort as one.
constexpr std::string_view kAsciiOrder[] = {
    " ",  "_",  "-",  ",",  ";",  ":",  "!",  "?",  ".",  "'",  "\"", "(",  ")",  "[",
    "]",  "{",  "}",  "@",  "*",  "/",  "\\", "&",  "#",  "%",  "`",  "^",  "+",  "<",
    "=",  ">",  "|",  "~",  "$",  "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",
    "9",  "Aa", "Bb", "Cc", "Dd", "Ee", "Ff", "Gg", "Hh", "Ii", "Jj", "Kk", "Ll", "Mm",
    "Nn", "Oo", "Pp", "Qq", "Rr", "Ss", "Tt", "Uu", "Vv", "Ww", "Xx", "Yy", "Zz"};

// Each printable ASCII character's place in that order, from 1; 0 for the others.
constexpr std::array<unsigned char, 128> AsciiRanks() {
    std::array<unsigned char, 128> ranks{};
    unsigned char rank = 0;
    for (const std::string_view group : kAsciiOrder) {
        ++rank;
        for (const char c : group) ranks[static_cast<unsigned char>(c)] = rank;
    }
    return ranks;
}
constexpr std::array<unsigned char, 128> kAsciiRanks = AsciiRanks();

// The languages whose collation keeps that order for these characters: no contraction of
// ASCII letters ("ch" in Czech, "aa" in Danish) and no letter of its own ("I" in Turkish).
// "C" and "POSIX" stand for the locale that gets the common order (see CollationLocale).
constexpr std::string_view kAsciiOrderLanguages[] = {"C",  "POSIX", "en", "ru", "uk", "be", "bg",
                                                     "de", "fr",    "it", "pt", "nl", "es", "el"};

// Whether a locale's name ("ru_RU.UTF-8") is of such a language; none (unset) is the C
// locale. A modifier ("@...") or a variant after the territory ("es__TRADITIONAL") may name
// another collation.
bool KeepsAsciiOrder(const char* locale) {
    if (!locale || !*locale) return true;
    const std::string_view name(locale);
    if (name.find('@') != std::string_view::npos) return false;
    const std::string_view base = name.substr(0, name.find('.'));  // the codeset aside
    const std::size_t territory = base.find('_');
    if (territory != std::string_view::npos &&
        base.find('_', territory + 1) != std::string_view::npos) {
        return false;
    }
    const std::string_view language = base.substr(0, territory);
    return std::find(std::begin(kAsciiOrderLanguages), std::end(kAsciiOrderLanguages), language) !=
           std::end(kAsciiOrderLanguages);
}

// Whether the collation in use orders printable ASCII in the common order, told without the
// library: the locale set, or each that the library may take from the environment, is of a
// language that keeps it.
bool CollationKeepsAsciiOrder() {
    if (!localeName.empty()) return KeepsAsciiOrder(localeName.c_str());
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_COLLATE", "LANG"}) {
        if (!KeepsAsciiOrder(std::getenv(name))) return false;
    }
    return KeepsAsciiOrder(std::setlocale(LC_MESSAGES, nullptr)) &&
           KeepsAsciiOrder(std::setlocale(LC_COLLATE, nullptr));
}

bool IsPrintableAscii(const std::string& name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Whether these names are ordered without the library: see SortForFileList.
bool OrdersWithoutLibrary(const std::vector<std::string>& names) {
    return std::all_of(names.begin(), names.end(), IsPrintableAscii) && CollationKeepsAsciiOrder();
}

// The sort key of a name of printable ASCII in the common order.
std::string AsciiKeyOf(const std::string& name) {
    std::string key(name.size(), '\0');
    std::transform(name.begin(), name.end(), key.begin(), [](char c) {
        return static_cast<char>(kAsciiRanks[static_cast<unsigned char>(c)]);
    });
    return key;
}

// The locale's name for ICU. The C and POSIX locales (ICU's "en_US_POSIX", which puts every
// capital before every small letter) get the common order of all languages instead.
std::string CollationLocale() {
    const std::string name = localeName.empty() ? Icu().defaultLocale() : localeName;
    return name.starts_with("en_US_POSIX") ? std::string() : name;
}

// Case ignored (secondary strength: letters and their accents count, case does not).
Collator OpenCollator(bool numeric) {
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(Icu().open(CollationLocale().c_str(), &status));
    if (U_FAILURE(status)) return nullptr;
    Icu().setStrength(collator.get(), UCOL_SECONDARY);
    Icu().setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF,
                       &status);
    return collator;
}

std::u16string Utf16Of(const std::string& name) {
    std::u16string text(name.size(), u'\0');  // UTF-16 never needs more units than UTF-8 bytes
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    Icu().fromUtf8(reinterpret_cast<UChar*>(text.data()), static_cast<int32_t>(text.size()),
                   &length, name.data(), static_cast<int32_t>(name.size()), 0xFFFD, nullptr,
                   &status);
    text.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return text;
}

// The name's sort key: keys compare as bytes in the collation's order.
std::string KeyOf(const UCollator* collator, const std::string& name) {
    if (!collator) return name;
    const std::u16string text = Utf16Of(name);
    const auto* units = reinterpret_cast<const UChar*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    std::string key(64, '\0');
    for (;;) {
        const int32_t needed =
            Icu().getSortKey(collator, units, length, reinterpret_cast<uint8_t*>(key.data()),
                             static_cast<int32_t>(key.size()));
        if (needed <= static_cast<int32_t>(key.size())) {
            key.resize(needed > 0 ? static_cast<std::size_t>(needed - 1) : 0);  // no final NUL
            return key;
        }
        key.resize(static_cast<std::size_t>(needed));
    }
}

// Names in the order of their keys, names whose keys tie by their bytes.
void SortByKeys(std::vector<std::string>& names, const std::vector<std::string>& keys) {
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b]) return keys[a] < keys[b];
        return names[a] < names[b];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (std::size_t i : order) sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

void SortByCollation(std::vector<std::string>& names, bool numeric) {
    std::vector<std::string> keys;
    keys.reserve(names.size());
    if (!numeric && OrdersWithoutLibrary(names)) {
        for (const auto& name : names) keys.push_back(AsciiKeyOf(name));
    } else {
        const Collator collator = OpenCollator(numeric);
        for (const auto& name : names) keys.push_back(KeyOf(collator.get(), name));
    }
    SortByKeys(names, keys);
}

}  // namespace

void SortForFileList(std::vector<std::string>& names) {
    SortByCollation(names, false);
}

void SortForFolderTree(std::vector<std::string>& names) {
    SortByCollation(names, true);
}

void PrepareNameOrder() {
    try {
        OpenCollator(false);
    } catch (...) {
    }
}

void SetCollationLocale(const std::string& locale) {
    localeName = locale;
}

}  // namespace skorvane
