#pragma once
// The replace run on a thread of its own, so that the windows keep painting and answering
// the desktop. The main window takes no input meanwhile; a run still busy after half a
// second shows its progress in a window of its own, whose button stops it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/replace/replace_run.h"

class QWidget;

namespace skorvane::app {

// Returns when the run has ended; an error that ended it is thrown again here, on the
// window's thread, once the progress window has closed.
// The folder, the names and the blocks are the run's own copies, so that nothing the window
// does meanwhile can change them.
RunResult RunInBackground(QWidget* window, std::string folder, std::vector<std::string> names,
                          EncodedBlocks blocks, TMemoStrings& work, RunOptions options = {});

// Any work over `files` files of `bytes` in all the same way: `work` runs on a thread of
// its own and tells its observer of each file.
RunResult WorkInBackground(QWidget* window, std::size_t files,
                           const std::function<std::uint64_t()>& bytes,
                           const std::function<RunResult(RunObserver&)>& work);

}  // namespace skorvane::app
