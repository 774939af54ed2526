#pragma once
// The log of one run in the journal: what the run was, and for each file it changed, in
// order, its path, the identity of the old file and of what the run wrote, and how far its
// save went. Records are appended as the saves go; each is checked on reading, and a log
// is read up to its first damaged or cut-off record (a crash may cut the last one off).

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/disk/file_stamp.h"

namespace skorvane {

struct RunHeader {
    std::int64_t time = 0;  // seconds since the epoch
    std::string folder, masks, search, replacement;
    std::string undoOf;  // the run this one took back; empty for a replace run
};

// One changed file. Its old text lies in the run's folder under the file's number.
struct LoggedFile {
    std::uint64_t number = 0;
    std::string path;
    FileStamp old;
    FileStamp newFile;   // the new file before it took the old one's place
    std::string hidden;  // the name the new file had meanwhile, in the file's folder
    bool inPlace = false;
    bool oldKept = false;             // its old text is in the journal
    bool begun = false;               // an in-place write has begun
    std::optional<FileStamp> placed;  // what the run (or the repair) left at the path
    bool restored = false;            // a repair wrote the old text back
};

struct RunLog {
    RunHeader header;
    std::vector<LoggedFile> files;  // in the order the run met them
    bool damaged = false;           // read up to a damaged record
    LoggedFile* Find(std::uint64_t number);
    void Add(const LoggedFile& file);

  private:
    std::unordered_map<std::uint64_t, std::size_t> byNumber_;  // places in `files`
};

// The bytes of each record, to be appended to the log file in order.
class RunLogWriter {
  public:
    static std::string Start(const RunHeader& header);
    static std::string Coming(const LoggedFile& file);
    static std::string Hidden(std::uint64_t number, const std::string& path, const FileStamp& old,
                              const std::string& hidden);
    static std::string Kept(std::uint64_t number);
    static std::string Begun(std::uint64_t number);
    static std::string Placed(std::uint64_t number, const FileStamp& placed);
    static std::string Restored(std::uint64_t number);
};

// Nothing where the bytes are no run log at all (another program's file, a header cut off).
std::optional<RunLog> ParseRunLog(std::string_view bytes);

}  // namespace skorvane
