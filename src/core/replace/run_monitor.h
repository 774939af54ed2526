#pragma once
// How far a piece of work over files has come, and how it is asked to stop: the same for a
// run, a preview, the apply of a preview and an undo, whatever becomes of the files.

#include <cstddef>
#include <string>

#include "core/replace/run_outcome.h"

namespace skorvane {

// Called on the work's own thread. A file's place counts the files this work goes through,
// from 0: the apply of a preview counts the planned files alone, so that "file N of M"
// holds for whatever M the work was given.
class RunMonitor {
  public:
    virtual ~RunMonitor() = default;
    virtual void FileStarted(std::size_t place, const std::string& path) {
        (void)place, (void)path;
    }
    virtual void FileDone(std::size_t place, const std::string& path, const FileOutcome& file) {
        (void)place, (void)path, (void)file;
    }
    // Asked before each file and during the scan of a file: true ends the work there. The
    // files before keep what was done to them; the file at hand is done whole or not at all.
    // Asked by the threads that scan files ahead of a run as well, at the same time.
    virtual bool StopRequested() { return false; }
};

}  // namespace skorvane
