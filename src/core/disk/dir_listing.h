#pragma once
// What the file list and the folder tree ask of the file system. Names are bytes, kept as
// the file system gives them. A folder that cannot be read lists nothing; one that cannot
// be read for want of memory is EInvalidOperation ("Text exceeds memo capacity").

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace skorvane {

// Regular files, and links to regular files, in `folder` for whose names `wanted` holds, in
// the file system's order. Left out: hidden entries (names starting with "."), folders and
// special files (pipes, sockets, devices). The name is asked before it is copied, so that a
// large folder costs only the names it gives.
std::vector<std::string> ListFiles(const std::string& folder,
                                   const std::function<bool(std::string_view name)>& wanted);

// What a walk through a tree takes from one folder, in the file system's order: regular
// files and links to them, and the subfolders that are no links (so that no walk loops).
// Hidden entries (names starting with ".") only with `hidden`.
struct FolderEntries {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};
FolderEntries ListFolderEntries(const std::string& folder, bool hidden);

// Folders, and links to folders, in `folder`; hidden ones left out. Unsorted.
std::vector<std::string> ListSubfolders(const std::string& folder);
bool HasSubfolder(const std::string& folder);

bool IsDirectory(const std::string& path);
bool IsFileNotDirectory(const std::string& path);

// The process's current directory, as the system reports it; empty when it cannot say.
std::string CurrentDirectory();
bool MakeCurrentDirectory(const std::string& path);

}  // namespace skorvane
