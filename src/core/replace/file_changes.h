#pragma once
// The changes a run would make to one file, one by one, for the user to choose from, and
// each as it is shown: the line it stands in, the text before and after it on its lines.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/disk/file_stamp.h"
#include "core/lines/kept_breaks.h"
#include "core/lines/memo_strings.h"
#include "core/replace/blocks.h"
#include "core/search/match_choice.h"

namespace skorvane {

struct FileChanges {
    FileStamp read;    // the file as it was read
    std::string text;  // its working text then: its lines joined by CR LF
    // In order; a change's place here is its number in a plan's choice.
    std::vector<FoundChange> changes;
};

// The changes a run would make to the listed file `name` now; nothing where it would not
// change it (no match, a NUL byte, a code page that cannot hold the texts) or cannot read
// it. Throws as a run does for a search too complex for the file.
std::optional<FileChanges> ChangesOf(const std::string& folder, const std::string& name,
                                     const EncodedBlocks& blocks, BreakMode breaks,
                                     TMemoStrings& work);

// One change in its lines: `lead`, then `taken` (the bytes replaced) or `put` (what takes
// their place), then `tail` to the end of the line the change ends in. `lead` and `tail`
// are cut to a few dozen characters where the line is longer (`leadCut`, `tailCut`); the
// breaks in them, and in `taken` and `put`, are CR LF. Views into the FileChanges.
struct ChangeView {
    std::size_t line = 0;  // the line the change begins in, from 1
    std::string_view lead, taken, put, tail;
    bool leadCut = false, tailCut = false;
};

// The views of a file's changes, made as they are asked for.
class ChangeViews {
  public:
    explicit ChangeViews(const FileChanges& file, std::size_t context = 60);
    std::size_t size() const { return file_.changes.size(); }
    ChangeView operator[](std::size_t number) const;

  private:
    const FileChanges& file_;
    std::size_t context_;
    std::vector<std::size_t> lineStarts_;  // of every line of the text
};

}  // namespace skorvane
