#pragma once
// The folder tree's logic: a root node for the desktop and, under it, the desktop's own
// folders, the home folder and the file system's root. A node's subfolders are read from
// disk when it is first expanded, and never watched.

#include <memory>
#include <string>
#include <vector>

namespace skorvane {

class FolderTree {
  public:
    struct Node {
        std::string caption;  // bytes, as the file system names the folder
        std::string path;     // full path, bytes
        Node* parent = nullptr;
        int row = 0;  // place among the parent's children
        std::vector<std::unique_ptr<Node>> children;
        bool read = false;        // subfolders read from disk
        bool hasChildren = true;  // shows an expand button
        bool renamable = true;
    };
    struct Place {
        std::string caption;
        std::string path;
    };

    // `desktop` is the root; `extra` places (home, "/") stand first under it.
    FolderTree(const Place& desktop, const std::vector<Place>& extra);

    Node& Root() { return *root_; }
    // Reads the node's subfolders if not yet read: hidden ones left out, in a file
    // manager's order. Afterwards a node without subfolders has no expand button.
    void Expand(Node& node) { AddChildren(node, SubfolderNames(node)); }
    // The two steps of Expand, for a view that must know the count before the rows come.
    std::vector<std::string> SubfolderNames(const Node& node) const;
    void AddChildren(Node& node, std::vector<std::string> names);
    // Gives the node's folder a new name on disk. Throws EShellError ("Rename to %s failed")
    // when the file system refuses; does nothing for a node that cannot be renamed.
    void Rename(Node& node, const std::string& newName);

  private:
    static void SetPath(Node& node, const std::string& path);
    std::unique_ptr<Node> root_;
};

}  // namespace skorvane
