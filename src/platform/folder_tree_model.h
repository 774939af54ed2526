#pragma once
// The folder tree as an item model: one root row, the desktop; a node's rows are read from
// disk when the view first expands it.

#include <QAbstractItemModel>
#include <functional>

#include "core/files/folder_tree.h"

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
    // Tells that the node's label was rewritten; the caption on disk decides what shows.
    void LabelChanged(const QModelIndex& index) { emit dataChanged(index, index); }

    // A label confirmed in the in-place editor, handed on to the view.
    std::function<void(const QModelIndex&, const QString&)> onLabelEdited;

  private:
    FolderTree::Node* NodeOrRoot(const QModelIndex& index) const;
    FolderTree& tree_;
    FolderTree::Node* openNode_ = nullptr;  // shows the open-folder icon
};

}  // namespace skorvane::vcl
