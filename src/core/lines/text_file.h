#pragma once
// Reading and writing whole text files on POSIX, so that a user's file is never lost:
// a file is replaced by a new one renamed over it, or overwritten in place after its space
// has been reserved, and is left whole when anything fails.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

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
    std::string bytes;
    FileStamp stamp;
};

// Reads the whole file. Throws EFOpenError ("Cannot open file %s") when it cannot be opened
// or is no regular file, EReadError on a failed read, EInvalidOperation ("Text exceeds memo
// capacity") when memory cannot hold it.
LoadedBytes ReadWholeFile(const std::string& path);

// Folders in which files were renamed; synced once, at the latest when this goes away.
class FolderSyncs {
public:
    FolderSyncs() = default;
    FolderSyncs(const FolderSyncs&) = delete;
    FolderSyncs& operator=(const FolderSyncs&) = delete;
    ~FolderSyncs() { SyncAll(); }
    void Add(const std::string& folder) { folders_.insert(folder); }
    void SyncAll() noexcept;

private:
    std::set<std::string> folders_;
};

// Writes `bytes` as the whole new content of the file at `path` (following symbolic links).
// When `unchangedSince` is given and the file still carries that stamp, its content already
// is `bytes` and nothing is written. Throws EFCreateError ("Cannot create file %s") when the
// file may not be written, EWriteError ("Stream write error") when writing fails; in both
// cases the file keeps its old content.
void WriteTextFile(const std::string& path, std::string_view bytes,
                   const std::optional<FileStamp>& unchangedSince, FolderSyncs* syncs);

}  // namespace skorvane
