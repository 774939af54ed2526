/*
 * Translates between the plan's state for each file (a dropped flag, a list of kept changes and
 * the replaced count) and check states. An empty kept list means every change is kept, unless the
 * file is dropped. So the list is either empty or holds one entry per replaced change. Chosen sums
 * the files taken and the changes kept across the plan.
 */
#include "app/chosen_changes.h"

#include <algorithm>

#include "core/errors.h"

namespace skorvane::app {

Qt::CheckState FileCheck(const PlannedFile& file) {
    if (file.dropped) return Qt::Unchecked;
    if (file.KeepsAll()) return Qt::Checked;
    const std::size_t kept = file.Kept();
    if (kept == 0) return Qt::Unchecked;
    return kept == file.replaced ? Qt::Checked : Qt::PartiallyChecked;
}

bool ChangeKept(const PlannedFile& file, std::size_t number) {
    if (file.dropped) return false;
    // Positions past the end of a list that is not empty count as not kept.
    return file.kept.empty() || (number < file.kept.size() && file.kept[number]);
}

void KeepFile(PlannedFile& file, bool keep) {
    file.dropped = !keep;
    file.kept = {};  // every change again, when the file is kept again
}

void KeepChange(PlannedFile& file, std::size_t number, bool keep) {
    // A number out of range, or a change already in the wanted state, returns at once, so the list
    // is never built without need.
    if (number >= file.replaced || ChangeKept(file, number) == keep) return;
    if (file.kept.empty()) {
        // The list starts as !dropped, so choosing one change in a dropped file keeps only that
        // change. For example, with replaced=3 and the file dropped, keeping change 1 gives
        // {0,1,0} and the file is no longer dropped.
        WithinMemory([&] { file.kept.assign(file.replaced, !file.dropped); });
        file.dropped = false;
    }
    file.kept[number] = keep;
    // Every change kept again: the plan keeps no list for that.
    if (std::all_of(file.kept.begin(), file.kept.end(), [](bool k) { return k; })) file.kept = {};
}

ChosenCounts Chosen(const RunPlan& plan) {
    ChosenCounts chosen;
    for (const PlannedFile& file : plan.changes) {
        if (file.Taken()) ++chosen.files;
        chosen.changes += file.Kept();
        chosen.planned += file.replaced;
    }
    return chosen;
}

}  // namespace skorvane::app
