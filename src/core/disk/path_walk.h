#pragma once
// Reaching folders and files through descriptors, one path component at a time: a name is
// resolved once, later steps work relative to the folder found, and a path longer than the
// system takes at once (PATH_MAX) still works.

#include <memory>
#include <string>

#include "core/disk/fd.h"

namespace skorvane {

// An open folder, shared by the files loaded from it.
using FolderRef = std::shared_ptr<const Fd>;

// Opens the folder at `path`, following symbolic links; readable where the user may read
// it, else only for lookups. An invalid Fd (errno set) when it cannot be opened.
Fd OpenFolderPath(const std::string& path);
FolderRef OpenFolderRef(const std::string& path);
// The folder at `path`, relative to the folder `at` unless it is absolute; null where it
// cannot be opened. A relative path is walked without following any link on its way.
FolderRef OpenFolderRefAt(const FolderRef& at, const std::string& path);

// A name in an open folder.
struct FolderEntry {
    FolderRef folder;
    std::string name;
};

// The folder and path split at the last "/" ("a" alone lies in "."); no folder, errno set,
// where the folder cannot be opened.
FolderEntry EntryOfPath(const std::string& path);

// Follows every symbolic link that the entry's name is, from descriptors, until it names
// something that is no link (or nothing). False, errno set, when a link cannot be followed:
// a loop, a folder on its way that is missing or closed.
bool FollowLinks(FolderEntry& entry);

}  // namespace skorvane
