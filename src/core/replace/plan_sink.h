#pragma once
// The preview that the window shows and applies: a plan of the files that would change.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/disk/file_stamp.h"
#include "core/replace/preview_sink.h"
#include "core/replace/run_loop.h"

namespace skorvane {

// What a preview found, file by file in list order: the files that would change, with
// what was read (so that an apply saves only a file still as it was), and how many
// replacements each would get. Identities and counts only: the apply scans again, and
// makes the changes kept. A file listed twice (or under two names) is planned once, where
// it is first met.
struct PlannedFile {
    std::size_t index = 0;  // in the names
    // Its changes, as ChangesOf gives them and the choice numbers them: its replacements,
    // but for a list in order, whose rows' replacements are composed into changes of the
    // text as read (cat→dog, then dog→bird: one change).
    std::size_t replaced = 0;
    FileStamp read;
    // The changes the user kept, by their numbers in the file (see ChangesOf); empty for
    // every one.
    std::vector<bool> kept = {};
    // Left as it is by the user: changes of its line breaks alone included.
    bool dropped = false;

    bool KeepsAll() const { return !dropped && kept.empty(); }
    std::size_t Kept() const;  // of `replaced`
    // Whether the apply writes it.
    bool Taken() const { return KeepsAll() || Kept() > 0; }
};
struct RunPlan {
    std::vector<PlannedFile> changes;
};

class PlanSink : public PreviewSink {
  public:
    RunPlan TakePlan() { return std::move(plan_); }

  protected:
    void WouldChange(const ScannedFile& file) override;

  private:
    RunPlan plan_;
};

struct PlannedRun {
    RunResult result;
    RunPlan plan;
};

// Goes through the listed files as a run does and writes nothing: what a run would change.
PlannedRun PlanRun(const std::string& folder, const std::vector<std::string>& names,
                   const EncodedBlocks& blocks, TMemoStrings& work,
                   BreakMode breaks = BreakMode::kCrLf, RunMonitor* monitor = nullptr);

}  // namespace skorvane
