#pragma once
// Making the saves of one replace run durable together, and putting each new text in its
// file's place only while that file is still the one that was loaded.

#include <cstddef>
#include <string>
#include <vector>

#include "core/lines/loaded_file.h"

namespace skorvane {

// A file's new content, written but not yet in its place: an unnamed file in the target's
// folder (where the file system has none, a hidden one), removed when dropped, so that a
// run that is killed leaves nothing behind.
class NewFile {
  public:
    // An invalid NewFile (errno set) when the folder can take no new file.
    static NewFile Create(const FolderRef& folder, const std::string& forName);
    NewFile() = default;
    NewFile(NewFile&&) noexcept = default;
    NewFile& operator=(NewFile&&) noexcept;
    ~NewFile() { Discard(); }

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    // Gives the new file the name in its folder, in place of what stands there.
    bool RenameOver(const char* name);
    void Discard() noexcept;

  private:
    FolderRef folder_;
    Fd fd_;
    std::string hidden_;  // the name it has now; empty while it has none
};

// The saves of one run. Each new file is written in full and its write-back started at
// once; the batch then syncs them together and renames each over its file, in order: when
// it is full, when asked to, and at the latest when it goes away. So a run pays about one
// disk flush for many files instead of one per file. Its size follows the descriptor
// limit, since every file waiting holds two descriptors.
class SaveBatch {
  public:
    SaveBatch();
    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;
    ~SaveBatch();

    // Syncs the new files and renames each over its file, then syncs their folders. A file
    // that is no longer the one loaded (another program wrote it or put something else in
    // its place) stays as it is: it and the files after it keep their old content, and
    // EFCreateError is thrown; EWriteError where the data could not be made durable.
    void Flush();
    bool HasPending() const { return !pending_.empty(); }
    // Whether a new text for the file with this identity waits in the batch.
    bool Holds(const FileStamp& file) const;

    void Add(LoadedFile file, NewFile content);
    void AddFolder(const FolderRef& folder);

  private:
    struct Pending {
        LoadedFile file;
        NewFile content;
    };
    void SyncFolders() noexcept;
    std::vector<Pending> pending_;
    std::vector<FolderRef> folders_;
    std::size_t capacity_;
};

}  // namespace skorvane
