#pragma once
// Making the saves of one replace run durable together, and putting each new text in its
// file's place only while that file is still the one that was loaded.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "core/lines/descriptor_closer.h"
#include "core/lines/loaded_file.h"
#include "core/lines/write_access.h"

namespace skorvane {

// A file's new content, written but not yet in its place: an unnamed file in the target's
// folder (where the file system has none, a hidden one), removed when dropped, so that a
// run that is killed leaves nothing behind.
class NewFile {
  public:
    // An invalid NewFile (errno set) when the folder can take no new file. It is made with
    // `mode` (the umask applied) and this process as its owner.
    static NewFile Create(const FolderRef& folder, const std::string& forName, mode_t mode);
    NewFile() = default;
    NewFile(NewFile&&) noexcept = default;
    NewFile& operator=(NewFile&&) noexcept;
    ~NewFile() { Discard(); }

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    // Puts the new file in the place of `file`, where that still holds the file as loaded;
    // false, with the place as it was (the new file dropped), where it does not.
    bool TakePlaceOf(const LoadedFile& file);
    void Discard() noexcept;

  private:
    bool GiveHiddenName(const std::string& forName);
    FolderRef folder_;
    Fd fd_;
    std::string hidden_;  // the name it has now; empty while it has none
};

// A new file written and the file system (device) it lies on.
struct NewFileOn {
    int fd;
    std::uint64_t device;
};

// Makes the data of every new file durable. Where the system has syncfs, one call per file
// system does it for all of them with a single journal commit, instead of one commit per
// file; it reports a write-back error of any of them, since every descriptor it is given
// was opened before the files were written. Returns the number of syncs made.
std::size_t MakeDurable(const std::vector<NewFileOn>& files);

// The saves of one run. Each new file is written in full and its write-back started at
// once; the batch then syncs them together and renames each over its file, in list order:
// when it is full and when asked to (a batch that goes away unfinished is dropped, its files
// left as they are). So a run pays one disk flush for many files instead of one per file. A full
// batch is finished on a thread of its own while the run reads and scans the next files; at most
// one does so at a time. Its size follows the descriptor limit, since every file waiting holds two
// descriptors, two batches may wait at once, and the old files' descriptors wait to be closed.
// (Handing a batch over as soon as the one before was done made more, smaller syncs, and was slower
// where every file changes.)
class SaveBatch {
  public:
    SaveBatch();
    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;
    // Drops what waits; a batch being finished in the background is waited for.
    ~SaveBatch();

    // Finishes every file handed in: syncs the new files and renames each over its file,
    // then syncs their folders. A file that is no longer the one loaded (another program
    // wrote it or put something else in its place) stays as it is: it and the files after
    // it keep their old content, and EFCreateError is thrown; EWriteError where the data
    // could not be made durable. The error of a batch finished in the background is
    // thrown here, or by the Add that hands in the next batch.
    void Flush();
    bool HasPending() const { return !pending_.empty() || background_.joinable(); }
    // Whether a new text for the file with this identity waits in the batch.
    bool Holds(const FileStamp& file) const;

    void Add(LoadedFile file, NewFile content);
    // What the run's saves have learned of the file systems they write to.
    WriteAccess& Access() { return access_; }

  private:
    struct Pending {
        LoadedFile file;
        NewFile content;
    };
    using Files = std::vector<Pending>;
    struct Identity {
        std::uint64_t device, inode;
    };
    void Finish(Files& files);
    void FinishInBackground();
    void SyncFolders() noexcept;
    void HandOff();
    void WaitForBackground();

    Files pending_;
    Files handedOff_;                     // the background thread's while it runs
    std::vector<Identity> handedOffIds_;  // read by the run's thread meanwhile
    std::thread background_;
    std::exception_ptr backgroundError_;
    std::vector<FolderRef> renamedIn_;  // folders with renames not yet synced
    std::size_t capacity_;
    WriteAccess access_;
    DescriptorCloser closer_;  // the old files, once their names have the new text
};

}  // namespace skorvane
