#pragma once
// A line list loaded from a file and saved over it: the one place where the in-memory text
// meets the disk.

#include <optional>
#include <string>

#include "core/disk/loaded_file.h"
#include "core/disk/path_walk.h"
#include "core/disk/save_batch.h"
#include "core/lines/memo_strings.h"

namespace skorvane {

// A file loaded into a line list, and whether the list's text is the file's bytes as read
// (every break already CR LF), so that a text left as it was needs no save.
struct LoadedLines {
    LoadedFile file;
    bool bytesAsRead = false;
};

// Loads the file into the line list, its line breaks converted to CR LF. Nothing, leaving
// the list as it was, when the file holds a NUL byte (a text box cannot hold one). Throws
// EFOpenError, EReadError, EInvalidOperation.
std::optional<LoadedLines> LoadLines(TMemoStrings& lines, FolderEntry entry,
                                     const std::string& path);
std::optional<LoadedLines> LoadLinesFromFile(TMemoStrings& lines, const std::string& path);

// Writes the list's whole text, exactly as it stands, over the loaded file; the new content
// may wait in the batch until it is flushed. False where the file already holds these bytes
// and nothing was written. Throws EFCreateError, EWriteError.
bool SaveLines(const TMemoStrings& lines, LoadedLines loaded, SaveBatch& batch);
// Writes the list's whole text over whatever the path names now.
void SaveLinesToPath(const TMemoStrings& lines, const std::string& path);

}  // namespace skorvane
