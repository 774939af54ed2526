/*
 * Chooses the Russian form of a word for a count, using ICU's plural rules for the "ru" locale,
 * which are built once and shared by every call.
 */
#include "app/russian_counts.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

namespace skorvane::app {
namespace {

const icu::PluralRules* RussianRules() {
    // A function-local static is built once, on first use, even across threads; if ICU fails, it
    // holds null.
    static const std::unique_ptr<icu::PluralRules> rules = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::PluralRules> made(
            icu::PluralRules::forLocale(icu::Locale("ru"), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return rules.get();
}

}  // namespace

QString FormFor(std::uint64_t count, const RussianForms& forms) {
    const icu::PluralRules* rules = RussianRules();
    // Without rules, every count gets the "many" form.
    if (!rules) return QString::fromUtf8(forms.many);
    std::string keyword;
    // The count goes through a double, so counts above 2^53 may be rounded before they are
    // classified.
    rules->select(static_cast<double>(count)).toUTF8String(keyword);
    if (keyword == "one") return QString::fromUtf8(forms.one);
    if (keyword == "few") return QString::fromUtf8(forms.few);
    return QString::fromUtf8(forms.many);  // "many"; "other" is for fractions
}

QString FilesInRussian(std::uint64_t count) {
    return QStringLiteral("%1 %2").arg(count).arg(FormFor(count, {"файл", "файла", "файлов"}));
}

}  // namespace skorvane::app
