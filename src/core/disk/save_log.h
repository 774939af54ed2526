#pragma once
// What the saves of a run tell the log that keeps each file's old text, at the moments
// where a crash must find the old text kept and every name the run gave known.

#include <string>
#include <vector>

#include "core/disk/file_stamp.h"
#include "core/disk/loaded_file.h"

namespace skorvane {

class TextSource;

class SaveLog {
  public:
    virtual ~SaveLog() = default;

    // A batch of rename saves, before any new file is named or any file moved: for each,
    // the file, its new file's identity and the hidden name the new file will have until
    // the exchange. Recorded, not yet durable: the log's file is synced with the new files
    // (`Fd`, which lies on `Device`).
    struct Rename {
        const LoadedFile* file;
        FileStamp newFile;
        std::string hidden;
    };
    virtual void RenamesComing(const std::vector<Rename>& renames) = 0;
    // Where a new file has a name from the start (no unnamed files here): that name, before
    // it is given.
    virtual void HiddenNameComing(const LoadedFile& file, const std::string& hidden) = 0;
    virtual int Fd() const = 0;
    virtual std::uint64_t Device() const = 0;
    // The folder that holds the log's file while the file's name there is not durable yet
    // (a log begun without a sync of its own): made durable with the batch's new files and
    // the log. -1 where there is none.
    virtual int FolderToMakeDurable() const { return -1; }
    // The batch's new files, the log and its folder are durable.
    virtual void MadeDurable() {}
    // The exchange is done: the old file lies at `hidden` in its folder. The log keeps it
    // (moved into the log, or copied from the loaded file's descriptor) and records what the
    // name holds now (`placed`, the new file's descriptor). False where the caller is to
    // remove the old file itself.
    virtual bool Exchanged(const LoadedFile& file, const std::string& hidden, int placed) = 0;
    // No exchange on this file system: the old text is copied before a plain rename, then
    // what the name holds recorded.
    virtual void BeforePlainRename(const LoadedFile& file) = 0;
    virtual void Renamed(const LoadedFile& file, int placed) = 0;
    // What the renames record after the exchange (the old file kept, what the name holds)
    // becomes durable when the log is closed, with the run's folders: a crash before leaves
    // each old file at its hidden name or in the log's folder, where a repair finds it.

    // An in-place save: its old text copied from the loaded file's descriptor, and its new
    // text, made durable (a repair of a save cut off tells by them whether the file is
    // still as the save left it); then, once the file is held and checked, its start
    // recorded durably; then, its new text written and synced, its end.
    virtual void InPlaceComing(const LoadedFile& file, const TextSource& text) = 0;
    virtual void InPlaceBegun(const LoadedFile& file) = 0;
    virtual void InPlaceDone(const LoadedFile& file, int written) = 0;
};

}  // namespace skorvane
