#pragma once
// A file as a replace run loads it: where it lies (its folder's descriptor and its name
// there, every symbolic link followed once), what it was when read, and the read lease that
// tells when another program opens it for writing. The load makes one; the save takes it,
// and replaces the file only while it is still the file that was loaded.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <utility>

#include "core/byte_buffer.h"
#include "core/disk/file_stamp.h"
#include "core/disk/path_walk.h"

namespace skorvane {

FileStamp StampOf(const struct stat& st);

struct LoadedText;
enum class Lease { kTake, kNone };

class LoadedFile {
  public:
    LoadedFile() = default;
    LoadedFile(LoadedFile&& other) noexcept { *this = std::move(other); }
    LoadedFile& operator=(LoadedFile&& other) noexcept;
    ~LoadedFile() { ReleaseLeaseForClose(); }

    // The path as the caller formed it, for messages.
    const std::string& Path() const { return path_; }
    const FolderEntry& Entry() const { return entry_; }
    int FolderFd() const { return entry_.folder->get(); }
    const char* Name() const { return entry_.name.c_str(); }
    // The file's status when it was read: identity, mode, owner, links.
    const struct stat& Status() const { return status_; }
    const FileStamp& Stamp() const { return stamp_; }
    // Whether the file is marked immutable; nothing when the system could not tell.
    std::optional<bool> Immutable() const { return immutable_; }
    int ReadFd() const { return read_.get(); }
    // Whether the load had to wait for the disk (the page cache did not hold the file).
    bool WasCold() const { return cold_; }

    // Whether the name still leads to the file as it was loaded: the same inode, size and
    // times, and, where a lease was had, no program has opened it for writing since.
    bool StillAsLoaded() const;
    // The same for a name that a rename has just given the file, which set its change time:
    // all but that time is compared.
    bool StillAsLoadedAt(int folder, const char* name) const;
    // Gives the lease up: before this process opens the file for writing itself, and when
    // the file's save is done.
    void ReleaseLease() noexcept;
    // Once the file's save is done: its read descriptor, for the caller to close, which
    // gives the lease up with it. The stamp stays.
    Fd TakeDescriptor() noexcept;

  private:
    bool Matches(int folder, const char* name, bool changeTimeCounts) const;
    // Closing the read descriptor gives the lease up with it, unless a child forked since
    // shares the descriptor: then the lease is given up explicitly.
    void ReleaseLeaseForClose() noexcept;
    friend LoadedFile OpenFile(FolderEntry entry, const std::string& path, Lease lease);
    friend LoadedText LoadFile(FolderEntry entry, const std::string& path, Lease lease);
    std::string path_;
    FolderEntry entry_;
    struct stat status_ {};
    FileStamp stamp_;
    Fd read_;
    std::optional<bool> immutable_;
    bool leased_ = false;
    int leaseSlot_ = -1;  // where the lease is watched for breaks
    bool cold_ = false;
    unsigned forksAtLease_ = 0;
};

struct LoadedText {
    ByteBuffer bytes;
    LoadedFile file;
};

// Reads the whole file that the entry names, following its links. Throws EFOpenError
// ("Cannot open file %s", with `path`) when it cannot be opened, is no regular file, or
// another program has it open for writing (where a lease can tell); EReadError on a failed
// read; EInvalidOperation ("Text exceeds memo capacity") when memory cannot hold it.
// Without the lease (kNone), for a read whose file is opened again, leased, before it is
// saved: nothing then keeps another program waiting, nor counts its writes.
LoadedText LoadFile(FolderEntry entry, const std::string& path, Lease lease = Lease::kTake);
LoadedText LoadFile(const std::string& path);
// The same open, with its lease, without a read: for a file whose bytes were read before,
// to be saved as a file loaded now where its stamp says it is still what was read.
LoadedFile OpenFile(FolderEntry entry, const std::string& path, Lease lease = Lease::kTake);

// The loaded file's bytes read once more from its descriptor, as they are now.
ByteBuffer ReadAgain(const LoadedFile& file);

// Reads a whole file plainly, with no lease and no identity kept (the batch driver's texts).
ByteBuffer ReadWholeFile(const std::string& path);

}  // namespace skorvane
