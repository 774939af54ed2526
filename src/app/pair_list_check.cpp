#include "app/pair_list_check.h"

#include "core/errors.h"
#include "core/search/joined_lines.h"

namespace skorvane::app {
namespace {

// Compiled as a run compiles it for its UTF-8 files: a pattern that fails only in the legacy
// page leaves those files unsearched rather than stopping the run.
std::string RowFault(const ReplaceBlocks& row) {
    if (JoinedLines(row.search).empty()) return "не задано, что искать";
    try {
        CompileSearch(row.search, row.replacement, row.options, true);
    } catch (const EInvalidOperation& error) {
        return error.Message();
    }
    return {};
}

}  // namespace

std::string ListFault(const ReplaceList& list) {
    if (list.rows.empty()) return "Список замен пуст";
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        const std::string fault = RowFault(list.rows[i]);
        if (!fault.empty()) return "Строка " + std::to_string(i + 1) + ": " + fault;
    }
    return {};
}

EncodedBlocks BlocksOfList(const ReplaceList& list, const std::string& chosenPage) {
    const std::string fault = ListFault(list);
    if (!fault.empty()) throw EInvalidOperation(fault);
    return EncodedBlocks::ForList(list, chosenPage);
}

}  // namespace skorvane::app
