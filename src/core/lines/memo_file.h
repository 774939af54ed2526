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

// Loads the file into the line list, its line breaks converted to CR LF; in BreakMode::kKeep
// the list keeps the file's own breaks too. Nothing, leaving the list as it was, when the
// file holds a NUL byte (a text box cannot hold one). Throws EFOpenError, EReadError,
// EInvalidOperation.
std::optional<LoadedLines> LoadLines(TMemoStrings& lines, FolderEntry entry,
                                     const std::string& path, BreakMode breaks = BreakMode::kCrLf,
                                     Lease lease = Lease::kTake);
std::optional<LoadedLines> LoadLinesFromFile(TMemoStrings& lines, const std::string& path);

// Writes the list's whole text over the loaded file: exactly as it stands, or where the list
// keeps the file's breaks, with each CR LF as the break it stands for and the last line
// ending as the file's did. The new content may wait in the batch until it is flushed. The
// number of bytes written, nothing where the file already holds these bytes (or, keeping
// its breaks, the same lines) and nothing was written; and the file that holds the text
// once the save is done. Throws EFCreateError, EWriteError.
struct SavedLines {
    std::optional<std::size_t> written;
    FileIdentity file;
};
SavedLines SaveLines(const TMemoStrings& lines, LoadedLines loaded, SaveBatch& batch);
// Whether SaveLines would write the file, and the bytes it would write: what a preview
// shows without writing.
bool LinesWouldChange(const TMemoStrings& lines, const LoadedLines& loaded);
ByteBuffer BytesToSave(const TMemoStrings& lines);

// Writes the list's whole text over whatever the path names now.
void SaveLinesToPath(const TMemoStrings& lines, const std::string& path);

}  // namespace skorvane
