/*
 * Tests FolderTree, a folder tree rooted at a desktop place, with extra places put first under the
 * root and subfolders read only on a node's first Expand. SetUp makes folders whose names test
 * numeric and case-blind ordering, plus a hidden folder, a nested folder and a plain file. The
 * tests reach nodes by their index in children, so they depend on the order Expand produces.
 */
#include "core/files/folder_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "support/raises.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::Exists;
using testing::Raises;
using testing::TempFolder;
using testing::WriteFile;

// Joins the captions of a node's children with '|', giving "" for a node with none.
std::string Captions(const FolderTree::Node& node) {
    std::string joined;
    for (const auto& child : node.children) {
        if (!joined.empty()) joined += '|';
        joined += child->caption;
    }
    return joined;
}

class FolderTreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"b", "a10", "a9", "B2", ".hidden", "a9/deep"}) {
            ::mkdir((desktop / name).c_str(), 0755);
        }
        WriteFile(desktop / "file.txt", "");
        tree = std::make_unique<FolderTree>(FolderTree::Place{"Desktop", desktop.Path()},
                                            std::vector<FolderTree::Place>{{"home", home.Path()}});
    }
    TempFolder desktop, home;
    std::unique_ptr<FolderTree> tree;
};

// After the first Expand, "home" comes first, then the visible subfolders only: a9 before a10
// because numbers compare by value, and b before B2 with case ignored. row gives the node's index
// among its parent's children.
TEST_F(FolderTreeTest, TheRootHoldsTheExtraPlacesThenItsFoldersInAFileManagersOrder) {
    FolderTree::Node& root = tree->Root();
    EXPECT_EQ(root.path, desktop.Path());
    EXPECT_EQ(Captions(root), "home") << "nothing read before the first expansion";
    tree->Expand(root);
    EXPECT_EQ(Captions(root), "home|a9|a10|b|B2");
    EXPECT_EQ(root.children[2]->path, desktop / "a10");
    EXPECT_EQ(root.children[2]->row, 2);
}

// hasChildren comes from what was found when the parent was expanded, so a9 shows a button and b
// does not. a9 is read at its own first Expand, so "later" is listed; the second Expand does not
// read again, so "too-late" never appears.
TEST_F(FolderTreeTest, SubfoldersAreReadOnceAndExpandButtonsFollowWhatWasFound) {
    FolderTree::Node& root = tree->Root();
    tree->Expand(root);
    FolderTree::Node& a9 = *root.children[1];
    FolderTree::Node& b = *root.children[3];
    EXPECT_TRUE(a9.hasChildren);
    EXPECT_FALSE(b.hasChildren);
    ::mkdir((desktop / "a9/later").c_str(), 0755);
    tree->Expand(a9);
    EXPECT_EQ(Captions(a9), "deep|later");
    ::mkdir((desktop / "a9/too-late").c_str(), 0755);  // not watched
    tree->Expand(a9);
    EXPECT_EQ(Captions(a9), "deep|later");
    tree->Expand(*a9.children[0]);
    EXPECT_FALSE(a9.children[0]->hasChildren);
}

// A rename moves the folder on disk and rewrites the stored paths of children already read.
TEST_F(FolderTreeTest, RenamingMovesTheFolderAndTheSubtreePaths) {
    tree->Expand(tree->Root());
    FolderTree::Node& a9 = *tree->Root().children[1];
    tree->Expand(a9);
    tree->Rename(a9, "renamed");
    EXPECT_EQ(a9.caption, "renamed");
    EXPECT_EQ(a9.children[0]->path, desktop / "renamed/deep");
    EXPECT_TRUE(Exists(desktop / "renamed/deep"));
    EXPECT_FALSE(Exists(desktop / "a9"));
}

// Each refused name raises EShellError reading "Rename to <name> failed". System error text
// follows only where the rename call itself failed, as with EEXIST for an existing folder or file.
// A name containing '/' and an empty name are refused without it. The label and the folder on disk
// stay unchanged.
TEST_F(FolderTreeTest, ARefusedRenameFailsAndKeepsTheLabel) {
    tree->Expand(tree->Root());
    FolderTree::Node& b = *tree->Root().children[3];
    const struct {
        const char* name;
        std::string systemText;  // after the message, where the rename itself failed
    } refused[] = {
        {"a10", std::string(": ") + std::strerror(EEXIST)},
        {"file.txt", std::string(": ") + std::strerror(EEXIST)},
        {"x/y", ""},
        {"", ""},
    };
    for (const auto& [name, systemText] : refused) {
        EXPECT_TRUE(Raises<EShellError>([&] { tree->Rename(b, name); },
                                        std::string("Rename to ") + name + " failed" + systemText));
        EXPECT_EQ(b.caption, "b");
        EXPECT_TRUE(Exists(desktop / "b"));
    }
    tree->Rename(tree->Root(), "other");  // the root cannot take a new name: nothing
    EXPECT_EQ(tree->Root().caption, "Desktop");
}

}  // namespace
}  // namespace skorvane
