/*
 * Builds the folder tree's nodes, fills a node's children from disk only once, and renames folders
 * on disk. After a rename it keeps the stored paths of the renamed node's whole subtree current.
 * Only nodes read from disk are renamable; the root and the extra places are not.
 */
#include "core/files/folder_tree.h"

#include <fcntl.h>
#include <algorithm>

#include <cerrno>
#include <cstdio>

#include "core/disk/dir_listing.h"
#include "core/errors.h"
#include "core/files/name_order.h"
#include "core/paths.h"

namespace skorvane {
namespace {

// Renames without ever replacing what already has the new name.
bool RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef __linux__
    // RENAME_NOREPLACE makes the check and the rename one step; elsewhere the name is checked
    // before std::rename, in two steps.
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
#else
    return !IsDirectory(to) && !IsFileNotDirectory(to) &&
           std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

std::unique_ptr<FolderTree::Node> MakeNode(FolderTree::Node* parent, std::string caption,
                                           std::string path, bool renamable) {
    auto node = std::make_unique<FolderTree::Node>();
    node->caption = std::move(caption);
    node->path = std::move(path);
    node->parent = parent;
    // The row is the child's index because the node is appended right after this. hasChildren asks
    // the disk whether a subfolder exists before the node is read.
    node->row = parent ? static_cast<int>(parent->children.size()) : 0;
    node->hasChildren = HasSubfolder(node->path);
    node->renamable = renamable;
    return node;
}

}  // namespace

FolderTree::FolderTree(const Place& desktop, const std::vector<Place>& extra)
    : root_(MakeNode(nullptr, desktop.caption, desktop.path, false)) {
    for (const Place& place : extra) {
        if (place.path == desktop.path) continue;
        root_->children.push_back(MakeNode(root_.get(), place.caption, place.path, false));
    }
    // This is set after the extra places are added, so the root always shows an expand button.
    root_->hasChildren = true;
}

std::vector<std::string> FolderTree::SubfolderNames(const Node& node) const {
    if (node.read) return {};
    std::vector<std::string> names = ListSubfolders(node.path);
    SortForFolderTree(names);
    return names;
}

void FolderTree::AddChildren(Node& node, std::vector<std::string> names) {
    if (node.read) return;
    node.read = true;
    for (std::string& name : names) {
        const std::string path = JoinPath(node.path, name, Separator::kUnlessThere);
        node.children.push_back(MakeNode(&node, std::move(name), path, true));
    }
    // Once the node is read, the button follows the real number of subfolders.
    node.hasChildren = !node.children.empty();
}

void FolderTree::Rename(Node& node, const std::string& newName) {
    if (!node.renamable || !node.parent || newName == node.caption) return;
    const std::string newPath = JoinPath(node.parent->path, newName, Separator::kUnlessThere);
    // An empty name, one with a slash, "." or ".." is refused before the disk is touched, so that
    // error carries no system text.
    const bool valid = !newName.empty() && newName.find('/') == std::string::npos &&
                       newName != "." && newName != "..";
    if (!valid) throw EShellError(FormatMessage(kRenameFailed, newName));
    if (!RenameNoReplace(node.path, newPath)) {
        throw EShellError(FormatMessage(kRenameFailed, newName), errno);
    }
    node.caption = newName;
    SetPath(node, newPath);
}

void FolderTree::SetPath(Node& node, const std::string& path) {
    node.path = path;
    // Children keep their captions, so each path is rebuilt from the new parent path, down the
    // whole subtree.
    for (auto& child : node.children)
        SetPath(*child, JoinPath(path, child->caption, Separator::kUnlessThere));
}

}  // namespace skorvane
