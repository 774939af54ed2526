#pragma once
// The replace run on a thread of its own, so that the windows keep painting and answering
// the desktop. The main window takes no input meanwhile; a run still busy after half a
// second shows its progress in a window of its own, whose button stops it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/progress.h"
#include "core/replace/replace_run.h"

class QWidget;

namespace skorvane::app {

// Returns when the run has ended; an error that ended it is thrown again here, on the
// window's thread, once the progress window has closed.
// The folder, the names and the blocks are the run's own copies, so that nothing the window
// does meanwhile can change them.
RunResult RunInBackground(QWidget* window, std::string folder, std::vector<std::string> names,
                          EncodedBlocks blocks, TMemoStrings& work, RunOptions options = {},
                          bool* windowClosing = nullptr);

// Any work over `files` files of `bytes` in all the same way: `work` runs on a thread of
// its own and tells its monitor of each file; where `bytes` gives 0, the bar goes by files.
// `windowClosing`, where given, tells whether the stop came from the window's close request
// (the window closes once the caller returns).
RunResult WorkInBackground(QWidget* window, std::size_t files,
                           const std::function<std::uint64_t()>& bytes,
                           const std::function<RunResult(RunMonitor&)>& work,
                           const ProgressWords& words = {}, bool* windowClosing = nullptr);

// After a run stopped on request: what it changed, that the rest are as they were, and how
// to take it back.
void TellStoppedRun(std::size_t changed);

}  // namespace skorvane::app
