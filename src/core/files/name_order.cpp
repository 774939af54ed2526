#include "core/files/name_order.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>

#include "core/icu_library.h"

namespace skorvane {
namespace {

struct CloseCollator {
    void operator()(UCollator* collator) const { Icu().close(collator); }
};
using Collator = std::unique_ptr<UCollator, CloseCollator>;

std::string localeName;  // empty: the environment's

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

void SortByCollation(std::vector<std::string>& names, bool numeric) {
    const Collator collator = OpenCollator(numeric);
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const auto& name : names) keys.push_back(KeyOf(collator.get(), name));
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
