/*
 * Goes over the listed files as a run would, writing nothing, to gather the plan an interactive
 * run asks about, then merges the plan's counts with those of the apply that writes the chosen
 * changes. PlanForChoosing gives RunOver a sink that counts every finished file, and it keeps the
 * first error thrown instead of rethrowing it, so the files planned before that error can still be
 * offered. CountsOfChosenRun takes the plan's counts first and the apply's second.
 */
#include "batch/choice_plan.h"

namespace skorvane::batch {
namespace {

// A plan that ends as a run does at a file that cannot be read, and counts the files
// before.
class PlanToFirstError : public PlanSink {
  public:
    RunCounts counts;

    // No outcome to leave an unloadable file with, so such a file is not passed over and the run
    // stops there.
    std::optional<FileOutcome::Kind> LeaveUnloadable(const ListedFile&, const Exception&) override {
        return std::nullopt;
    }
    void FileDone(const ListedFile&, const FileOutcome& outcome) override { counts.Add(outcome); }
};

}  // namespace

ChoicePlan PlanForChoosing(const std::string& folder, const std::vector<std::string>& names,
                           const EncodedBlocks& blocks, TMemoStrings& work, BreakMode breaks,
                           RunMonitor& monitor) {
    PlanToFirstError sink;
    ChoicePlan planned;
    try {
        planned.end = RunOver({folder, names}, blocks, breaks, work, sink, &monitor).end;
    } catch (const Exception&) {
        // Only an Exception is caught and stored; the plan up to it stays usable, and the error is
        // raised again later by whoever holds the ChoicePlan.
        planned.error = std::current_exception();
    }
    // The plan is taken after an error as well, so it holds the files read before the error.
    planned.plan = sink.TakePlan();
    planned.counts = sink.counts;
    // Every name counts as listed, including those after an error that were never read.
    planned.counts.listed = names.size();
    return planned;
}

RunCounts CountsOfChosenRun(const RunCounts& planned, const RunCounts& applied) {
    RunCounts counts = planned;
    // What was written comes from the apply; skipped, pageCannotHold and unreadable stay as the
    // plan found them.
    counts.changed = applied.changed;
    counts.replaced = applied.replaced;
    counts.bytesWritten = applied.bytesWritten;
    counts.changedSincePreview = applied.changedSincePreview;
    // Whatever is left over is unchanged: listed 10, changed 3, skipped 1, pageCannotHold 1,
    // unreadable 0 and changedSincePreview 1 give 4 unchanged.
    counts.unchanged = counts.listed - counts.changed - counts.skipped - counts.pageCannotHold -
                       counts.unreadable - counts.changedSincePreview;
    return counts;
}

}  // namespace skorvane::batch
