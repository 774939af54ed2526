#pragma once
// The replace run: every listed file loaded, scanned against the search block, and saved.

#include <cstdint>
#include <string>
#include <vector>

#include "core/journal/run_log.h"
#include "core/lines/kept_breaks.h"
#include "core/lines/memo_strings.h"
#include "core/replace/blocks.h"
#include "core/replace/scan.h"

namespace skorvane {

// The path of a listed file: the folder, one "/", the name ("/" and "a" give "//a"); a name
// that is a path of its own (from a list of files) is relative to the folder, or absolute.
std::string ListedFilePath(const std::string& folder, const std::string& name);

// What became of one listed file.
struct FileOutcome {
    // Left alone, not saved: a file holding a NUL byte, and a legacy file whose code page
    // cannot hold the texts (it cannot be searched).
    enum class Kind { kChanged, kUnchanged, kHoldsNul, kPageCannotHold };
    Kind kind = Kind::kUnchanged;
    std::size_t replaced = 0;
    std::uint64_t bytesRead = 0;  // of a file loaded into the working text
    std::uint64_t bytesWritten = 0;
};

struct RunCounts {
    std::size_t listed = 0, changed = 0, unchanged = 0;
    std::size_t skipped = 0;  // holding a NUL byte
    std::size_t replaced = 0;
    std::uint64_t bytesRead = 0, bytesWritten = 0;
    std::size_t pageCannotHold = 0;  // in a code page that cannot hold the texts
    void Add(const FileOutcome& file);
};

// What a run tells while it works, and how it is asked to stop. Called on the run's own
// thread.
class RunObserver {
  public:
    virtual ~RunObserver() = default;
    virtual void FileStarted(std::size_t index, const std::string& path) {
        (void)index, (void)path;
    }
    // The file at hand is loaded and about to be scanned.
    virtual void FileLoaded(const std::string& path) { (void)path; }
    virtual void FileDone(std::size_t index, const std::string& path, const FileOutcome& file) {
        (void)index, (void)path, (void)file;
    }
    // Asked before each file and during the scan of a file: true ends the run there. The
    // files before keep their new text; the file at hand is saved whole or not at all.
    virtual bool StopRequested() { return false; }
};

// How a run treats what it does not search (the files' line breaks), and the journal that
// keeps the old texts of the files it changes (none where `journal` is empty).
struct RunOptions {
    BreakMode breaks = BreakMode::kCrLf;
    std::string journal;
    RunHeader header;  // the masks and the texts; the run puts in the time and the folder
};

enum class RunEnd { kDone, kStopped };
struct RunResult {
    RunEnd end = RunEnd::kDone;
    RunCounts counts;
    std::string journalRun;  // the run's entry in the journal; empty where it left none
};

// Loads, scans and saves each file in turn. The first error ends the run and leaves it;
// the files saved before keep their new text, the file at hand and those after it are
// untouched. A file holding a NUL byte is left as it is. Memory that runs out anywhere
// gives EInvalidOperation ("Text exceeds memo capacity"). With a journal, each changed
// file's old text is kept there before its new text takes its place, and a journal that
// cannot be written ends the run before its first save.
RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const EncodedBlocks& blocks, TMemoStrings& work,
                     RunObserver* observer = nullptr, const RunOptions& options = {});
RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const ReplaceBlocks& blocks, TMemoStrings& work,
                     RunObserver* observer = nullptr);
RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const TMemoStrings& search, const TMemoStrings& replacement,
                     TMemoStrings& work, RunObserver* observer = nullptr);

}  // namespace skorvane
