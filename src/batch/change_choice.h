#pragma once
// mulzo-batch --interactive: the changes of a planned run chosen one by one at the
// terminal, as git add -p stages hunks, before anything is written.

#include <string>
#include <vector>

#include "core/lines/kept_breaks.h"
#include "core/lines/memo_strings.h"
#include "core/replace/blocks.h"
#include "core/replace/plan_sink.h"

namespace skorvane::batch {

struct ChoosingRun {
    const std::string& folder;
    const std::vector<std::string>& names;
    const EncodedBlocks& blocks;
    BreakMode breaks;
    TMemoStrings& work;
    std::string legacyPage;  // of the files not in UTF-8, as the run searches them
};

enum class Chosen { kDone, kStopped };

// Shows each change of the plan's files in list order on stdout and asks whether to make
// it, reading the answers from the terminal on stdin, and sets the plan from them: kept
// changes, files dropped. A file whose line breaks alone change is asked of once. A file no
// longer as the plan read it is told on stderr and dropped. kStopped where `stopRequested`
// says a signal came: nothing may be written then.
Chosen ChooseAtTerminal(const ChoosingRun& run, RunPlan& plan, bool (*stopRequested)());

}  // namespace skorvane::batch
