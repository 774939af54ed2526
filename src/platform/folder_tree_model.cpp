/*
 * Presents a FolderTree to Qt's views: every index carries its node's pointer, the top level holds
 * the tree's root as its single row, and a node's children are read from disk by fetchMore the
 * first time the view asks for them. Row numbers come from each node's stored row, so IndexOf and
 * index must agree on it. Edits are not applied here but passed to onLabelEdited. SetOpenNode
 * moves the open-folder icon and repaints only the two icons concerned.
 */
#include "platform/folder_tree_model.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyle>

#include "platform/error_box.h"
#include "platform/local_bytes.h"
#include "platform/look.h"

namespace skorvane::vcl {
namespace {

using Node = FolderTree::Node;

}  // namespace

FolderTreeModel::FolderTreeModel(FolderTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree) {}

Node* FolderTreeModel::NodeOf(const QModelIndex& index) {
    // No check: the index must have been made by this model, whose internal pointers are always
    // nodes.
    return static_cast<Node*>(index.internalPointer());
}

Node* FolderTreeModel::NodeOrRoot(const QModelIndex& index) const {
    // An invalid index is the invisible top level, which has no node.
    return index.isValid() ? NodeOf(index) : nullptr;
}

QModelIndex FolderTreeModel::IndexOf(Node* node) const {
    // node->row must be the node's place among its parent's children, and 0 for the root, for
    // views to find the index again.
    return node ? createIndex(node->row, 0, node) : QModelIndex();
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    // The top level has exactly one row, the tree's root.
    if (!parent.isValid()) return row == 0 ? IndexOf(&tree_.Root()) : QModelIndex();
    Node* node = NodeOf(parent);
    if (row >= static_cast<int>(node->children.size())) return {};
    return IndexOf(node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    Node* node = NodeOrRoot(child);
    // A null parent pointer maps to the invalid top-level index.
    return node ? IndexOf(node->parent) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return 1;
    return static_cast<int>(NodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return true;
    const Node* node = NodeOf(parent);
    // Before it is read, a node answers with its hasChildren guess, so the view can draw an expand
    // button; once read, its real children decide.
    return node->read ? !node->children.empty() : node->hasChildren;
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const {
    // The top level never fetches; a node keeps offering to fetch until it is read.
    return parent.isValid() && !NodeOf(parent)->read;
}

void FolderTreeModel::fetchMore(const QModelIndex& parent) {
    Node* node = NodeOf(parent);
    if (node->read) return;
    BusyScope busy(&Hourglass());  // while the subfolders are read
    busy.Show();
    // The names are read before any rows are announced, so the view sees no half-inserted rows
    // while the disk is read.
    std::vector<std::string> names = tree_.SubfolderNames(*node);
    const int first = static_cast<int>(node->children.size());
    const int count = static_cast<int>(names.size());
    // Rows are announced only when there are names: with a count of 0 the range first to first-1
    // would be invalid. A node with no children and 5 names gets rows 0 to 4.
    if (count > 0) beginInsertRows(parent, first, first + count - 1);
    tree_.AddChildren(*node, std::move(names));
    if (count > 0) endInsertRows();
    emit dataChanged(parent, parent);  // the expand button may be gone
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    const Node* node = NodeOrRoot(index);
    if (!node) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // Edit returns the same caption, so the in-place editor opens with the current text.
            return FromLocalBytes(node->caption);
        case Qt::DecorationRole:
            return QApplication::style()->standardIcon(
                node == openNode_ ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
        default:
            return {};
    }
}

bool FolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    Node* node = NodeOrRoot(index);
    if (!node || role != Qt::EditRole) return false;
    // The caption is not changed here: true is returned whether or not a handler is set, the
    // handler decides what happens, and LabelChanged repaints afterwards.
    if (onLabelEdited) onLabelEdited(index, value.toString());
    return true;
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
    const Node* node = NodeOrRoot(index);
    if (!node) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only renamable nodes open the in-place editor.
    if (node->renamable) flags |= Qt::ItemIsEditable;
    return flags;
}

void FolderTreeModel::SetOpenNode(const QModelIndex& index) {
    // The old index is taken before openNode_ moves, so both the former and the new row repaint
    // their icon.
    const QModelIndex old = IndexOf(openNode_);
    openNode_ = NodeOrRoot(index);
    if (old.isValid()) emit dataChanged(old, old, {Qt::DecorationRole});
    if (index.isValid()) emit dataChanged(index, index, {Qt::DecorationRole});
}

}  // namespace skorvane::vcl
