/*
 * Decides whether a search needs a PCRE2 pattern and, if so, compiles it. Regex text is compiled
 * as given, together with a replacement template. A literal with ignore case or whole word is
 * compiled in escaped form. Each pattern also gets the bytes that every match must contain, where
 * those are known.
 */
#include "core/search/compiled_search.h"

#include "core/errors.h"
#include "core/search/joined_lines.h"
#include "core/search/required_literal.h"

namespace skorvane {
namespace {

// The pattern's lines as the text it reads has them: joined by LF.
std::string PatternOf(const std::vector<std::string>& lines) {
    // Lines ["a", "b"] become "a\nb".
    std::string pattern;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) pattern += '\n';
        pattern += lines[i];
    }
    return pattern;
}

}  // namespace

const char* OptionsMisfit(const std::vector<std::string>& search, const SearchOptions& options) {
    // Checked first, so a misfit throws even where no pattern would be needed.
    if (options.preserveCase && !options.ignoreCase) return kPreserveCaseNeedsIgnoreCase;
    if (!options.regex && search.size() >= 2 && (options.ignoreCase || options.word)) {
        return kSearchNeedsOneLine;
    }
    return nullptr;
}

std::shared_ptr<const CompiledSearch> CompileSearch(const std::vector<std::string>& search,
                                                    const std::vector<std::string>& replacement,
                                                    const SearchOptions& options, bool utf) {
    if (const char* misfit = OptionsMisfit(search, options)) throw EInvalidOperation(misfit);
    // A plain, case-sensitive literal search without whole word needs no pattern.
    if (!options.regex && !options.ignoreCase && !options.word) return nullptr;
    const std::string text = PatternOf(search);
    // An empty search text also yields nothing, even in regex mode.
    if (text.empty()) return nullptr;
    auto compiled = std::make_shared<CompiledSearch>();
    if (options.regex) {
        compiled->pattern = std::make_shared<const CompiledPattern>(
            text, PatternFlags{utf, options.ignoreCase, true, options.word});
        compiled->replacement = std::make_shared<const ReplacementTemplate>(
            JoinedLines(replacement), *compiled->pattern);
        // Only when case matters: a caseless match may spell the required bytes in another case,
        // so requiring them could skip real matches.
        if (!options.ignoreCase) compiled->required = RequiredLiteral(text);
    } else {
        compiled->pattern = std::make_shared<const CompiledPattern>(
            EscapedLiteral(text), PatternFlags{utf, options.ignoreCase, false, options.word});
        // A case-sensitive literal match holds its whole text.
        if (!options.ignoreCase) compiled->required = text;
    }
    return compiled;
}

}  // namespace skorvane
