#pragma once
// Making the saves of one replace run durable together.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/lines/file_stamp.h"

namespace skorvane {

// The saves of one run, made durable together. Each new file is written in full and its
// write-back started at once; the batch then syncs them together and renames each over its
// file, in order: when it is full, when asked to, and at the latest when it goes away. So a
// run pays about one disk flush for many files instead of one per file.
class SaveBatch {
  public:
    SaveBatch() = default;
    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;
    ~SaveBatch();

    // Syncs and renames the files held, then syncs their folders. On a failure the file at
    // hand and those after it keep their old content; throws EWriteError or EFCreateError.
    void Flush();
    // Whether a new text for the file with this identity waits in the batch.
    bool Holds(const FileStamp& file) const;

    // Used by WriteTextFile.
    void Add(int fd, std::string temp, std::string target, std::string path, const FileStamp& file);
    void AddFolder(const std::string& folder) { folders_.insert(folder); }

  private:
    struct Pending {
        int fd;
        std::string temp, target, path;
        std::uint64_t device, inode;
    };
    void Discard(std::size_t from) noexcept;
    std::vector<Pending> pending_;
    std::set<std::string> folders_;
};

}  // namespace skorvane
