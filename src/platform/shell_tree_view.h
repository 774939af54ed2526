#pragma once
// The folder tree: one root node, the desktop, with its folders, the home folder and the
// file system's root under it. Folders only; subfolders read on first expansion.

#include <QTreeView>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/files/folder_tree.h"
#include "platform/controls.h"
#include "platform/folder_tree_model.h"

namespace skorvane::vcl {

class TShellTreeView : public QTreeView {
  public:
    static constexpr int kIndent = 19;

    TShellTreeView(QWidget* parent, const Bounds& bounds);
    ~TShellTreeView() override;

    // The full path of the selected folder: during a right-click the folder under the
    // pointer; empty when nothing is selected.
    std::string Path() const;

    // Its events; the window connects them.
    std::function<void()> onClick;
    std::function<void(int key, Qt::KeyboardModifiers)> onKeyUp;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> onMouseUp;
    // A label confirmed in the in-place editor; RenameFolder() is what it normally does.
    std::function<void(const QModelIndex&, const QString& label)> onLabelEdited;

    // Gives the node's folder the label as its new name. Throws EShellError ("Rename to %s
    // failed") when the file system refuses; a label confirmed unchanged renames nothing.
    void RenameFolder(const QModelIndex& index, const QString& label);
    // The menu's "Открыть"; OpenFolder() is what it normally does.
    std::function<void(const std::string& path)> onOpenFolder;
    // Adds the window's own entries to every folder's menu.
    std::function<void(QMenu&)> extendFolderMenu;
    // Opens the folder in the desktop's file manager. Throws EShellError ("Cannot open
    // folder %s") when the desktop reports that it could not.
    static void OpenFolder(const std::string& path);

    // What became of the path handed to the file list: listed, or refused, which puts the
    // highlight back on the folder listed before, so that what is seen chosen is what the
    // list shows.
    void PathListed();
    void PathRefused();

    FolderTree& Tree() { return *tree_; }
    FolderTreeModel& Model() { return *model_; }

    // The folder's own menu: open it in the file manager, or give it a new name.
    void ShowFolderMenu(const QModelIndex& index, const QPoint& globalPos);

  protected:
    // A name cut at the edge shows whole in a tooltip.
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    // A key release runs onKeyUp once the events queued with it are handled: X reports a
    // held key as release/press pairs with one time stamp, not always marked as repeats,
    // and the list is to follow once, when the key is really released.
    void KeyReleased(QKeyEvent* event);
    void KeyPressed(QKeyEvent* event);
    void RunPendingKeyUp(unsigned serial);
    struct PendingKeyUp {
        int key;
        Qt::KeyboardModifiers modifiers;
        quint64 timestamp;
        unsigned serial;
    };
    std::optional<PendingKeyUp> pendingKeyUp_;
    unsigned keyUpSerial_ = 0;

    void ShowMenuOfHighlighted(Qt::KeyboardModifiers modifiers);
    std::unique_ptr<FolderTree> tree_;
    FolderTreeModel* model_;
    QPersistentModelIndex rightClicked_;
    QPersistentModelIndex listed_;  // the node whose folder the list shows
    bool inRightClick_ = false;
};

}  // namespace skorvane::vcl
