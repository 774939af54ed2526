#pragma once
// One run's folder in the journal: its log, the old texts it keeps (each under the file's
// number), the new texts of its in-place saves, and the mark of a closed run. Only this
// type knows those names; every file is reached relative to the folder's descriptor.

#include <cstdint>
#include <optional>
#include <string>

#include "core/byte_buffer.h"
#include "core/disk/fd.h"
#include "core/journal/run_log.h"

namespace skorvane {

class RunFolder {
  public:
    RunFolder(Fd folder, std::string id, std::string path)
        : folder_(std::move(folder)), id_(std::move(id)), path_(std::move(path)) {}

    const std::string& Id() const { return id_; }
    // For messages.
    const std::string& Path() const { return path_; }
    int Descriptor() const { return folder_.get(); }

    // The log; nothing where it is missing, no regular file, or no run log.
    std::optional<RunLog> ReadLog() const;
    // Whether the run died before its log held its first record whole (killed as it began,
    // or cut off by a crash before the log was first synced), so before it touched a file:
    // the folder holds the log alone, unchanged for `seconds` at least (a run that has just
    // made its log may not have locked it yet).
    bool DiedBeforeItsFirstRecord(std::int64_t seconds) const;
    // Whether the run died before it made its log: the folder empty, and unchanged for
    // `seconds` at least (a run that has just made it may not have made its log yet).
    bool DiedBeforeItsLog(std::int64_t seconds) const;
    // The group the run is part of, from the log's start; empty for none, or where the log
    // cannot be read.
    std::string ReadGroup() const;
    Fd CreateLog() const;
    Fd OpenLogForAppend() const;
    // Appends records durably. Throws EFCreateError with the journal's message.
    void AppendToLog(const std::string& records) const;
    // Whether a run still at work holds the log; a run that died gave its lock up. The
    // lock is taken and held by the returned descriptor where none holds it.
    bool AtWork(Fd* lock = nullptr) const;

    // The old text of a file, checked to be as long as the old file was: EFOpenError or
    // EReadError naming it otherwise.
    ByteBuffer ReadOldText(const LoggedFile& file) const;
    ByteBuffer ReadNewText(const LoggedFile& file) const;
    std::string OldTextName(std::uint64_t number) const { return std::to_string(number); }
    std::string NewTextName(std::uint64_t number) const { return std::to_string(number) + ".new"; }
    // A new file for a text kept under `name`, replacing what had that name.
    Fd CreateText(const std::string& name) const;

    // A closed run is marked with the bytes it keeps (after its log is durable; the mark
    // itself is not synced); a mark that is not whole counts as none.
    void MarkClosed(std::uint64_t bytes) const;
    std::optional<std::uint64_t> ClosedMark() const;
    bool Closed() const { return ClosedMark().has_value(); }
    // The bytes the folder takes: as its mark says, or else counted.
    std::uint64_t Bytes() const;

  private:
    Fd folder_;
    std::string id_, path_;
};

}  // namespace skorvane
