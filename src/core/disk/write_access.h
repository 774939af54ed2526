#pragma once
// What a run's saves need to know of who may write where: whether this process may write a
// loaded file, as access(W_OK) would answer, and whether a new file may take its place.
// Learned once per file system and per folder during a run, not once per file.

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <vector>

#include "core/disk/loaded_file.h"

namespace skorvane {

class WriteAccess {
  public:
    WriteAccess();

    // A file without any write bit counts as read-only also for root, who passes access().
    // False with errno set (EACCES for a read-only file).
    bool MayWrite(const LoadedFile& file);
    // Renaming a new file over the old one keeps what the user has only where the old file
    // has no other names, its folder can take the new file, and the folder's sticky bit
    // allows it.
    bool RenameKeepsFile(const LoadedFile& file);
    // The owner and group that a file made now in the loaded file's folder gets.
    uid_t NewFileOwner() const { return user_; }
    gid_t NewFileGroup(const LoadedFile& file);
    // The mode a file made now with `mode` gets (the umask applied), or nothing where the
    // umask cannot be read without changing it.
    std::optional<mode_t> NewFileMode(mode_t mode) const;

  private:
    struct Mount {
        dev_t device;
        bool modeBitsDecide;  // a writable local file system
    };
    struct Folder {
        const void* id;  // the open folder the loaded files share
        bool writable;   // may take new files and renames
        struct stat status;
    };
    bool ModeBitsDecideFor(const LoadedFile& file);
    const Folder& FolderFacts(const LoadedFile& file);

    uid_t user_;
    gid_t group_;
    std::optional<mode_t> umask_;
    std::vector<Mount> mounts_;
    std::vector<Folder> folders_;
};

}  // namespace skorvane
