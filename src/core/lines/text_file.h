#pragma once
// Reading and writing whole text files on POSIX, so that a user's file is never lost:
// a file is replaced by a new one renamed over it, or overwritten in place after its space
// has been reserved, and is left whole when anything fails.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/lines/byte_buffer.h"

namespace skorvane {

// What identifies a file's present content cheaply: the same stamp means nobody wrote it.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

struct LoadedBytes {
    ByteBuffer bytes;
    FileStamp stamp;
};

// Reads the whole file. Throws EFOpenError ("Cannot open file %s") when it cannot be opened
// or is no regular file, EReadError on a failed read, EInvalidOperation ("Text exceeds memo
// capacity") when memory cannot hold it.
LoadedBytes ReadWholeFile(const std::string& path);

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

// Writes `bytes` as the whole new content of the file at `path` (following symbolic links).
// With a batch, a file replaced by a new one gets its new content when the batch is flushed.
// When `unchangedSince` is given and the file still carries that stamp, its content already
// is `bytes` and nothing is written. Throws EFCreateError ("Cannot create file %s") when the
// file may not be written, EWriteError ("Stream write error") when writing fails; in both
// cases the file keeps its old content.
void WriteTextFile(const std::string& path, std::string_view bytes,
                   const std::optional<FileStamp>& unchangedSince, SaveBatch* batch);

}  // namespace skorvane
