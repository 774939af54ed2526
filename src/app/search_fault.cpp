#include "app/search_fault.h"

#include "core/errors.h"

namespace skorvane::app {

// A run compiles the search for its legacy files too, but a pattern that fails only there
// leaves those files unsearched rather than stopping the run.
std::string SearchFault(const TMemoStrings& search, const TMemoStrings& replacement,
                        const SearchOptions& options) {
    if (!options.regex && !options.ignoreCase && !options.word && !options.preserveCase) {
        return {};
    }
    const ReplaceBlocks blocks = ReplaceBlocks::Of(search, replacement, options);
    try {
        CompileSearch(blocks.search, blocks.replacement, blocks.options, true);
    } catch (const EInvalidOperation& error) {
        return error.what();
    }
    return {};
}

}  // namespace skorvane::app
