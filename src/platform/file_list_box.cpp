/*
 * Shows a FileList's names in a list view through a flat model that reads the list live, painted
 * by a delegate as plain text in rows of a fixed height. The selection runs both ways: the list's
 * change callback moves the view's current item, and the view's selection signal writes the chosen
 * row back to the list, with syncing_ stopping each side from echoing the other. A context menu
 * opens only when extendContextMenu is set, by mouse or by Shift+F10. A name cut at the edge shows
 * whole in a tooltip.
 */
#include "platform/file_list_box.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include "platform/item_tool_tip.h"
#include "platform/services.h"

#include "platform/local_bytes.h"
#include "platform/look.h"

namespace skorvane::vcl {
namespace {

// Plain text, 2 pixels from the left edge, rows of a fixed height.
class PlainNameDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Every row gets the same height, kItemHeight (13 pixels), and whatever width the view
        // offers; with uniform item sizes set on the view, one row's size stands for all.
        return {option.rect.width(), TFileListBox::kItemHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        if (selected) painter->fillRect(option.rect, palette.brush(QPalette::Highlight));
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        // The text starts 2 pixels in and is centred vertically; it is not elided, so a long name
        // runs past the row and is cut there.
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        if (option.state & QStyle::State_HasFocus) {  // the current item, selected or not
            QStyleOptionFocusRect focus;
            // Copies only the base QStyleOption part (state, rect, palette); the background colour
            // tells the style what the frame is drawn on, the highlight for a selected row.
            focus.QStyleOption::operator=(option);
            focus.backgroundColor = palette.color(selected ? QPalette::Highlight : QPalette::Base);
            QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter);
        }
    }
};

}  // namespace

FileListModel::FileListModel(const FileList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list) {}

int FileListModel::rowCount(const QModelIndex& parent) const {
    // Flat: only the invisible root has rows, one per name; any valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(list_.Items().size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // The row indexes Items() directly; rows come from rowCount, so they stay below its size as
    // long as the view is reset whenever the names change.
    return FromLocalBytes(list_.Items()[static_cast<std::size_t>(index.row())]);
}

void FileListModel::Reset() {
    // Nothing is copied between begin and end: the model reads list_ live, so a reset only makes
    // the view ask for all rows again.
    beginResetModel();
    endResetModel();
}

// list_ is declared before model_, so it is built first and the model's reference to it is valid
// from the start.
TFileListBox::TFileListBox(QWidget* parent, const Bounds& bounds, const std::string& mask)
    : QListView(parent), list_(mask), model_(new FileListModel(list_, this)) {
    setModel(model_);
    setItemDelegate(new PlainNameDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    // Names wider than the list are cut at its edge; no horizontal scrolling.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Place(this, bounds);
    list_.SetBusyCursor(&Hourglass());
    list_.SetOnChange([this](bool namesChanged) { ListChanged(namesChanged); });
    // Connected after setModel, which gives the view the selection model whose signal is wanted
    // here.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ViewSelectionChanged(); });
}

TFileListBox::~TFileListBox() {
    // Clears the callback so that list_, destroyed after this body runs, does not call back into
    // the box being torn down.
    list_.SetOnChange({});
}

void TFileListBox::contextMenuEvent(QContextMenuEvent* event) {
    if (!extendContextMenu) return;
    QMenu menu(this);
    extendContextMenu(menu);
    TheServices().runMenu(menu, event->globalPos());
}

void TFileListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The menu opens at the centre of the current item's rectangle; with no current item that
        // rectangle is empty and the point falls at the viewport's top-left corner.
        const QPoint at = visualRect(currentIndex()).center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
        contextMenuEvent(&menu);
        return;
    }
    QListView::keyPressEvent(event);
}

void TFileListBox::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    if (!list_.IsCreated()) list_.Created();  // the list is filled once it has its window
}

void TFileListBox::ListChanged(bool namesChanged) {
    // Setting the current index below selects the row and fires selectionChanged; the flag makes
    // ViewSelectionChanged return at once instead of writing the same index back, and it guards
    // the other direction the same way.
    if (syncing_) return;
    syncing_ = true;
    // The model is reset first, so that the index read next addresses the new rows.
    if (namesChanged) model_->Reset();
    const int index = list_.ItemIndex();
    if (index >= 0) {
        setCurrentIndex(model_->index(index));
    } else {
        // Nothing selected; the focus rectangle stands on the first name.
        selectionModel()->clear();
        // NoUpdate moves the current item without selecting it; in an empty list row 0 is invalid
        // and no item is current.
        selectionModel()->setCurrentIndex(model_->index(0), QItemSelectionModel::NoUpdate);
    }
    syncing_ = false;
}

void TFileListBox::ViewSelectionChanged() {
    if (syncing_) return;
    syncing_ = true;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // Single selection leaves at most one index, so the first one is the chosen row; none selected
    // gives -1.
    list_.SetItemIndex(selected.isEmpty() ? -1 : selected.front().row());
    syncing_ = false;
}

bool TFileListBox::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QListView::viewportEvent(event);
    ShowTextIfCut(this, static_cast<QHelpEvent*>(event));
    // Reported as handled even when no tooltip shows, so the view's own item tooltip never
    // appears.
    return true;
}

}  // namespace skorvane::vcl
