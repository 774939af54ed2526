/*
 * Builds and runs the resizable list window: a table over a PairListModel, a column of row
 * buttons, a red fault label and a bottom row of order choices and run buttons. Row actions from
 * the buttons and from the table's shortcuts all start from the current cell: AddRow, DeleteRow
 * and MoveRow change the model, then MakeCurrent puts the cursor back on the new, moved or nearest
 * row. Every model signal and the one-pass toggle lead to Changed, which refreshes the fault
 * label, hands the list to KeepPairList and calls onChange. The constructor fills the model and
 * creates every widget before ConnectEvents, ConnectKeys, SetTabOrder and ShowFault, which all use
 * them.
 */
#include "app/pair_list_window.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/pair_list_check.h"
#include "app/pair_list_files.h"
#include "app/pair_list_kept.h"
#include "app/pair_text_delegate.h"
#include "platform/error_box.h"

namespace skorvane::app {
namespace {

// The starting size, given both to TForm and to the resize after the size limits are changed.
constexpr int kWidth = 640;
constexpr int kHeight = 400;

// Every row and run button gets the same 75 by 25 size at the origin; the layout it is added to
// then places it.
vcl::TButton* NewButton(QWidget* parent, const QString& caption) {
    return new vcl::TButton(parent, {0, 0, 75, 25}, caption);
}

}  // namespace

TfrmPairList::TfrmPairList() : TForm(QStringLiteral("Список замен"), kWidth, kHeight) {
    // A list of long texts wants room: this window, unlike the others, can be resized.
    setWindowFlags(windowFlags() & ~Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setMinimumSize(520, 300);
    // With the minimum above, the window can be dragged anywhere from 520 by 300 upwards; the
    // resize then sets the starting size again.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(kWidth, kHeight);
    model_ = new PairListModel(this);
    // The list from KeptPairList fills the model before the table is made, so the table starts
    // with its rows.
    const ReplaceList kept = KeptPairList();
    model_->SetRows(kept.rows);
    CreateTable();
    auto* middle = new QHBoxLayout;
    middle->addWidget(grdPairs, 1);
    middle->addLayout(CreateRowButtons());
    lblFault = new QLabel(this);
    lblFault->setTextFormat(Qt::PlainText);
    lblFault->setWordWrap(true);
    QPalette red = lblFault->palette();
    red.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
    lblFault->setPalette(red);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(middle, 1);
    whole->addWidget(lblFault);
    whole->addLayout(CreateRunButtons());
    (kept.onePass ? optOnePass : optInOrder)->setChecked(true);
    ConnectEvents();
    ConnectKeys();
    SetTabOrder();
    // Called directly because no model signal has reached Changed yet for the kept rows.
    ShowFault();
    if (model_->rowCount() > 0) MakeCurrent(0, PairListModel::kSearchColumn);
}

void TfrmPairList::CreateTable() {
    grdPairs = new QTableView(this);
    grdPairs->setModel(model_);
    grdPairs->setAccessibleName(QStringLiteral("Пары замен"));
    // Both text columns get the multi-line editor; the option columns keep the view's default
    // delegate.
    grdPairs->setItemDelegateForColumn(PairListModel::kSearchColumn, new PairTextDelegate(this));
    grdPairs->setItemDelegateForColumn(PairListModel::kReplacementColumn,
                                       new PairTextDelegate(this));
    grdPairs->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdPairs->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed opens the editor as soon as the user types in a cell.
    grdPairs->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    grdPairs->setTabKeyNavigation(false);  // Tab goes on to the buttons, as in every dialog
    grdPairs->setWordWrap(false);
    grdPairs->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = grdPairs->horizontalHeader();
    header->setSectionResizeMode(PairListModel::kSearchColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(PairListModel::kReplacementColumn, QHeaderView::Stretch);
    // Each option column is as wide as its contents; the two text columns share the remaining
    // width.
    for (int column = PairListModel::kFirstOptionColumn; column < model_->columnCount(); ++column) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    grdPairs->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

QLayout* TfrmPairList::CreateRowButtons() {
    cmdAdd = NewButton(this, QStringLiteral("Добавить"));
    cmdDelete = NewButton(this, QStringLiteral("Удалить"));
    cmdUp = NewButton(this, QStringLiteral("Вверх"));
    cmdDown = NewButton(this, QStringLiteral("Вниз"));
    cmdImport = NewButton(this, QStringLiteral("Импорт CSV…"));
    cmdExport = NewButton(this, QStringLiteral("Экспорт CSV…"));
    cmdAdd->setToolTip(QStringLiteral("Insert"));
    cmdDelete->setToolTip(QStringLiteral("Delete"));
    cmdUp->setToolTip(QStringLiteral("Alt+Вверх"));
    cmdDown->setToolTip(QStringLiteral("Alt+Вниз"));
    auto* column = new QVBoxLayout;
    // The four row actions stand together, with a gap before the two file actions.
    for (QWidget* button : {cmdAdd, cmdDelete, cmdUp, cmdDown}) column->addWidget(button);
    column->addSpacing(16);
    column->addWidget(cmdImport);
    column->addWidget(cmdExport);
    column->addStretch(1);
    return column;
}

QLayout* TfrmPairList::CreateRunButtons() {
    optInOrder = new QRadioButton(QStringLiteral("По порядку"), this);
    optOnePass = new QRadioButton(QStringLiteral("За один проход"), this);
    optInOrder->setToolTip(
        QStringLiteral("Каждая строка заменяет в том, что оставили строки до неё"));
    optOnePass->setToolTip(
        QStringLiteral("В каждом месте текста — первая подходящая строка; заменённое\n"
                       "другими строками не ищется"));
    // The group keeps exactly one of the two order choices checked.
    auto* order = new QButtonGroup(this);
    order->addButton(optInOrder);
    order->addButton(optOnePass);
    cmdRepl = NewButton(this, QStringLiteral("Заменить"));
    cmdPreview = NewButton(this, QStringLiteral("Просмотреть изменения…"));
    cmdClose = NewButton(this, QStringLiteral("Закрыть"));
    auto* row = new QHBoxLayout;
    row->addWidget(optInOrder);
    row->addWidget(optOnePass);
    row->addStretch(1);
    row->addWidget(cmdRepl);
    row->addWidget(cmdPreview);
    row->addWidget(cmdClose);
    return row;
}

void TfrmPairList::ConnectEvents() {
    using vcl::Handler;
    connect(cmdAdd, &QPushButton::clicked, this, Handler([this] { AddRow(); }));
    connect(cmdDelete, &QPushButton::clicked, this, Handler([this] { DeleteRow(); }));
    connect(cmdUp, &QPushButton::clicked, this, Handler([this] { MoveRow(-1); }));
    connect(cmdDown, &QPushButton::clicked, this, Handler([this] { MoveRow(+1); }));
    connect(cmdImport, &QPushButton::clicked, this, Handler([this] { Import(); }));
    connect(cmdExport, &QPushButton::clicked, this, Handler([this] { Export(); }));
    // Only optOnePass is watched: checking optInOrder unchecks it, so every change of order
    // toggles it.
    connect(optOnePass, &QRadioButton::toggled, this, Handler([this] { Changed(); }));
    // The run callbacks are optional; with none set, the button does nothing.
    connect(cmdRepl, &QPushButton::clicked, this, Handler([this] {
                if (onReplace) onReplace(cmdRepl);
            }));
    connect(cmdPreview, &QPushButton::clicked, this, Handler([this] {
                if (onPreview) onPreview(cmdPreview);
            }));
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    // One handler serves every model signal, so any edit, insert, removal, move or reset reaches
    // Changed.
    const auto changed = Handler([this] { Changed(); });
    connect(model_, &QAbstractItemModel::dataChanged, this, changed);
    connect(model_, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model_, &QAbstractItemModel::rowsMoved, this, changed);
    connect(model_, &QAbstractItemModel::modelReset, this, changed);
}

// The table's own keys: they act on its rows only while no cell is being edited.
void TfrmPairList::ConnectKeys() {
    using vcl::Handler;
    const auto onTable = [this](QKeySequence keys, std::function<void()> action) {
        // WidgetShortcut fires only while grdPairs itself has focus, so while a cell editor is
        // open the keys go to the editor instead of acting on rows.
        auto* shortcut = new QShortcut(keys, grdPairs, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, Handler(std::move(action)));
    };
    onTable(QKeySequence(Qt::Key_Insert), [this] { AddRow(); });
    onTable(QKeySequence(Qt::Key_Delete), [this] { DeleteRow(); });
    onTable(QKeySequence(Qt::ALT | Qt::Key_Up), [this] { MoveRow(-1); });
    onTable(QKeySequence(Qt::ALT | Qt::Key_Down), [this] { MoveRow(+1); });
}

void TfrmPairList::SetTabOrder() {
    const QWidget* order[] = {grdPairs,  cmdAdd,     cmdDelete,  cmdUp,   cmdDown,    cmdImport,
                              cmdExport, optInOrder, optOnePass, cmdRepl, cmdPreview, cmdClose};
    // Each widget is chained to the next, so Tab runs from the table through the buttons to
    // cmdClose in this array's order.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    }
}

ReplaceList TfrmPairList::List() const {
    // The order is true for one pass when optOnePass is checked, otherwise in order.
    return {model_->Rows(), optOnePass->isChecked()};
}

int TfrmPairList::CurrentRow() const {
    const QModelIndex current = grdPairs->currentIndex();
    // -1 when there is no current cell, as in an empty table.
    return current.isValid() ? current.row() : -1;
}

void TfrmPairList::MakeCurrent(int row, int column) {
    // Out-of-range rows are ignored, which covers the -1 that DeleteRow passes once the last row
    // is gone and Import of an empty list.
    if (row < 0 || row >= model_->rowCount()) return;
    const QModelIndex index = model_->index(row, column);
    grdPairs->setCurrentIndex(index);
    grdPairs->scrollTo(index);
}

// After the current row, or at the end; its search is open for typing at once.
void TfrmPairList::AddRow() {
    const int current = CurrentRow();
    // With row 2 current the new row goes in at 3; with no current cell it goes after the last, at
    // 5 for five rows.
    const int at = current < 0 ? model_->rowCount() : current + 1;
    model_->InsertEmptyRow(at);
    MakeCurrent(at, PairListModel::kSearchColumn);
    grdPairs->setFocus();
    // Focus goes to the table first so that the opened editor of the fresh search cell takes the
    // typing.
    grdPairs->edit(grdPairs->currentIndex());
}

void TfrmPairList::DeleteRow() {
    const int row = CurrentRow();
    if (row < 0) return;
    const int column = grdPairs->currentIndex().column();
    model_->RemoveRowAt(row);
    // The cursor keeps its column and row index, which now holds the next row; deleting row 3 of 4
    // moves it to row 2, and deleting the only row passes -1.
    MakeCurrent(std::min(row, model_->rowCount() - 1), column);
}

void TfrmPairList::MoveRow(int by) {
    const int row = CurrentRow();
    const int column = grdPairs->currentIndex().column();
    // The cursor follows the row: moving row 3 by -1 makes row 2 current; when MoveRowBy refuses,
    // as for row 0 up, the cursor stays.
    if (row >= 0 && model_->MoveRowBy(row, by)) MakeCurrent(row + by, column);
}

void TfrmPairList::Import() {
    std::optional<ReplaceList> list = ImportPairList(this);
    // When ImportPairList gives no list, the rows stay as they were.
    if (!list) return;
    model_->SetRows(std::move(list->rows));
    MakeCurrent(0, PairListModel::kSearchColumn);
}

void TfrmPairList::Export() {
    ExportPairList(this, List());
}

void TfrmPairList::ShowFault() {
    // An empty table shows no fault; otherwise ListFault's text is shown, and an empty text means
    // nothing to show.
    const std::string fault = model_->rowCount() == 0 ? std::string() : ListFault(List());
    lblFault->setText(QString::fromStdString(fault));
    // Hidden when empty, so the label takes no room under the table.
    lblFault->setVisible(!fault.empty());
}

void TfrmPairList::Changed() {
    // The fault is refreshed before the owner is told, so onChange sees the label already matching
    // the list.
    ShowFault();
    KeepPairList(List());
    if (onChange) onChange();
}

void TfrmPairList::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape closes; with modifiers the key goes on to TForm.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    TForm::keyPressEvent(event);
}

void TfrmPairList::showEvent(QShowEvent* event) {
    TForm::showEvent(event);
    // Calling onChange here lets the owner react to the window opening, not only to edits.
    if (onChange) onChange();
}

void TfrmPairList::hideEvent(QHideEvent* event) {
    TForm::hideEvent(event);
    // Likewise the owner is told when the window is closed or hidden.
    if (onChange) onChange();
}

}  // namespace skorvane::app
