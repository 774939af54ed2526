/*
 * Builds the main window's controls, wires their signals to handlers, and turns what the boxes or
 * the list window hold into a replace run or a preview. The search comes either from the two memo
 * boxes or, while the pair-list window is visible, from its list; ListInUse decides which, and
 * BlocksForRun, OptionsForRun and SearchChanged all follow it. A run first compiles the blocks,
 * which throws on a search that cannot be made, then gathers the options and asks about the
 * journal's room, and only then hands everything to a background run. Edits and option changes all
 * go through SearchChanged to refresh the corner mark.
 */
#include "app/main.h"

#include <QScreen>
#include <QShortcut>
#include <QWindow>
#include <algorithm>

#include "app/about.h"
#include "app/background_run.h"
#include "app/code_page_menu.h"
#include "app/line_breaks_menu.h"
#include "app/pair_list_check.h"
#include "app/preview.h"
#include "app/search_fault.h"
#include "app/search_options_menu.h"
#include "app/subfolders_menu.h"
#include "app/undo_entry.h"
#include "core/journal/journal_folder.h"
#include "core/replace/replace_run.h"
#include "core/search/joined_lines.h"
#include "platform/application.h"
#include "platform/error_box.h"
#include "platform/services.h"

namespace skorvane::app {
namespace {

// The file list and the mask box are both started from this text, so they agree before Apply is
// first pressed.
constexpr const char* kInitialMask = "*.html;*.htm;*.txt";

// Shared by the menu entry and the window-wide shortcut, so the key shown in the menu is the key
// that works.
QKeySequence PairListShortcut() {
    return QKeySequence(Qt::ALT | Qt::Key_L);
}

// Beside the main window: to its right where it fits, else to its left, kept within the
// screen; where the screen is too narrow, it lies over the main window's left part, so that
// the search box's corner and the buttons stay in sight.
void PlaceBeside(QWidget* window, const QWidget* owner) {
    constexpr int kGap = 8;
    const QScreen* screen = owner->screen();
    // Without a screen or a native window there is no frame position to set; OpenPairList calls
    // this only after show(), once the window has a handle.
    if (!screen || !window->windowHandle()) return;
    const QRect room = screen->availableGeometry();
    const QRect by = owner->frameGeometry();
    const QSize outer = window->frameGeometry().size();
    const bool fitsRight = by.right() + kGap + outer.width() <= room.right();
    // QRect::right() is left + width - 1, hence the +1 that starts the window just past the
    // owner's frame. For an owner whose right edge is 500 and a window 400 wide in a 1920-wide
    // room: 500 + 8 + 400 = 908 fits, so the window starts at 509.
    int left = fitsRight ? by.right() + 1 + kGap : by.left() - kGap - outer.width();
    // The std::max keeps the upper bound from falling below the lower one when the window is wider
    // than the room, so such a window starts at the room's left edge; for a 1920-wide room and a
    // 400-wide window the bound is 1520.
    left = std::clamp(left, room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
    const int top =
        std::clamp(by.top(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
    // The outer frame is placed, which matches the frame sizes used in the arithmetic above.
    window->windowHandle()->setFramePosition({left, top});
}

}  // namespace

// Controls are created before events are connected, because the handlers capture the control
// pointers; the tab order then runs from the file selection through the boxes to the buttons.
TfrmMain::TfrmMain()
    : TForm(QStringLiteral("Skorvane (масовая замена текста в файлах)"), 465, 443) {
    CreateFileSelection();
    CreateReplacement();
    CreateButtons();
    ConnectEvents();
    setTabOrder(trvPath, flbFiles);
    setTabOrder(flbFiles, txtMask);
    setTabOrder(txtMask, cmdAppl);
    setTabOrder(cmdAppl, memSrc);
    setTabOrder(memSrc, memRepl);
    setTabOrder(memRepl, cmdRepl);
    setTabOrder(cmdRepl, cmdClose);
    setTabOrder(cmdClose, cmdAbout);
    trvPath->setFocus();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::CreateFileSelection() {
    GroupBox1 = new vcl::TGroupBox(this, {0, 0, 465, 193}, QStringLiteral("Выбор файлов:"));
    trvPath = new vcl::TShellTreeView(GroupBox1, {6, 16, 249, 169});
    flbFiles = new vcl::TFileListBox(GroupBox1, {259, 16, 199, 97}, kInitialMask);
    txtMask = new vcl::TEdit(GroupBox1, {259, 120, 121, 21}, QString::fromLatin1(kInitialMask));
    // The file list starts with the subfolder choice remembered from the last start.
    flbFiles->List().SetSubfolders(ChosenSubfolders());
    cmdAppl = new vcl::TButton(GroupBox1, {384, 117, 75, 25}, QStringLiteral("Применить"));
    // A screen reader would name them after their frame ("Выбор файлов:"), or not at all.
    trvPath->setAccessibleName(QStringLiteral("Папки"));
    flbFiles->setAccessibleName(QStringLiteral("Файлы"));
    txtMask->setAccessibleName(QStringLiteral("Маска"));
}

void TfrmMain::CreateReplacement() {
    GroupBox2 = new vcl::TGroupBox(this, {0, 193, 465, 221}, QStringLiteral("Замена:"));
    GroupBox3 = new vcl::TGroupBox(GroupBox2, {4, 11, 457, 97}, QStringLiteral("Что искать:"));
    memSrc = new vcl::TMemo(GroupBox3, {4, 13, 449, 80});
    GroupBox4 =
        new vcl::TGroupBox(GroupBox2, {4, 120, 457, 97}, QStringLiteral("На что заменять:"));
    memRepl = new vcl::TMemo(GroupBox4, {4, 13, 449, 80});
    // Each box by its own frame's caption, not the outer frame's ("Замена:").
    memSrc->setAccessibleName(GroupBox3->title());
    lblSearchMark = new SearchMark(memSrc);
    memRepl->setAccessibleName(GroupBox4->title());
    // The working text of the replace run: held as bytes, never shown, never focused.
    memFind = new vcl::TMemo(this, {416, 152, 41, 33}, vcl::TMemo::Storage::kBytes);
    memFind->setVisible(false);
    memFind->setEnabled(false);
    memFind->setReadOnly(true);
    memFind->setFocusPolicy(Qt::NoFocus);
}

void TfrmMain::CreateButtons() {
    cmdRepl = new vcl::TButton(this, {308, 417, 75, 25}, QStringLiteral("Заменить"));
    cmdClose = new vcl::TButton(this, {388, 417, 75, 25}, QStringLiteral("Закрыть"));
    cmdAbout = new vcl::TButton(this, {2, 417, 75, 25}, QStringLiteral("О..."));
}

void TfrmMain::ConnectEvents() {
    using vcl::Handler;
    connect(cmdAppl, &QPushButton::clicked, this, Handler([this] { cmdApplClick(cmdAppl); }));
    connect(cmdRepl, &QPushButton::clicked, this, Handler([this] { cmdReplClick(cmdRepl); }));
    connect(cmdClose, &QPushButton::clicked, this, Handler([this] { cmdCloseClick(cmdClose); }));
    connect(cmdAbout, &QPushButton::clicked, this, Handler([this] { cmdAboutClick(cmdAbout); }));
    onShow = Handler([this] { FormShow(this); });
    // The mask box's menu gets only the subfolder entry, and that entry acts on the file list.
    txtMask->extendContextMenu = [this](QMenu& menu) {
        AddSubfoldersEntry(menu, flbFiles->List());
    };
    const auto textBoxMenu = [](QMenu& menu) {
        AddCodePageMenu(menu);
        AddLineBreaksMenu(menu);
    };
    // memRepl gets only the code-page and line-break menus; memSrc's menu, set in
    // ConnectSearchOptions, puts the search options and the list entry before the same two.
    memRepl->extendContextMenu = textBoxMenu;
    trvPath->onClick = Handler([this] { trvPathClick(trvPath); });
    trvPath->onKeyUp = Handler(
        [this](int key, Qt::KeyboardModifiers shift) { trvPathKeyUp(trvPath, key, shift); });
    trvPath->onMouseUp = Handler([this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                        int y) { trvPathMouseUp(trvPath, button, shift, x, y); });
    // The tree's own behaviour for a confirmed label, with its errors shown like any other.
    trvPath->onLabelEdited = Handler([this](const QModelIndex& index, const QString& label) {
        trvPath->RenameFolder(index, label);
    });
    trvPath->onOpenFolder = Handler(&vcl::TShellTreeView::OpenFolder);
    trvPath->extendFolderMenu = [this](QMenu& menu) { AddUndoEntry(menu, this); };
    // Undo also works as a shortcut on the whole window, besides its entry in the folder tree's
    // menu.
    auto* undo = new QShortcut(UndoShortcut(), this);
    connect(undo, &QShortcut::activated, this, Handler([this] { UndoLastReplace(this); }));
    // ConnectSearchOptions comes last; it ends by calling SearchChanged, which reads the boxes
    // created above.
    ConnectPreview();
    ConnectSearchOptions();
}

// The options in the search box's menu and by their shortcuts; each edit checks the search
// anew, so that a fault shows where it is typed.
void TfrmMain::ConnectSearchOptions() {
    using vcl::Handler;
    // One function object is shared by the menu entries, the shortcuts and both boxes' onChange,
    // so every path of change refreshes the mark the same way.
    const std::function<void()> changed = Handler([this] { SearchChanged(); });
    memSrc->extendContextMenu = [this, changed](QMenu& menu) {
        AddSearchOptionsEntries(menu, changed);
        AddPairListEntry(menu);
        AddCodePageMenu(menu);
        AddLineBreaksMenu(menu);
    };
    AddSearchOptionsShortcuts(this, changed);
    auto* openList = new QShortcut(PairListShortcut(), this);
    connect(openList, &QShortcut::activated, this, Handler([this] { OpenPairList(); }));
    memSrc->onChange = changed;
    memRepl->onChange = changed;
    SearchChanged();  // the options read back from the last start
}

void TfrmMain::AddPairListEntry(QMenu& menu) {
    menu.addSeparator();
    QAction* entry = menu.addAction(QStringLiteral("Список замен…"));
    entry->setShortcut(PairListShortcut());
    connect(entry, &QAction::triggered, this, vcl::Handler([this] { OpenPairList(); }));
}

void TfrmMain::OpenPairList() {
    // Only the first call creates the window, wires its callbacks and places it; later calls just
    // show and raise it, leaving it where the user moved it.
    const bool first = !frmPairList_;
    if (first) {
        frmPairList_ = std::make_unique<TfrmPairList>();
        frmPairList_->onChange = [this] { SearchChanged(); };
        frmPairList_->onReplace = [this](QWidget* from) { cmdReplClick(from); };
        frmPairList_->onPreview = [this](QWidget* from) { PreviewClick(from); };
    }
    frmPairList_->show();
    // PlaceBeside runs after show(), because it needs the native window handle and the window's
    // frame size.
    if (first) PlaceBeside(frmPairList_.get(), this);
    frmPairList_->raise();
    frmPairList_->activateWindow();
}

bool TfrmMain::ListInUse() const {
    // A list window that was opened and then hidden leaves its rows out of use, and the boxes
    // drive the run again.
    return frmPairList_ && frmPairList_->isVisible();
}

void TfrmMain::SearchChanged() {
    // While the list is in use, the mark shows the row count, the order choice and ListFault's
    // words instead of the boxes' state.
    if (ListInUse()) {
        const ReplaceList list = frmPairList_->List();
        lblSearchMark->ShowList(list.rows.size(), list.onePass,
                                QString::fromStdString(ListFault(list)));
        return;
    }
    const SearchOptions options = ChosenSearchOptions();
    const std::string fault = SearchFault(memSrc->Lines(), memRepl->Lines(), options);
    // SearchFault's text is converted from the local 8-bit encoding, whereas ListFault's text
    // above is taken as UTF-8.
    lblSearchMark->Show(options, QString::fromLocal8Bit(fault));
}

EncodedBlocks TfrmMain::BlocksForRun() {
    // Both branches encode for the chosen code page; BlocksOfList throws EInvalidOperation when a
    // row cannot be run.
    if (ListInUse()) return BlocksOfList(frmPairList_->List(), ChosenCodePage());
    return EncodedBlocks::For(
        ReplaceBlocks::Of(memSrc->Lines(), memRepl->Lines(), ChosenSearchOptions()),
        ChosenCodePage());
}

// "Просмотреть изменения…": in the Replace button's context menu and the file list's, and
// Shift+Enter on either, as the entry shows (on the button it would otherwise be taken as
// Enter: a run).
void TfrmMain::ConnectPreview() {
    using vcl::Handler;
    const auto addEntry = [this](QMenu& menu) {
        QAction* entry = menu.addAction(QStringLiteral("Просмотреть изменения…"));
        entry->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return));
        connect(entry, &QAction::triggered, this, Handler([this] { PreviewClick(this); }));
    };
    // The button's menu is built anew on each request, with the point of the press mapped to
    // global coordinates.
    const auto openMenu = [this, addEntry](QPoint at) {
        QMenu menu(this);
        addEntry(menu);
        vcl::TheServices().runMenu(menu, cmdRepl->mapToGlobal(at));
    };
    cmdRepl->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cmdRepl, &QWidget::customContextMenuRequested, this, openMenu);
    flbFiles->extendContextMenu = addEntry;
    // The shortcuts are widget shortcuts, so Shift with Return or with the keypad Enter previews
    // only while the button or the file list has focus.
    for (QWidget* on : {static_cast<QWidget*>(cmdRepl), static_cast<QWidget*>(flbFiles)}) {
        for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
            auto* preview = new QShortcut(QKeySequence(Qt::SHIFT | key), on, nullptr, nullptr,
                                          Qt::WidgetShortcut);
            connect(preview, &QShortcut::activated, this, Handler([this] { PreviewClick(this); }));
        }
    }
}

// Lists the folder selected in the tree and tells the tree whether it could be listed. The three
// tree handlers below all come here, so a click, a key release or a mouse release each lists the
// folder anew.
void TfrmMain::FormShow(QObject*) {
    FileList& list = flbFiles->List();
    list.ApplyFilePath(trvPath->Path());
    if (list.FolderRefused()) {
        trvPath->PathRefused();
    } else {
        trvPath->PathListed();
    }
}

void TfrmMain::trvPathClick(QObject* sender) {
    FormShow(sender);
}

void TfrmMain::trvPathKeyUp(QObject* sender, int, Qt::KeyboardModifiers) {
    FormShow(sender);
}

void TfrmMain::trvPathMouseUp(QObject* sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    FormShow(sender);
}

void TfrmMain::cmdApplClick(QObject*) {
    // The mask box's bytes become the list's mask when Apply is pressed.
    flbFiles->List().SetMask(txtMask->TextBytes());
}

void TfrmMain::cmdReplClick(QObject* sender) {
    // Everything the run reads is taken now; the window takes no input until it ends.
    const FileList& list = flbFiles->List();
    // The blocks are built before the options, so a search that cannot be compiled throws before
    // the journal question is asked.
    const EncodedBlocks blocks = BlocksForRun();
    std::optional<RunOptions> options = OptionsForRun(list);
    if (!options) return;
    // A local guard whose destructor returns focus after RunInBackground, whether that returns or
    // throws; a sender that is not a widget falls back to the Replace button.
    struct FocusBack {
        QWidget* button;
        ~FocusBack() {
            button->activateWindow();  // back from the progress window, where one was shown
            button->setFocus();
        }
    } focusBack{sender && sender->isWidgetType() ? static_cast<QWidget*>(sender) : cmdRepl};
    // Passed by address to RunInBackground, which reads it back as whether the stop came from
    // closing the window.
    bool closing = false;
    const RunResult result = RunInBackground(this, list.Directory(), list.Items(), blocks,
                                             memFind->Lines(), std::move(*options), &closing);
    // A stop asked by closing the window ends the program: it has nothing more to say.
    if (result.end == RunEnd::kStopped && !closing) TellStoppedRun(result.counts.changed);
}

namespace {

// "512 Б", "40,0 КБ", "1,5 МБ": a size as the question shows it.
QString SizeInRussian(std::uint64_t bytes) {
    // Below 1024 the size is shown in whole bytes, for example "512 Б".
    if (bytes < 1024) return QStringLiteral("%1 Б").arg(bytes);
    const QString units[] = {QStringLiteral("КБ"), QStringLiteral("МБ"), QStringLiteral("ГБ"),
                             QStringLiteral("ТБ")};
    double size = static_cast<double>(bytes) / 1024;
    int unit = 0;
    // The size is divided down to ТБ at most (unit 3); larger sizes stay in ТБ, with values of
    // 1024 or more.
    while (size >= 1024 && unit < 3) {
        size /= 1024;
        ++unit;
    }
    // One decimal, with a comma as the decimal mark: 1536 bytes gives 1.5, then "1,5 КБ"; 40960
    // bytes gives "40,0 КБ".
    return QStringLiteral("%1 %2").arg(QString::number(size, 'f', 1).replace('.', ','),
                                       units[unit]);
}

}  // namespace

std::optional<RunOptions> TfrmMain::OptionsForRun(const FileList& list) {
    RunOptions options;
    options.breaks = ChosenBreakMode();
    // The journal path for this run; it is cleared below when the user accepts a run without it.
    options.journal = JournalPathForRun();
    options.header.masks = txtMask->TextBytes();
    if (ListInUse()) {
        // The list's first row names the run for a version that knows no list.
        const ReplaceList pairs = frmPairList_->List();
        // Both callers call BlocksForRun first, and it throws on a list of no rows, so there is a
        // row here.
        const ReplaceBlocks& first = pairs.rows.front();
        options.header.search = JoinedLines(first.search);
        options.header.replacement = JoinedLines(first.replacement);
    } else {
        options.header.search = memSrc->Lines().Text();
        options.header.replacement = memRepl->Lines().Text();
    }
    // The total size of the listed files is checked against what the journal can hold; at or below
    // the limit no question is asked.
    const std::uint64_t bytes = ListedBytes(list.Directory(), list.Items());
    const std::uint64_t limit = JournalByteLimit(options.journal);
    if (bytes <= limit) return options;
    const QString question = QStringLiteral(
                                 "Файлы списка (%1) больше, чем может сохранить журнал отмены "
                                 "(%2).\nЗаменить без возможности отмены?")
                                 .arg(SizeInRussian(bytes), SizeInRussian(limit));
    // Any answer but Yes, including closing the box, cancels the run or the preview.
    if (vcl::TheServices().askBox({vcl::ApplicationTitle(), question, QMessageBox::Question,
                                   QMessageBox::Yes | QMessageBox::No}) != QMessageBox::Yes) {
        return std::nullopt;
    }
    // The journal path is emptied, and the run goes on with the rest of the options.
    options.journal.clear();
    return options;
}

// A search that cannot be made stops here, before the question of the journal's room.
void TfrmMain::PreviewClick(QObject* sender) {
    const FileList& list = flbFiles->List();
    EncodedBlocks blocks = BlocksForRun();
    std::optional<RunOptions> options = OptionsForRun(list);
    if (!options) return;
    PreviewedRun run{list.Directory(),    list.Items(), std::move(blocks),
                     std::move(*options), {},           {}};
    // No result means nothing is to be shown, so no preview window opens.
    std::optional<PreviewedRun> seen = PreviewInBackground(this, std::move(run), memFind->Lines());
    if (!seen) return;
    // The preview opens over the sender's top-level window, which is the list window when the
    // request came from there; otherwise it opens over the main window.
    const QWidget* over = sender && sender->isWidgetType() ? static_cast<QWidget*>(sender)->window()
                                                           : static_cast<QWidget*>(this);
    // A local modal window: ShowModal returns once it is closed, and the window is destroyed at
    // the end of this scope.
    TfrmPreview preview(over, std::move(*seen), memFind->Lines());
    preview.ShowModal();
}

void TfrmMain::cmdCloseClick(QObject*) {
    vcl::Application()->Terminate();
}

void TfrmMain::cmdAboutClick(QObject*) {
    // frmAbout is created at start-up together with the main window, so it exists by the time this
    // button can be pressed.
    frmAbout->ShowModal();
}

}  // namespace skorvane::app
