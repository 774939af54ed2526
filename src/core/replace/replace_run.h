#pragma once
// The replace run: every listed file loaded, scanned against the search block, and saved.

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

// Replaces, in the working text, what the search block finds with the replacement block.
// A search block of 0 or 1 lines: the first occurrence of that line inside each of the
// text's lines. Of 2 or more: blocks of whole, equal lines.
void ScanWorkingText(TMemoStrings& work, const ReplaceBlocks& blocks);

// What a run tells while it works, and how it is asked to stop.
class RunObserver {
  public:
    virtual ~RunObserver() = default;
    // The file at hand is loaded and about to be scanned.
    virtual void FileLoaded(const std::string& path) { (void)path; }
    // Asked before each file: true ends the run there, the files before it saved.
    virtual bool StopRequested() { return false; }
};

enum class RunEnd { kDone, kStopped };

// Loads, scans and saves each file in turn. The first error ends the run and leaves it;
// the files saved before keep their new text, the file at hand and those after it are
// untouched. A file holding a NUL byte is left as it is. Memory that runs out anywhere
// gives EInvalidOperation ("Text exceeds memo capacity").
RunEnd RunReplace(const std::string& folder, const std::vector<std::string>& names,
                  const TMemoStrings& search, const TMemoStrings& replacement, TMemoStrings& work,
                  RunObserver* observer = nullptr);

}  // namespace skorvane
