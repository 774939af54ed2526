#pragma once
// The log of one run in the journal: what the run was, and for each file it changed, in
// order, its path, the identity of the old file and of what the run wrote, and how far its
// save went. Records are appended as the saves go; each is checked on reading, and a log
// is read up to its first damaged or cut-off record (a crash may cut the last one off).
//
// A log is its first line, a salt of 8 bytes, then records: the body's length, the body (a
// type byte, then its fields), and a checksum of the salt, the length and the body. The
// salt is the log's own, so that a record of another log (a file copied over, a reused
// block) never reads as one of this log. A record whose type has the high bit set may be
// skipped by a version that does not know it; any other unknown type ends the reading there.
// Logs of the first form (no salt, the checksum over the body alone) are still read.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/disk/file_stamp.h"
#include "core/search_options.h"

namespace skorvane {

// One row of a run's list of pairs: its texts, lines joined by CR LF, and its options.
struct LoggedPair {
    std::string search, replacement;
    SearchOptions options = {};
    bool operator==(const LoggedPair&) const = default;
};

struct RunHeader {
    std::int64_t time = 0;  // seconds since the epoch
    std::string folder, masks, search, replacement;
    std::string undoOf;  // the run this one took back; empty for a replace run
    // The change made by many runs that this run is part of; empty for none.
    std::string group = {};
    SearchOptions options = {};  // how the search text was read
    // A run of a list of pairs: its rows (the texts and options above are its first row's),
    // and whether they went in one pass; empty for a run of one pair.
    std::vector<LoggedPair> pairs = {};
    bool onePass = false;
};

// One changed file. Its old text lies in the run's folder under the file's number.
struct LoggedFile {
    std::uint64_t number = 0;
    std::string path;
    FileStamp old;
    FileStamp newFile;   // the new file before it took the old one's place
    std::string hidden;  // the name the new file had meanwhile, in the file's folder
    bool inPlace = false;
    bool throughLink = false;         // the path was a symbolic link the save followed
    bool oldKept = false;             // its old text is in the journal
    bool begun = false;               // an in-place write has begun
    std::optional<FileStamp> placed;  // what the run (or the repair) left at the path
    bool restored = false;            // a repair wrote the old text back
    bool newKept = false;             // an in-place save's new text is in the journal too
};

struct RunLog {
    RunHeader header;
    std::vector<LoggedFile> files;  // in the order the run met them
    bool damaged = false;           // read up to a damaged record
    int version = 2;
    std::uint64_t salt = 0;
    LoggedFile* Find(std::uint64_t number);
    void Add(const LoggedFile& file);

  private:
    std::unordered_map<std::uint64_t, std::size_t> byNumber_;  // places in `files`
};

// The bytes of each record, to be appended to the log file in order.
class RunLogWriter {
  public:
    // For a new log, with a salt of its own.
    RunLogWriter();
    // For more records of a log read before, in its form and with its salt.
    explicit RunLogWriter(const RunLog& log) : version_(log.version), salt_(log.salt) {}

    // The log's first line, its salt and its first record.
    std::string Start(const RunHeader& header) const;
    std::string Coming(const LoggedFile& file) const;
    std::string Hidden(std::uint64_t number, const std::string& path, const FileStamp& old,
                       const std::string& hidden) const;
    std::string Kept(std::uint64_t number) const;
    std::string NewKept(std::uint64_t number) const;
    std::string Begun(std::uint64_t number) const;
    std::string Placed(std::uint64_t number, const FileStamp& placed) const;
    std::string Restored(std::uint64_t number) const;
    // A record of a type this version does not know, for tests of what a later one may add.
    std::string Unknown(std::uint8_t type, const std::string& body) const;

  private:
    int version_ = 2;
    std::uint64_t salt_ = 0;
};

// Nothing where the bytes are no run log at all (another program's file, a header cut off).
// With `mostRecords`, only the log's first records are read (the run's header, say).
std::optional<RunLog> ParseRunLog(std::string_view bytes,
                                  std::size_t mostRecords = static_cast<std::size_t>(-1));

}  // namespace skorvane
