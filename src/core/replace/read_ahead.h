#pragma once
// Asking the system to read the next files of a run from disk while the current one is
// scanned and saved, so that a run over files not in memory waits for the disk less.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/disk/path_walk.h"

namespace skorvane {

class ReadAhead {
  public:
    // Asks for the files from `first` on, a few ahead of the run.
    ReadAhead(FolderRef folder, const std::vector<std::string>& names, std::size_t first);
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead();

    // The run has reached file `index`: the few after it are asked for.
    void Reached(std::size_t index);

  private:
    void Run(std::stop_token stop);

    FolderRef folder_;
    const std::vector<std::string>& names_;
    std::size_t next_;  // the read-ahead thread's
    // Guarded by `mutex_`: how far the run has come.
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::size_t reached_;
    std::jthread thread_;  // last, so that it ends first
};

}  // namespace skorvane
