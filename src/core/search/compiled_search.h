#pragma once
// A search that is no default one, compiled once for a run: the pattern of a regex and its
// replacement's template, or the pattern made of a one-line search text.

#include <memory>
#include <string>
#include <vector>

#include "core/search/compiled_pattern.h"
#include "core/search/replacement_template.h"
#include "core/search_options.h"

namespace skorvane {

struct CompiledSearch {
    std::shared_ptr<const CompiledPattern> pattern;
    std::shared_ptr<const ReplacementTemplate> replacement;  // a regex search's alone
    // Bytes that every match holds (see RequiredLiteral); empty where none is known.
    std::string required;
};

// The message where the options do not go with the search text (a block of lines searched
// with ignore case or whole word); nullptr where they do.
const char* OptionsMisfit(const std::vector<std::string>& search, const SearchOptions& options);

// Nothing where the search needs no pattern (the default, or every occurrence of the text
// as typed) or its text is empty. `utf`: for files in UTF-8; else their bytes are searched
// one by one. Throws EInvalidOperation for a misfit, an invalid pattern, a replacement that
// names a group the pattern does not have.
std::shared_ptr<const CompiledSearch> CompileSearch(const std::vector<std::string>& search,
                                                    const std::vector<std::string>& replacement,
                                                    const SearchOptions& options, bool utf);

}  // namespace skorvane
