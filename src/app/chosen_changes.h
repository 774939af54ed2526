#pragma once
// The user's choice among a preview's changes, as the plan keeps it: a file kept whole, left
// whole (its line breaks too), or kept in part, change by change.

#include <qnamespace.h>
#include <cstddef>

#include "core/replace/plan_sink.h"

namespace skorvane::app {

// Checked where every change is kept (a file whose breaks alone change: where it is kept),
// unchecked where none is, partly checked between.
Qt::CheckState FileCheck(const PlannedFile& file);
bool ChangeKept(const PlannedFile& file, std::size_t number);

// Keeps every change of the file, or leaves the file as it is.
void KeepFile(PlannedFile& file, bool keep);
// Keeps or drops one change; the list of kept changes is made only now, where first needed.
void KeepChange(PlannedFile& file, std::size_t number, bool keep);

struct ChosenCounts {
    std::size_t files = 0;    // that the apply writes
    std::size_t changes = 0;  // kept
    std::size_t planned = 0;  // the changes of every file
};
ChosenCounts Chosen(const RunPlan& plan);

}  // namespace skorvane::app
