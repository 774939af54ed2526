#pragma once
// Whether this process may write a loaded file, as access(W_OK) would answer, mostly
// without asking the system once per file.

#include <sys/types.h>
#include <unistd.h>

#include <vector>

#include "core/lines/loaded_file.h"

namespace skorvane {

class WriteAccess {
  public:
    WriteAccess() : user_(::geteuid()) {}
    // A file without any write bit counts as read-only also for root, who passes access().
    bool MayWrite(const LoadedFile& file);

  private:
    struct Mount {
        dev_t device;
        bool sure;  // a writable local file system, where the mode bits decide
    };
    bool Sure(const LoadedFile& file);
    uid_t user_;
    std::vector<Mount> mounts_;  // learned once per device during a run
};

}  // namespace skorvane
