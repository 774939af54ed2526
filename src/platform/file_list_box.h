#pragma once
// The file list box: shows the names of a FileList as plain text, one selection at most.

#include <QAbstractListModel>
#include <QListView>
#include <QMenu>
#include <functional>

#include "core/files/file_list.h"
#include "platform/controls.h"

namespace skorvane::vcl {

class FileListModel : public QAbstractListModel {
  public:
    explicit FileListModel(const FileList& list, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void Reset();

  private:
    const FileList& list_;
};

class TFileListBox : public QListView {
  public:
    static constexpr int kItemHeight = 13;

    TFileListBox(QWidget* parent, const Bounds& bounds, const std::string& mask);
    ~TFileListBox() override;

    FileList& List() { return list_; }
    const FileList& List() const { return list_; }
    // The window's entries of the list's context menu (also Shift+F10); no menu without.
    std::function<void(QMenu&)> extendContextMenu;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A name cut at the edge shows whole in a tooltip.
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void ListChanged(bool namesChanged);
    void ViewSelectionChanged();

    FileList list_;
    FileListModel* model_;
    bool syncing_ = false;
};

}  // namespace skorvane::vcl
