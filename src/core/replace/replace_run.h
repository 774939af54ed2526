#pragma once
// The replace run: every listed file loaded, scanned against the search block, and saved.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/disk/file_stamp.h"
#include "core/journal/run_log.h"
#include "core/lines/kept_breaks.h"
#include "core/lines/memo_strings.h"
#include "core/replace/blocks.h"
#include "core/replace/scan.h"

namespace skorvane {

// The path of a listed file: the folder, one "/", the name ("/" and "a" give "//a"); a name
// that is a path of its own (from a list of files) is relative to the folder, or absolute.
std::string ListedFilePath(const std::string& folder, const std::string& name);

// The sizes of the listed regular files together, as they are now: what a run reads, and
// what the journal would have to keep at most.
std::uint64_t ListedBytes(const std::string& folder, const std::vector<std::string>& names);

// What became of one listed file.
struct FileOutcome {
    // Left alone, not saved: a file holding a NUL byte, and a legacy file whose code page
    // cannot hold the texts (it cannot be searched). In a preview, a file that cannot be
    // read; in the apply of a preview, a file no longer as the preview read it, and one that
    // can no longer be opened (removed, or its folder or rights changed).
    enum class Kind {
        kChanged,
        kUnchanged,
        kHoldsNul,
        kPageCannotHold,
        kUnreadable,
        kChangedSincePreview,
        kGoneSincePreview
    };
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
    std::size_t unreadable = 0;
    std::size_t changedSincePreview = 0;  // changed, replaced or gone since the preview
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
    // In a preview that asks for texts: a file that would change, with its bytes as read and
    // as they would be written. Before FileDone.
    virtual void WouldChange(std::size_t index, const std::string& path, std::string_view before,
                             std::string_view after) {
        (void)index, (void)path, (void)before, (void)after;
    }
    // In a preview: a file that cannot be read, with the message a run would stop with.
    virtual void Unreadable(std::size_t index, const std::string& path,
                            const std::string& message) {
        (void)index, (void)path, (void)message;
    }
    // Asked before each file and during the scan of a file: true ends the run there. The
    // files before keep their new text; the file at hand is saved whole or not at all.
    virtual bool StopRequested() { return false; }
};

// What a preview found, file by file in list order: the files that would change, with
// what was read (so that an apply saves only a file still as it was), and how many
// replacements each would get. Identities and counts only: the apply scans again. A file
// listed twice (or under two names) is planned once, where it is first met.
struct PlannedFile {
    std::size_t index = 0;  // in the names
    std::size_t replaced = 0;
    FileStamp read;
};
struct RunPlan {
    std::vector<PlannedFile> changes;
};

// How a run treats what it does not search (the files' line breaks), and the journal that
// keeps the old texts of the files it changes (none where `journal` is empty). With
// `preview`, the run writes nothing and fills the plan (with `previewTexts`, the observer
// hears each change's texts); with `expected`, one stamp a name, a file is saved only while
// it is still as that stamp says.
struct RunOptions {
    BreakMode breaks = BreakMode::kCrLf;
    std::string journal;
    RunHeader header;  // the masks and the texts; the run puts in the time and the folder
    RunPlan* preview = nullptr;
    bool previewTexts = false;
    const std::vector<FileStamp>* expected = nullptr;
};

enum class RunEnd { kDone, kStopped };
struct RunResult {
    RunEnd end = RunEnd::kDone;
    RunCounts counts;
    std::string journalRun;  // the run's entry in the journal; empty where it left none
};

// Loads, scans and saves each file in turn, each file once: a name of a file met before (a
// name listed twice, a hard or symbolic link, "./a" beside "a") is passed by, unchanged,
// as a preview passes it by. The first error ends the run and leaves it;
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

// Saves the files of the plan, made by a preview of the same names and texts, exactly as the
// preview saw them: each only while it is still as the preview read it (else it is left,
// counted and told as kChangedSincePreview, or kGoneSincePreview where it cannot be opened
// now, and the others are applied); otherwise as a run saves.
RunResult ApplyPlan(const std::string& folder, const std::vector<std::string>& names,
                    const RunPlan& plan, const EncodedBlocks& blocks, TMemoStrings& work,
                    RunObserver* observer = nullptr, RunOptions options = {});
RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const TMemoStrings& search, const TMemoStrings& replacement,
                     TMemoStrings& work, RunObserver* observer = nullptr);

}  // namespace skorvane
