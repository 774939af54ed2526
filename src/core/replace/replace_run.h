#pragma once
// The replace run: every listed file loaded, scanned against the search block, and saved;
// and the apply of a preview's plan.

#include <string>
#include <vector>

#include "core/lines/memo_strings.h"
#include "core/replace/blocks.h"
#include "core/replace/plan_sink.h"
#include "core/replace/run_loop.h"
#include "core/replace/save_sink.h"

namespace skorvane {

// Loads, scans and saves each file in turn, as RunOver goes through them. The first error
// ends the run and leaves it; the files saved before keep their new text, the file at hand
// and those after it are untouched. A file holding a NUL byte is left as it is. With a
// journal, each changed file's old text is kept there before its new text takes its place,
// and a journal that cannot be written ends the run before its first save.
RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const EncodedBlocks& blocks, TMemoStrings& work, RunMonitor* monitor = nullptr,
                     const RunOptions& options = {});
RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const ReplaceBlocks& blocks, TMemoStrings& work,
                     RunMonitor* monitor = nullptr);
RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const TMemoStrings& search, const TMemoStrings& replacement,
                     TMemoStrings& work, RunMonitor* monitor = nullptr);

struct AppliedPlan {
    RunResult result;
    std::vector<LeftUnapplied> left;  // in list order
};

// Saves the files of the plan, made by a preview of the same names and texts, exactly as the
// preview saw them: each only while it is still as the preview read it (else it is left,
// counted and told as kChangedSincePreview, or kGoneSincePreview where it cannot be opened
// now, and the others are applied); otherwise as a run saves. Of each file, the changes the
// plan keeps alone are made, each found as the preview found it in the text as read; a file
// with none kept is left untouched. The monitor hears the planned files alone.
AppliedPlan ApplyPlan(const std::string& folder, const std::vector<std::string>& names,
                      const RunPlan& plan, const EncodedBlocks& blocks, TMemoStrings& work,
                      RunMonitor* monitor = nullptr, const RunOptions& options = {});

}  // namespace skorvane
