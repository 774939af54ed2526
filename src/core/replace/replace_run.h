#pragma once
// The replace run: every listed file loaded, scanned against the search block, and saved.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/lines/memo_strings.h"

namespace skorvane {

// The path of a listed file: the folder, one "/", the name ("/" and "a" give "//a").
std::string ListedFilePath(const std::string& folder, const std::string& name);

// The lines of the search box and of the replacement box, read once for a run.
struct ReplaceBlocks {
    std::vector<std::string> search;
    std::vector<std::string> replacement;
    static ReplaceBlocks Of(const TMemoStrings& search, const TMemoStrings& replacement);
};

// The two blocks as each file is searched with: a file whose bytes are valid UTF-8 with the
// UTF-8 bytes of the texts, any other file with their bytes in the legacy code page, or not
// at all where that page cannot hold them (the file is then handled as one without a
// match). A file's bytes are never converted.
struct EncodedBlocks {
    ReplaceBlocks utf8;
    std::optional<ReplaceBlocks> legacy;
    bool sameBytes = true;  // both the same (plain ASCII texts): no file needs telling apart
    // The texts in UTF-8 and in the legacy page (iconv's name, empty for none).
    static EncodedBlocks Of(const ReplaceBlocks& utf8, const std::string& legacyPage);
    // The same bytes for every file, whatever it holds.
    static EncodedBlocks Bytes(const ReplaceBlocks& blocks) { return {blocks, blocks, true}; }
};

// Asked now and then during a scan; true gives the scan up.
using StopCheck = std::function<bool()>;

struct ScanOutcome {
    std::size_t replaced = 0;  // occurrences (one-line search) or blocks (several lines)
    bool stopped = false;      // given up midway: the text is not to be saved
};

// Replaces, in the working text, what the search block finds with the replacement block.
// A search block of 0 or 1 lines: the first occurrence of that line inside each of the
// text's lines (with `keepUtf8Sequences`, the first whose ends cut no valid UTF-8
// sequence). Of 2 or more: blocks of whole, equal lines.
ScanOutcome ScanWorkingText(TMemoStrings& work, const ReplaceBlocks& blocks,
                            const StopCheck& stop = {}, bool keepUtf8Sequences = false);

// What became of one listed file.
struct FileOutcome {
    enum class Kind { kChanged, kUnchanged, kSkipped };  // skipped: it holds a NUL byte
    Kind kind = Kind::kUnchanged;
    std::size_t replaced = 0;
    std::uint64_t bytesRead = 0;  // of a file loaded into the working text
    std::uint64_t bytesWritten = 0;
};

struct RunCounts {
    std::size_t listed = 0, changed = 0, unchanged = 0, skipped = 0, replaced = 0;
    std::uint64_t bytesRead = 0, bytesWritten = 0;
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

enum class RunEnd { kDone, kStopped };
struct RunResult {
    RunEnd end = RunEnd::kDone;
    RunCounts counts;
};

// Loads, scans and saves each file in turn. The first error ends the run and leaves it;
// the files saved before keep their new text, the file at hand and those after it are
// untouched. A file holding a NUL byte is left as it is. Memory that runs out anywhere
// gives EInvalidOperation ("Text exceeds memo capacity").
RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const EncodedBlocks& blocks, TMemoStrings& work,
                     RunObserver* observer = nullptr);
RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const ReplaceBlocks& blocks, TMemoStrings& work,
                     RunObserver* observer = nullptr);
RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const TMemoStrings& search, const TMemoStrings& replacement,
                     TMemoStrings& work, RunObserver* observer = nullptr);

}  // namespace skorvane
