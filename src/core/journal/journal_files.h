#pragma once
// The journal's own files and folders, reached only relative to a folder already proven
// ours, never through a link, and never anything but a regular file or a folder: what lies
// in the journal is read as outside input until the journal's folders are checked.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/byte_buffer.h"
#include "core/disk/fd.h"

namespace skorvane::journal_files {

// A regular file in `folder` (no link, no pipe, no device, so that no open can wait); an
// invalid Fd, errno set, where the name is anything else. `flags` as for open.
Fd OpenRegular(int folder, const std::string& name, int flags);
// A new file of mode 0600 in `folder`, where nothing has that name yet.
Fd CreateExclusive(int folder, const std::string& name);
// A folder in `folder`, not through a link.
Fd OpenFolder(int folder, const std::string& name);

// The whole content of a regular file: EReadError ("Stream read error") where it cannot be
// read, "Text exceeds memo capacity" where memory cannot hold it.
ByteBuffer ReadAll(int fd);
// The whole content of `from`, read from its start, appended to `to`; false, errno set,
// where it cannot.
bool CopyContent(int from, int to);

// The entries of an open folder, "." and ".." left out.
std::vector<std::string> Entries(int folder);
// Removes every entry of the folder `name` in `folder`, then the folder, without following
// links; a link or a file of that name is removed as it is. False where `stop` asked to end
// before all was removed.
bool RemoveTree(int folder, const std::string& name, const std::function<bool()>& stop = {});
// The bytes that the entries of a folder take on the disk.
std::uint64_t BytesOnDisk(int folder);

}  // namespace skorvane::journal_files
