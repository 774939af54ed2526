#pragma once
// What an interactive run asks about: the plan of the files it would change, read as a run
// reads them, and what becomes of its counts once the chosen changes are applied.

#include <exception>
#include <string>
#include <vector>

#include "core/replace/plan_sink.h"

namespace skorvane::batch {

struct ChoicePlan {
    RunEnd end = RunEnd::kDone;
    RunPlan plan;
    RunCounts counts;  // of the files read, those that would change counted as changed
    // The error that ends the run as it would end one that writes: the files before it are
    // planned, it is told once the chosen changes are written.
    std::exception_ptr error;
};

// Goes through the files as a run does, writing nothing; the first error that would end a
// run ends the plan there.
ChoicePlan PlanForChoosing(const std::string& folder, const std::vector<std::string>& names,
                           const EncodedBlocks& blocks, TMemoStrings& work, BreakMode breaks,
                           RunMonitor& monitor);

// The counts of the whole run: what was read from the plan, what was written from the
// apply; every listed file neither written nor left for a reason is unchanged.
RunCounts CountsOfChosenRun(const RunCounts& planned, const RunCounts& applied);

}  // namespace skorvane::batch
