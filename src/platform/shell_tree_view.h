#pragma once
// The folder tree: one root node, the desktop, with its folders, the home folder and the
// file system's root under it. Folders only; subfolders read on first expansion.

#include <QAbstractItemModel>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>

#include "core/files/folder_tree.h"
#include "platform/controls.h"

namespace skorvane::vcl {

class FolderTreeModel : public QAbstractItemModel {
  public:
    FolderTreeModel(FolderTree& tree, QObject* parent);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    static FolderTree::Node* NodeOf(const QModelIndex& index);
    QModelIndex IndexOf(FolderTree::Node* node) const;
    void SetOpenNode(const QModelIndex& index);

  private:
    FolderTree::Node* NodeOrRoot(const QModelIndex& index) const;
    FolderTree& tree_;
    FolderTree::Node* openNode_ = nullptr;  // shows the open-folder icon
};

class TShellTreeView : public QTreeView {
  public:
    static constexpr int kIndent = 19;

    TShellTreeView(QWidget* parent, const Bounds& bounds);
    ~TShellTreeView() override;

    // The full path of the selected folder: during a right-click the folder under the
    // pointer; empty when nothing is selected.
    std::string Path() const;

    std::function<void()> onClick;
    std::function<void(int key, Qt::KeyboardModifiers)> onKeyUp;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> onMouseUp;

    FolderTree& Tree() { return *tree_; }
    FolderTreeModel& Model() { return *model_; }

    // The folder's own menu: open it in the file manager, or give it a new name.
    void ShowFolderMenu(const QModelIndex& index, const QPoint& globalPos);
    // Replaceable, for tests: runs the menu and returns when it has closed.
    std::function<void(QMenu&, const QPoint&)> runMenu;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    void KeyReleased(QKeyEvent* event);
    std::unique_ptr<FolderTree> tree_;
    FolderTreeModel* model_;
    QPersistentModelIndex rightClicked_;
    bool inRightClick_ = false;
};

}  // namespace skorvane::vcl
