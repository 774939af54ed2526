#pragma once
// Whether each row of the list window can be run, told before any file is read.

#include <string>

#include "core/replace/blocks.h"

namespace skorvane::app {

// "Строка 3: " and what is wrong with the first row that cannot be run (an empty search,
// options that do not go with it, a pattern or a replacement that cannot be compiled); the
// words for a list of no rows; empty where the list can be run.
std::string ListFault(const ReplaceList& list);

// The list as a run takes it, each row encoded for the chosen page; throws EInvalidOperation
// with ListFault's words where it cannot be run.
EncodedBlocks BlocksOfList(const ReplaceList& list, const std::string& chosenPage);

}  // namespace skorvane::app
