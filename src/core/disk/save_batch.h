#pragma once
// Making the saves of one replace run durable together, and putting each new text in its
// file's place only while that file is still the one that was loaded.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/disk/descriptor_closer.h"
#include "core/disk/loaded_file.h"
#include "core/disk/new_file.h"
#include "core/disk/save_log.h"
#include "core/disk/write_access.h"

namespace skorvane {

// A new file written and the file system (device) it lies on; or a folder whose new names
// are to be durable with the files, which is synced with them and counts as no file.
struct NewFileOn {
    int fd;
    std::uint64_t device;
    bool folder = false;
};

// Makes the data of every new file durable. Where the system has syncfs, one call per file
// system does it for all of them with a single journal commit, instead of one commit per
// file; it reports a write-back error of any of them, since every descriptor it is given
// was opened before the files were written. The files of a file system that holds two of
// them at most are synced one by one. Returns the number of syncs made.
std::size_t MakeDurable(const std::vector<NewFileOn>& files);

// The saves of one run. Each new file is written in full and its write-back started at
// once; the batch then syncs them together and puts each in its file's place, in list
// order: when it is full and when asked to (a batch that goes away unfinished is dropped,
// its files left as they are). So a run pays one disk flush for many files instead of one
// per file. A full batch is finished by the batch's worker thread while the run reads and
// scans the next files; one batch at a time. Its size follows the descriptor limit, since
// every file waiting holds two descriptors, two batches may wait at once, and the old
// files' descriptors wait to be closed. (Handing a batch over as soon as the one before
// was done made more, smaller syncs, and was slower where every file changes.)
class SaveBatch {
  public:
    SaveBatch();
    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;
    // Drops what waits; a batch the worker is finishing is waited for.
    ~SaveBatch();

    // Finishes every file handed in: syncs the new files and puts each in its file's place,
    // then syncs their folders. A file that is no longer the one loaded (another program
    // wrote it or put something else in its place) stays as it is: it and the files after
    // it keep their old content, and EFCreateError is thrown; EWriteError where the data
    // could not be made durable. The error of a batch finished by the worker is thrown
    // here, or by the Add that hands in the next batch.
    void Flush();
    bool HasPending() const;

    void Add(LoadedFile file, NewFile content);
    // What the run's saves have learned of the file systems they write to.
    WriteAccess& Access() { return access_; }
    // The log that keeps the old texts of the run's saves; none by default.
    void SetLog(SaveLog* log) { log_ = log; }
    SaveLog* Log() const { return log_; }

  private:
    struct Pending {
        LoadedFile file;
        NewFile content;
    };
    // The files a batch holds, and the folders whose renames may wait to be synced.
    struct Sizes {
        std::size_t files, folders;
    };
    static Sizes SizesByDescriptorLimit();
    explicit SaveBatch(const Sizes& sizes);
    using Files = std::vector<Pending>;
    void Finish(Files& files);
    void SyncFolders() noexcept;
    void HandOff();
    void WaitForWorker();
    void Work(std::stop_token stop);
    void FinishHandedOff() noexcept;

    Files pending_;  // the run's thread's
    std::size_t capacity_;
    std::size_t foldersWaiting_;  // more than these are synced when a batch is finished
    WriteAccess access_;          // the run's thread's, and the worker's while it finishes
    SaveLog* log_ = nullptr;
    DescriptorCloser closer_;           // the old files, once their names have the new text
    std::vector<FolderRef> renamedIn_;  // folders with renames not yet synced; see below

    // Guarded by `mutex_`: the batch handed to the worker, whether it is at work on one, and
    // the error it met. `renamedIn_` is the worker's while it works, the run's thread's else.
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    Files handedOff_;
    bool working_ = false;
    std::exception_ptr workerError_;
    std::jthread worker_;  // started with the first full batch; last, so it ends first
};

}  // namespace skorvane
