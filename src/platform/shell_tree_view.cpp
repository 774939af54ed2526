/*
 * A folder tree view over a FolderTree owned here, wrapped by a FolderTreeModel, reporting clicks,
 * key releases, mouse releases and label edits through callback members the window sets. A
 * right-click is tracked from press to release, so Path() and PathListed() report the clicked node
 * while the highlight stays put, and the folder menu runs at the release. Key releases, from the
 * tree or from its in-place editor, are held for one event-loop turn and dropped if a press of the
 * same key with the same time stamp follows, so onKeyUp fires once per real release.
 */
#include "platform/shell_tree_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardPaths>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>

#include "core/errors.h"
#include "platform/error_box.h"
#include "platform/item_tool_tip.h"
#include "platform/local_bytes.h"

namespace skorvane::vcl {
namespace {

using Node = FolderTree::Node;

bool IsFolder(const QString& path) {
    // The empty path is refused first, since QDir with an empty path names the current directory.
    return !path.isEmpty() && QDir(path).exists();
}

// The root is the desktop folder on disk; where there is none, the home folder; where that
// is missing too, "/". So the list always shows the folder that the tree highlights.
std::unique_ptr<FolderTree> MakeDesktopTree() {
    const QString home = QDir::homePath();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString root = IsFolder(desktop) ? desktop : IsFolder(home) ? home : QStringLiteral("/");
    std::vector<FolderTree::Place> under;
    // Home is listed by its folder name and canonical path only where it exists; "/" is listed in
    // every case, after it.
    if (IsFolder(home)) {
        under.push_back(
            {ToLocalBytes(QDir(home).dirName()), ToLocalBytes(QDir(home).canonicalPath())});
    }
    under.push_back({"/", "/"});
    return std::make_unique<FolderTree>(
        FolderTree::Place{ToLocalBytes(QStringLiteral("Рабочий стол")),
                          ToLocalBytes(QDir(root).canonicalPath())},
        std::move(under));
}

// Hands the in-place editor's key releases to the tree, as the tree's own.
class EditorDelegate : public QStyledItemDelegate {
  public:
    // Parented to the tree, so it is deleted with the tree.
    EditorDelegate(QTreeView* tree) : QStyledItemDelegate(tree), tree_(tree) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Makes the tree's eventFilter see the editor's key presses and releases, so onKeyUp keeps
        // working while a label is edited.
        editor->installEventFilter(tree_);
        return editor;
    }

  private:
    QTreeView* tree_;
};

}  // namespace

TShellTreeView::TShellTreeView(QWidget* parent, const Bounds& bounds)
    : QTreeView(parent), tree_(MakeDesktopTree()), model_(new FolderTreeModel(*tree_, this)) {
    setHeaderHidden(true);
    setIndentation(kIndent);
    setRootIsDecorated(false);
    setFocusPolicy(Qt::StrongFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts on a click on the already selected node or on the platform's edit key, never
    // on a double-click.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setItemDelegate(new EditorDelegate(this));
    setUniformRowHeights(true);
    // The selection is not highlighted while the tree lacks the focus.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Text));
    setPalette(palette);
    setModel(model_);
    // The model's label edits reach the window only through onLabelEdited; none is forwarded while
    // it is unset.
    model_->onLabelEdited = [this](const QModelIndex& index, const QString& label) {
        if (onLabelEdited) onLabelEdited(index, label);
    };
    Place(this, bounds);
    // The root is row 0; making it current goes through currentChanged, so the model learns its
    // open node from the start.
    const QModelIndex root = model_->index(0, 0);
    expand(root);
    setCurrentIndex(root);
}

TShellTreeView::~TShellTreeView() = default;

void TShellTreeView::OpenFolder(const std::string& path) {
    // Percent-encoded from the bytes, so that a name that is not UTF-8 is still this folder.
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    const QString url = QString::fromLatin1("file://" + bytes.toPercentEncoding("/"));
    if (!TheServices().openAddress(url)) throw EShellError(FormatMessage(kCannotOpenFolder, path));
}

void TShellTreeView::RenameFolder(const QModelIndex& index, const QString& label) {
    Node* node = FolderTreeModel::NodeOf(index);
    // An index that maps to no node renames nothing.
    if (!node) return;
    // Unchanged: a name that cannot be shown faithfully keeps its bytes.
    if (label == FromLocalBytes(node->caption)) return;
    // Its destructor runs when the scope ends, whether Rename returns or throws, so the model
    // redraws the label in either case.
    struct Refresh {
        FolderTreeModel& model;
        const QModelIndex& index;
        ~Refresh() { model.LabelChanged(index); }
    } refresh{*model_, index};
    tree_->Rename(*node, ToLocalBytes(label));
}

std::string TShellTreeView::Path() const {
    // During a right-click on a node, that node; otherwise, including a right-click on empty
    // space, the highlighted one.
    const QModelIndex index =
        inRightClick_ && rightClicked_.isValid() ? QModelIndex(rightClicked_) : currentIndex();
    const Node* node = FolderTreeModel::NodeOf(index);
    return node ? node->path : std::string();
}

void TShellTreeView::PathListed() {
    listed_ = inRightClick_ && rightClicked_.isValid() ? rightClicked_
                                                       : QPersistentModelIndex(currentIndex());
}

void TShellTreeView::PathRefused() {
    // Nothing moves during a right-click, when nothing was listed yet, or when the highlight is
    // already on the listed node.
    if (listed_.isValid() && !inRightClick_ && currentIndex() != listed_) setCurrentIndex(listed_);
}

void TShellTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    model_->SetOpenNode(current);
}

void TShellTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The node under the pointer stands in for the selection; the highlight stays.
        rightClicked_ = indexAt(event->position().toPoint());
        inRightClick_ = true;
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void TShellTreeView::mouseReleaseEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    const QPoint at = event->position().toPoint();
    // Only a release that follows our own right press opens the menu; over empty space it is the
    // highlighted node's menu.
    if (button == Qt::RightButton && inRightClick_) {
        const QModelIndex target =
            rightClicked_.isValid() ? QModelIndex(rightClicked_) : currentIndex();
        ShowFolderMenu(target, event->globalPosition().toPoint());
    } else {
        QTreeView::mouseReleaseEvent(event);
        // onClick fires after the base class has handled the release, so the new current node is
        // already set.
        if (button == Qt::LeftButton && onClick) onClick();
    }
    if (onMouseUp) onMouseUp(button, event->modifiers(), at.x(), at.y());
    // Cleared only after ShowFolderMenu has returned, so Path() keeps reporting the clicked node
    // while the menu and its actions run.
    inRightClick_ = false;
    rightClicked_ = QPersistentModelIndex();
}

void TShellTreeView::contextMenuEvent(QContextMenuEvent* event) {
    // A mouse right-click is handled at the release; a keyboard request such as the Menu key opens
    // the highlighted node's menu here.
    if (event->reason() == QContextMenuEvent::Mouse) return;  // handled at the release
    ShowMenuOfHighlighted(event->modifiers());
}

void TShellTreeView::keyPressEvent(QKeyEvent* event) {
    // Runs before anything else, so a press that follows a release with the same time stamp
    // cancels the pending onKeyUp.
    KeyPressed(event);
    // The Menu key comes as a context menu event; Shift+F10 is ours to handle.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        ShowMenuOfHighlighted(event->modifiers());
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TShellTreeView::ShowMenuOfHighlighted(Qt::KeyboardModifiers modifiers) {
    const QModelIndex index = currentIndex();
    // The menu opens at the centre of the highlighted row; onMouseUp then reports no button at
    // 0,0, marking a menu opened from the keyboard.
    ShowFolderMenu(index, viewport()->mapToGlobal(visualRect(index).center()));
    if (onMouseUp) onMouseUp(Qt::NoButton, modifiers, 0, 0);
}

void TShellTreeView::ShowFolderMenu(const QModelIndex& index, const QPoint& globalPos) {
    const Node* node = FolderTreeModel::NodeOf(index);
    if (!node) return;
    QMenu menu(this);
    const std::string path = node->path;
    QAction* open = menu.addAction(QStringLiteral("Открыть"));
    QAction* rename = menu.addAction(QStringLiteral("Переименовать"));
    rename->setEnabled(node->renamable);
    // A persistent index, checked before edit, since the model may change while the menu is open;
    // the path is captured by copy for the same reason.
    const QPersistentModelIndex target(index);
    connect(open, &QAction::triggered, this, [this, path] {
        if (onOpenFolder) onOpenFolder(path);
    });
    connect(rename, &QAction::triggered, this, [this, target] {
        if (target.isValid()) edit(target);
    });
    if (extendFolderMenu) extendFolderMenu(menu);
    // Through the shared services, so a test can run the menu without showing it.
    TheServices().runMenu(menu, globalPos);
}

void TShellTreeView::keyReleaseEvent(QKeyEvent* event) {
    QTreeView::keyReleaseEvent(event);
    KeyReleased(event);
}

void TShellTreeView::KeyReleased(QKeyEvent* event) {
    // Auto-repeat releases are never reported, nor any release while onKeyUp is unset.
    if (event->isAutoRepeat() || !onKeyUp) return;
    // Each release replaces the pending one; with serials 1 and 2 queued, the first timer finds
    // serial 2 pending and returns, so only the latest reports.
    const unsigned serial = ++keyUpSerial_;
    pendingKeyUp_ = PendingKeyUp{event->key(), event->modifiers(), event->timestamp(), serial};
    // A zero timeout runs after the events already queued, so a press that X sends right after the
    // release can still cancel it.
    QTimer::singleShot(0, this, [this, serial] { RunPendingKeyUp(serial); });
}

void TShellTreeView::KeyPressed(QKeyEvent* event) {
    if (pendingKeyUp_ && pendingKeyUp_->key == event->key() &&
        pendingKeyUp_->timestamp == event->timestamp()) {
        pendingKeyUp_.reset();  // the key is held: that release was a repeat
    }
}

void TShellTreeView::RunPendingKeyUp(unsigned serial) {
    if (!pendingKeyUp_ || pendingKeyUp_->serial != serial) return;
    const PendingKeyUp keyUp = *pendingKeyUp_;
    // Copied and cleared before the call, so key events raised by the handler start afresh.
    pendingKeyUp_.reset();
    if (onKeyUp) onKeyUp(keyUp.key, keyUp.modifiers);
}

bool TShellTreeView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QTreeView::viewportEvent(event);
    ShowTextIfCut(this, static_cast<QHelpEvent*>(event));
    // True keeps the base class from showing its own tooltip.
    return true;
}

bool TShellTreeView::eventFilter(QObject* watched, QEvent* event) {
    // Only events of other objects, in practice the delegate's editor, are routed here; the tree's
    // own keys come through its key handlers.
    if (event->type() == QEvent::KeyRelease && watched != this) {
        KeyReleased(static_cast<QKeyEvent*>(event));
    } else if (event->type() == QEvent::KeyPress && watched != this) {
        KeyPressed(static_cast<QKeyEvent*>(event));
    }
    // The base result is returned, so the editor still receives the event.
    return QTreeView::eventFilter(watched, event);
}

}  // namespace skorvane::vcl
