#pragma once
// What a run made of each file and of the whole list.

#include <cstddef>
#include <cstdint>
#include <string>

namespace skorvane {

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

enum class RunEnd { kDone, kStopped };
struct RunResult {
    RunEnd end = RunEnd::kDone;
    RunCounts counts;
    std::string journalRun;  // the run's entry in the journal; empty where it left none
};

}  // namespace skorvane
