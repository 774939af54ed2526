/*
 * Records each file a run would change as its list index, its change count and its read stamp;
 * PlanRun returns that plan with the run's result.
 */
#include "core/replace/plan_sink.h"

#include <algorithm>

namespace skorvane {

std::size_t PlannedFile::Kept() const {
    // A dropped file keeps nothing; an empty `kept` means all of its replacements stay.
    if (dropped) return 0;
    if (kept.empty()) return replaced;
    return static_cast<std::size_t>(std::count(kept.begin(), kept.end(), true));
}

void PlanSink::WouldChange(const ScannedFile& file) {
    plan_.changes.push_back({file.listed.index, file.changes, file.loaded.file.Stamp()});
}

PlannedRun PlanRun(const std::string& folder, const std::vector<std::string>& names,
                   const EncodedBlocks& blocks, TMemoStrings& work, BreakMode breaks,
                   RunMonitor* monitor) {
    PlanSink sink;
    PlannedRun planned;
    planned.result = RunOver({folder, names}, blocks, breaks, work, sink, monitor);
    planned.plan = sink.TakePlan();
    return planned;
}

}  // namespace skorvane
