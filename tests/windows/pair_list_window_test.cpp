// The list window ("Список замен"): opened from the search box's menu, its rows edited, moved
// and kept between starts, read from and written to CSV, and run over the main window's
// files in order or in one pass, by its own buttons and by the main window's while it is
// open.

#include <sys/stat.h>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <functional>

#include "app/pair_list_window.h"
#include "app/preview.h"
#include "app/progress.h"
#include "app/search_options_menu.h"
#include "app/settings.h"
#include "core/journal/journal_folder.h"
#include "core/journal/run_log.h"
#include "home_folder_fixture.h"
#include "support/temp_folder.h"

namespace skorvane::testing {
namespace {

using app::frmMain;
using app::PairListModel;

// A row as the test writes it: the lines of each text and the options on.
struct Row {
    // Each element is one line of the text; a text that ends in a break has an empty last element,
    // as {"z", ""} below shows, and an empty text is an empty vector.
    std::vector<std::string> search, replacement;
    // Value-initialised, so a Row written without options has every option off.
    SearchOptions options = {};
    // Member-wise equality lets EXPECT_EQ compare whole vectors of rows; PrintTo below is what a
    // failure prints for each one.
    bool operator==(const Row&) const = default;
};
// googletest finds this overload by argument-dependent lookup, because it sits in the same
// namespace as Row, and uses it to print a Row in failure messages.
void PrintTo(const Row& row, std::ostream* out) {
    // Prints each line quoted and followed by a space inside braces, e.g. {"one" "two" }, so the
    // line breaks of a text stay visible.
    const auto lines = [out](const std::vector<std::string>& ls) {
        *out << "{";
        for (const std::string& l : ls) *out << "\"" << l << "\" ";
        *out << "}";
    };
    lines(row.search);
    *out << " -> ";
    lines(row.replacement);
    *out << " [" << DescribeSearchOptions(row.options) << "]";
}

// The runs the undo journal holds, oldest first.
std::vector<RunHeader> JournalRuns() {
    // An absent journal gives an empty vector, which the test of faulty rows relies on to show
    // that no run began.
    std::vector<RunHeader> runs;
    // The path comes from JournalPath(); nothing here creates the journal.
    const std::optional<JournalFolder> journal = JournalFolder::Open(JournalPath(), false);
    if (!journal) return runs;
    for (const std::string& id : journal->Runs()) {
        const std::optional<RunFolder> run = journal->OpenRun(id);
        // A run that cannot be opened, or whose log cannot be read, is skipped, so the count
        // covers only the readable runs.
        if (!run) continue;
        if (const std::optional<RunLog> log = run->ReadLog()) runs.push_back(log->header);
    }
    return runs;
}

// "all" on and every other option at its default, as in the rows that replace each match on a
// line.
SearchOptions All() {
    SearchOptions o;
    o.all = true;
    return o;
}

// Each test runs against a fresh home folder. Saved list settings are removed both before and
// after, so no rows or order choice carry from one test into the next.
class PairListTest : public HomeFolderTest {
  protected:
    void SetUp() override {
        ::mkdir((home / "Desktop").c_str(), 0755);
        // Runs before SetUpWithHome, so the program starts with no saved list and with the default
        // search options.
        ForgetList();
        SetUpWithHome(home.Path());
        StandInForTheDesktop();
    }
    void TearDown() override {
        // The base teardown comes first; the settings are then cleared again so that whatever the
        // test saved is gone before the next test.
        HomeFolderTest::TearDown();
        ForgetList();
    }
    static void ForgetList() {
        QSettings settings = app::ProgramSettings();
        // The whole "pairList" group goes: the rows and the order choice both live under it, as
        // the restart test shows.
        settings.remove(QStringLiteral("pairList"));
        // sync writes the removal out, so a later start of the program does not read the old list
        // back.
        settings.sync();
        app::SetChosenSearchOptions({});
    }
    // Only the windows are torn down and set up again, not the home folder, so the settings and
    // the journal survive as they would across a real restart.
    void Restart() {
        WindowsTest::TearDown();
        WindowsTest::SetUp();
        StandInForTheDesktop();
        ShowMain();
    }
    // The questions answered yes; a file dialog not set up by the test chooses no file.
    void StandInForTheDesktop() {
        // Every question is recorded in `asked` and answered Yes, so the undo's confirmation goes
        // ahead without a click.
        vcl::TheServices().askBox = [this](const vcl::ErrorBoxContent& box) {
            asked.push_back(box.text);
            return QMessageBox::Yes;
        };
        const auto none = [this](const vcl::FileDialogContent& dialog) {
            // The folder each dialog would open at is recorded, which lets a test check what the
            // program remembers between imports.
            dialogFolders.push_back(dialog.folder);
            // An empty name stands for a cancelled dialog.
            return QString();
        };
        vcl::TheServices().openFileName = none;
        vcl::TheServices().saveFileName = none;
    }

    // From the search box's context menu, as the user opens it.
    app::TfrmPairList* OpenByMenu() {
        vcl::TheServices().runMenu = [](QMenu& menu, const QPoint&) {
            for (QAction* entry : menu.actions()) {
                if (entry->text() == QStringLiteral("Список замен…")) entry->trigger();
            }
        };
        // The position is given in viewport coordinates, together with the matching global point,
        // as a real right-click would deliver it.
        QContextMenuEvent event(QContextMenuEvent::Mouse, {5, 5},
                                frmMain->memSrc->mapToGlobal(QPoint(5, 5)));
        // Sent to the viewport, because a scroll area's viewport is what receives its mouse
        // events.
        QApplication::sendEvent(frmMain->memSrc->viewport(), &event);
        return Shown();
    }
    app::TfrmPairList* OpenByShortcut() {
        // The main window must be active for Alt+L to reach its shortcut.
        QApplication::setActiveWindow(frmMain);
        QTest::keyClick(frmMain->memSrc, Qt::Key_L, Qt::AltModifier);
        return Shown();
    }
    app::TfrmPairList* Shown() {
        // Null when the window was never made; the first test relies on this before the menu is
        // used.
        app::TfrmPairList* list = frmMain->PairListWindow();
        if (!list) return nullptr;
        // Waits until the window is on screen, so later clicks and key presses land on a mapped
        // widget.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list));
        // Activates the list, so key presses that follow go to it and not to the main window.
        QApplication::setActiveWindow(list);
        return list;
    }

    // Types into the editor open on a cell: "\n" as Shift+Enter, then Enter ends the edit.
    static void TypeInEditor(const QString& text) {
        QWidget* editor = QApplication::focusWidget();
        // ASSERT in a void helper only returns from the helper, so the calling test goes on after
        // a failure here.
        ASSERT_NE(dynamic_cast<QPlainTextEdit*>(editor), nullptr) << "no editor open";
        for (const QChar c : text) {
            if (c == QLatin1Char('\n')) {
                // Shift+Enter breaks the line inside the cell instead of ending the edit.
                QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
            } else if (c.unicode() < 0x80) {
                // ASCII characters are typed as ordinary key clicks.
                QTest::keyClicks(editor, QString(c));
            } else {  // a key of another layout: QTest knows only those of ASCII
                // Other characters, Cyrillic for instance, go as a key event with no key code that
                // carries only the text.
                QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
            }
        }
        // The final plain Enter commits the text to the model and closes the editor.
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // F2 on the cell, the text typed over what it held.
    static void EditCell(app::TfrmPairList* list, int row, int column, const QString& text) {
        // The list is activated first, because the previous step may have left another window
        // active.
        QApplication::setActiveWindow(list);  // back from a preview, say
        QTableView* table = list->grdPairs;
        table->setFocus();
        table->setCurrentIndex(table->model()->index(row, column));
        // F2 opens the cell's editor, which must be a QPlainTextEdit for the typing helper to
        // work.
        QTest::keyClick(table, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(dynamic_cast<QPlainTextEdit*>(editor), nullptr) << "no editor open";
        // Ctrl+A and then Backspace empty the editor, so the typed text replaces the old one
        // instead of being added to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        TypeInEditor(text);
    }
    // Insert, then the search and the replacement, and the options' check boxes by Space.
    void AddRow(app::TfrmPairList* list, const QString& search, const QString& replacement,
                const SearchOptions& options = {}) {
        QApplication::setActiveWindow(list);
        list->grdPairs->setFocus();
        // Insert adds a row and leaves its search cell open, which is why the search is typed
        // without pressing F2.
        QTest::keyClick(list->grdPairs, Qt::Key_Insert);
        TypeInEditor(search);
        // The new row's index is read after the commit and used for the replacement and the option
        // cells.
        const int row = list->grdPairs->currentIndex().row();
        EditCell(list, row, PairListModel::kReplacementColumn, replacement);
        // The option columns start at kFirstOptionColumn and follow SearchOptionsInOrder one for
        // one; the loop assumes the table shows the options in that same order.
        int column = PairListModel::kFirstOptionColumn;
        for (const app::SearchOptionInfo& option : app::SearchOptionsInOrder()) {
            // Space is pressed only on the options that are on, because each press flips its box
            // and every box of a new row starts unticked.
            if (options.*option.on) {
                list->grdPairs->setCurrentIndex(list->grdPairs->model()->index(row, column));
                QTest::keyClick(list->grdPairs, Qt::Key_Space);
            }
            ++column;
        }
    }
    static std::vector<Row> RowsOf(app::TfrmPairList* list) {
        std::vector<Row> rows;
        // Reads the model rather than the cells, so each text comes back as its list of lines, not
        // as its display form.
        for (const ReplaceBlocks& r : list->Model().Rows()) {
            rows.push_back({r.search, r.replacement, r.options});
        }
        return rows;
    }
    // The searches in the table's order, as its cells show them.
    static std::vector<QString> SearchesShown(app::TfrmPairList* list) {
        std::vector<QString> shown;
        const QAbstractItemModel* model = list->grdPairs->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            // Display data, so a break shows as "⏎" here rather than as a line of its own.
            shown.push_back(model->index(row, PairListModel::kSearchColumn).data().toString());
        }
        return shown;
    }
    QString MarkShown() const {
        const app::SearchMark* mark = frmMain->lblSearchMark;
        // A hidden mark counts as an empty string, so a test can compare with QString() once the
        // list is closed.
        return mark->isVisible() ? mark->text() : QString();
    }
    void ChooseFileToOpen(const std::string& path) {
        vcl::TheServices().openFileName = [this, path](const vcl::FileDialogContent& dialog) {
            dialogFolders.push_back(dialog.folder);
            return QString::fromStdString(path);
        };
    }
    void ChooseFileToSave(const std::string& path) {
        // As above, for the save dialog used by Export.
        vcl::TheServices().saveFileName = [this, path](const vcl::FileDialogContent& dialog) {
            dialogFolders.push_back(dialog.folder);
            return QString::fromStdString(path);
        };
    }
    // What a click on the button shows in the preview window, closed without applying.
    std::vector<std::string> PreviewChanges(QAbstractButton* button) {
        std::vector<std::string> changes;
        // The first callback opens the preview; the second reads its changes while it is shown.
        WhenPreviewUp([button] { button->click(); },
                      [&](app::TfrmPreview& preview) { changes = ChangesShown(preview); });
        return changes;
    }

    // The home folder the program sees for the whole test, Desktop included.
    TempFolder home;
    // The text of each question asked, in order; the undo test clears it before the one it counts.
    std::vector<QString> asked;
    // The folder of each file dialog, in the order the dialogs were opened.
    std::vector<QString> dialogFolders;
};

TEST_F(PairListTest, TheSearchBoxsMenuAndAltLOpenOneListWindowThatTheCloseButtonCloses) {
    ShowMain();
    // The window is made only when it is first opened, so the pointer starts out null.
    EXPECT_EQ(frmMain->PairListWindow(), nullptr) << "made only when first opened";
    app::TfrmPairList* list = OpenByMenu();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Список замен"));
    EXPECT_FALSE(list->isModal());
    EXPECT_TRUE(frmMain->isEnabled()) << "the main window takes input beside it";
    const QAbstractItemModel* model = list->grdPairs->model();
    std::vector<QString> header;
    for (int c = 0; c < model->columnCount(); ++c) {
        // Each header becomes "display / tooltip"; the two text columns have no tooltip, so theirs
        // end in " / ".
        header.push_back(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() + " / " +
                         model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString());
    }
    EXPECT_EQ(header, (std::vector<QString>{
                          QStringLiteral("Найти / "),
                          QStringLiteral("Заменить на / "),
                          QStringLiteral(".* / Регулярное выражение"),
                          QStringLiteral("Aa / Без учёта регистра"),
                          QStringLiteral("«» / Слово целиком"),
                          QStringLiteral("все / Все вхождения в строке"),
                          QStringLiteral("AB / Сохранять регистр"),
                      }));
    // Close only hides the window; the same object comes back on the next opening.
    list->cmdClose->click();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(OpenByShortcut(), list) << "the same window again";
    EXPECT_TRUE(list->isVisible());
    // Opening the list while it is already open gives the same window and makes no second one.
    EXPECT_EQ(OpenByMenu(), list) << "one at a time";
    // Escape pressed in the table, not in an editor, closes the window.
    QTest::keyClick(list->grdPairs, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible()) << "Escape closes it";
}

// Each step acts on the current row; the table's searches after it, and the current row.
TEST_F(PairListTest, RowsAreAddedRemovedAndMovedByTheirButtonsAndKeys) {
    ShowMain();
    app::TfrmPairList* list = OpenByMenu();
    ASSERT_NE(list, nullptr);
    AddRow(list, QStringLiteral("a"), QStringLiteral("1"));
    AddRow(list, QStringLiteral("b"), QStringLiteral("2"));
    AddRow(list, QStringLiteral("c"), QStringLiteral("3"));
    QTableView* table = list->grdPairs;
    // Each step sets the focus again, because a button click in a previous step may have taken it
    // from the table.
    const auto key = [table](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [table, k, m] {
            table->setFocus();
            QTest::keyClick(table, k, m);
        };
    };
    const auto click = [](QAbstractButton* button) { return [button] { button->click(); }; };
    // Moves the current row without editing anything, for the deletion steps that follow.
    const auto at = [table](int row) {
        return [table, row] { table->setCurrentIndex(table->model()->index(row, 0)); };
    };
    // Each step lists its name, its action, the searches in table order afterwards and the current
    // row. In the second step, Alt+Up on "c" at row 2 gives a, c, b with current row 1; "Вверх"
    // then moves c to row 0. The move keys and buttons never go past either end of the table.
    const struct {
        const char* step;
        std::function<void()> act;
        std::vector<const char*> searches;
        int current;
    } steps[] = {
        {"as typed", [] {}, {"a", "b", "c"}, 2},
        {"Alt+Up", key(Qt::Key_Up, Qt::AltModifier), {"a", "c", "b"}, 1},
        {"Вверх", click(list->cmdUp), {"c", "a", "b"}, 0},
        {"Вверх on the first row", click(list->cmdUp), {"c", "a", "b"}, 0},
        {"Alt+Down", key(Qt::Key_Down, Qt::AltModifier), {"a", "c", "b"}, 1},
        {"Вниз", click(list->cmdDown), {"a", "b", "c"}, 2},
        {"Alt+Down on the last row", key(Qt::Key_Down, Qt::AltModifier), {"a", "b", "c"}, 2},
        {"to the first", at(0), {"a", "b", "c"}, 0},
        {"Delete", key(Qt::Key_Delete), {"b", "c"}, 0},
        {"Удалить", click(list->cmdDelete), {"c"}, 0},
        {"Delete the last one", key(Qt::Key_Delete), {}, -1},
        {"Delete in an empty list", key(Qt::Key_Delete), {}, -1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        std::vector<QString> expected;
        for (const char* search : s.searches) expected.push_back(QString::fromUtf8(search));
        EXPECT_EQ(SearchesShown(list), expected);
        EXPECT_EQ(table->currentIndex().row(), s.current);
    }
    // Добавить puts an empty row after the current one, open for typing.
    AddRow(list, QStringLiteral("x"), QStringLiteral("9"));
    table->setCurrentIndex(table->model()->index(0, 0));
    list->cmdAdd->click();
    // The new empty row comes after row 0, gets "y" as its search and no replacement, which reads
    // back as an empty vector.
    TypeInEditor(QStringLiteral("y"));
    // Insert also adds after the current row, so "z" ends up last and the order is x, y, z.
    AddRow(list, QStringLiteral("z"), QStringLiteral("8"));
    EXPECT_EQ(RowsOf(list), (std::vector<Row>{{{"x"}, {"9"}}, {{"y"}, {}}, {{"z"}, {"8"}}}));
}

// Shift+Enter and Ctrl+Enter break the line, Enter ends the edit, Escape drops it; the cell
// shows each break as "⏎".
TEST_F(PairListTest, ACellsTextTakesSeveralLinesAndShowsItsBreaks) {
    ShowMain();
    app::TfrmPairList* list = OpenByMenu();
    ASSERT_NE(list, nullptr);
    AddRow(list, QStringLiteral("one\ntwo"), QStringLiteral("x"));
    QTableView* table = list->grdPairs;
    const QModelIndex replacement = table->model()->index(0, PairListModel::kReplacementColumn);
    table->setCurrentIndex(replacement);
    QTest::keyClick(table, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(dynamic_cast<QPlainTextEdit*>(editor), nullptr);
    // Ctrl+Enter breaks the line the same way Shift+Enter does.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("y"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(RowsOf(list), (std::vector<Row>{{{"one", "two"}, {"x", "y"}}}));
    // Both lines show in one cell, joined by the break mark.
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("one⏎two"));
    EXPECT_EQ(replacement.data().toString(), QStringLiteral("x⏎y"));
    // An empty last line is a break at the end of the text, as in the main window's boxes.
    EditCell(list, 0, PairListModel::kReplacementColumn, QStringLiteral("z\n\n"));
    EXPECT_EQ(RowsOf(list), (std::vector<Row>{{{"one", "two"}, {"z", ""}}}));
    EXPECT_EQ(replacement.data().toString(), QStringLiteral("z⏎"));
    table->setCurrentIndex(replacement);
    QTest::keyClick(table, Qt::Key_F2);
    editor = QApplication::focusWidget();
    ASSERT_NE(dynamic_cast<QPlainTextEdit*>(editor), nullptr);
    // Opening the editor again gives back both breaks: the empty last line is turned back into a
    // break at the end of the text.
    EXPECT_EQ(static_cast<QPlainTextEdit*>(editor)->toPlainText(), QStringLiteral("z\n\n"));
    QTest::keyClicks(editor, QStringLiteral("dropped"));
    // Escape drops "dropped" and leaves the row as it was before the editor opened.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(RowsOf(list), (std::vector<Row>{{{"one", "two"}, {"z", ""}}})) << "Escape";
    EXPECT_TRUE(list->isVisible()) << "Escape in the editor leaves the window open";
}

// Space on an option's cell turns it on and off; a click on its box does the same.
TEST_F(PairListTest, EachOptionsCheckBoxSetsThatOptionOfItsRow) {
    ShowMain();
    app::TfrmPairList* list = OpenByMenu();
    ASSERT_NE(list, nullptr);
    AddRow(list, QStringLiteral("cat"), QStringLiteral("dog"));
    QTableView* table = list->grdPairs;
    // Columns 2 to 6 and the option each one sets, in table order.
    const struct {
        int column;
        bool SearchOptions::*on;
    } columns[] = {
        {2, &SearchOptions::regex}, {3, &SearchOptions::ignoreCase},   {4, &SearchOptions::word},
        {5, &SearchOptions::all},   {6, &SearchOptions::preserveCase},
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(c.column);
        const QModelIndex cell = table->model()->index(0, c.column);
        table->setCurrentIndex(cell);
        // The first Space turns the option on; the second, below, turns it off again, so every
        // column starts from a row with no option set.
        QTest::keyClick(table, Qt::Key_Space);
        SearchOptions expected;
        expected.*c.on = true;
        EXPECT_EQ(list->Model().Rows()[0].options, expected);
        EXPECT_EQ(cell.data(Qt::CheckStateRole).toInt(), Qt::Checked);
        QTest::keyClick(table, Qt::Key_Space);
        EXPECT_EQ(list->Model().Rows()[0].options, SearchOptions{});
    }
    // The box is drawn at the cell's left, in the middle of its height.
    const QRect cell = table->visualRect(table->model()->index(0, 5));
    // Aims 3 pixels in from the cell's left edge plus half the style's indicator width. This point
    // falls on the box only if the delegate draws the box there.
    const QPoint box(cell.left() + 3 + table->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2,
                     cell.center().y());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box);
    // Column 5 is "all", so a click on its box sets the same options as All().
    EXPECT_EQ(list->Model().Rows()[0].options, All()) << "by the mouse";
}

TEST_F(PairListTest, TheRowsAndTheOrderAreKeptAcrossARestart) {
    ShowMain();
    app::TfrmPairList* list = OpenByMenu();
    ASSERT_NE(list, nullptr);
    SearchOptions anyCase;
    anyCase.ignoreCase = anyCase.preserveCase = true;
    // A two-line Cyrillic search with an empty replacement checks that non-ASCII text and an empty
    // cell both survive the settings.
    AddRow(list, QStringLiteral("Кот\nпёс"), QStringLiteral(""), All());
    // The replacement with a break at its end comes back as {"dog", ""}.
    AddRow(list, QStringLiteral("cat"), QStringLiteral("dog\n\n"), anyCase);
    // The order choice is saved along with the rows.
    list->optOnePass->click();
    const std::vector<Row> expected{{{"Кот", "пёс"}, {}, All()}, {{"cat"}, {"dog", ""}, anyCase}};
    ASSERT_EQ(RowsOf(list), expected);
    Restart();
    list = OpenByShortcut();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(RowsOf(list), expected);
    EXPECT_TRUE(list->optOnePass->isChecked());
    // Switching back to "in order" and renaming row 1 checks that later changes are saved too, not
    // only the first list.
    list->optInOrder->click();
    EditCell(list, 1, PairListModel::kSearchColumn, QStringLiteral("lion"));
    Restart();
    list = OpenByShortcut();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->optInOrder->isChecked()) << "in order again";
    EXPECT_EQ(RowsOf(list)[1].search, std::vector<std::string>{"lion"});
}

// The fields by hand: a quoted comma, a doubled quote, a break of each kind inside quotes,
// the options' words; the rows as the fields part into lines.
TEST_F(PairListTest, ImportReadsACsvWithQuotesCommasAndLineBreaksInItsFields) {
    const std::string csv = home / "lists/pairs.csv";
    ::mkdir((home / "lists").c_str(), 0755);
    // Row 1 ends in CR LF and has a quoted comma and doubled quotes. Row 2 has LF inside one field
    // and CR LF inside another, plus the word "all". Row 3 is unquoted and carries two option
    // words parted by a space. Row 4 has a lone CR inside quotes and an empty quoted field.
    WriteFile(csv,
              "\"a, b\",\"say \"\"hi\"\"\"\r\n"
              "\"one\ntwo\",\"x\r\ny\",all\n"
              "c(a)t,d$1g,regex ignore-case\n"
              "\"last\rline\",\"\"\n");
    SearchOptions pattern;
    pattern.regex = pattern.ignoreCase = true;
    ShowMain();
    app::TfrmPairList* list = OpenByMenu();
    ASSERT_NE(list, nullptr);
    // This row is there to show that an import replaces the rows already in the table rather than
    // adding to them.
    AddRow(list, QStringLiteral("replaced"), QStringLiteral("by the import"));
    ChooseFileToOpen(csv);
    list->cmdImport->click();
    EXPECT_TRUE(shown.empty()) << shown.front().text.toStdString();
    EXPECT_EQ(RowsOf(list), (std::vector<Row>{
                                {{"a, b"}, {"say \"hi\""}},
                                {{"one", "two"}, {"x", "y"}, All()},
                                {{"c(a)t"}, {"d$1g"}, pattern},
                                {{"last", "line"}, {}},
                            }));
    // After an import the first row is current.
    EXPECT_EQ(list->grdPairs->currentIndex().row(), 0);
    // The folder is remembered for the next dialog, across a restart too.
    Restart();
    list = OpenByShortcut();
    ASSERT_NE(list, nullptr);
    list->cmdImport->click();
    ASSERT_EQ(dialogFolders.size(), 2u);
    // Before any import, the dialog opens at the folder above Desktop, which is the home folder.
    EXPECT_EQ(dialogFolders[0], QString::fromStdString(home / "Desktop").section('/', 0, -2))
        << "the home folder first";
    // After a restart, the next dialog opens at the folder of the file last imported.
    EXPECT_EQ(dialogFolders[1], QString::fromStdString(home / "lists"));
}

// The error box names the line where the faulty row begins; the rows stay as they were.
TEST_F(PairListTest, AnImportThatCannotBeReadSaysWhichLineAndKeepsTheRows) {
    const struct {
        const char* row;
        const char* csv;
        const char* message;
    } cases[] = {
        {"an unknown option word after a field of two lines", "a,b\n\"c\nd\",e\nf,g,fast\n",
         "Invalid pairs list at line 4: an unknown option word \"fast\""},
        {"an empty search", "a,b\n,c\n",
         "Invalid pairs list at line 2: a row with an empty search."},
        {"a quote not closed", "a,b\n\"c,d\n",
         "Invalid pairs list at line 2: a quoted field is not closed."},
        {"no row", "", "Invalid pairs list at line 1: the list holds no row."},
    };
    const std::string csv = home / "bad.csv";
    ShowMain();
    app::TfrmPairList* list = OpenByMenu();
    ASSERT_NE(list, nullptr);
    // The row that every failed import must leave as it is.
    AddRow(list, QStringLiteral("kept"), QStringLiteral("as it was"));
    ChooseFileToOpen(csv);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        WriteFile(csv, c.csv);
        list->cmdImport->click();
        // Exactly one box per failed import; the list clears it before the next case.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text.toStdString(), c.message);
        shown.clear();
        EXPECT_EQ(RowsOf(list), (std::vector<Row>{{{"kept"}, {"as it was"}}}));
    }
}

// The file's bytes by hand: CR LF after each row and inside a field, quotes where a field
// needs them, the options' words third.
TEST_F(PairListTest, ExportWritesTheRowsAsCsvThatImportReadsBack) {
    SearchOptions pattern;
    pattern.regex = pattern.word = true;
    ShowMain();
    app::TfrmPairList* list = OpenByMenu();
    ASSERT_NE(list, nullptr);
    // A comma and quotes, so this field is written quoted with each quote doubled.
    AddRow(list, QStringLiteral("a, \"b\""), QStringLiteral("c"));
    // The two-line search is quoted, with CR LF inside it; "три" needs no quotes.
    AddRow(list, QStringLiteral("one\ntwo"), QStringLiteral("три"), All());
    // A backslash and a plus are written as they are, with no quotes.
    AddRow(list, QStringLiteral("\\bx+"), QStringLiteral("y"), pattern);
    const std::string csv = home / "out.csv";
    // An existing file, which the export must replace completely.
    WriteFile(csv, "an older list\n");
    ChooseFileToSave(csv);
    list->cmdExport->click();
    EXPECT_TRUE(shown.empty()) << shown.front().text.toStdString();
    // The first row has no options and so no third field; the options come third as words parted
    // by a space.
    EXPECT_EQ(ReadFile(csv),
              "\"a, \"\"b\"\"\",c\r\n"
              "\"one\r\ntwo\",три,all\r\n"
              "\\bx+,y,regex word\r\n");
    const std::vector<Row> exported = RowsOf(list);
    // Removes the current row; the import below then replaces whatever rows are left, so the round
    // trip must give the exported rows exactly.
    list->cmdDelete->click();
    ChooseFileToOpen(csv);
    list->cmdImport->click();
    EXPECT_EQ(RowsOf(list), exported);
    // A file that cannot be written is an error box, and the old one stays whole.
    ::mkdir((home / "locked").c_str(), 0755);
    WriteFile(home / "locked/list.csv", "kept\n");
    {
        // The block limits `full` to the export, so the limit no longer applies when the file is
        // read back.
        FileSizeLimit full(4);
        ChooseFileToSave(home / "locked/list.csv");
        list->cmdExport->click();
    }
    EXPECT_EQ(ReadFile(home / "locked/list.csv"), "kept\n");
    ASSERT_EQ(shown.size(), 1u);
    // The text of the error box the failed export shows.
    EXPECT_EQ(shown[0].text.toStdString(), "Stream write error: File too large.");
    EXPECT_EQ(ReadFile(home / "locked/list.csv"), "kept\n");
}

// Expected texts from perl: in order, `s/cat/dog/g; s/dog/cat/g` on each line; in one pass,
// `s/(cat|dog)/$1 eq "cat" ? "dog" : "cat"/ge`; each line ended with CR LF, as runs write.
TEST_F(PairListTest, ReplaceRunsTheListInOrderOrInOnePassAndTheMainWindowsUndoTakesItBack) {
    const std::string a = home / "Desktop/a.txt", b = home / "Desktop/b.txt";
    // Both files use LF; after a run each line ends in CR LF, and the undo must restore these
    // exact bytes.
    const std::string aText = "cat and dog\ndog\ncat\n", bText = "no pet\n";
    WriteFile(a, aText);
    WriteFile(b, bText);
    ShowMain();
    app::TfrmPairList* list = OpenByMenu();
    ASSERT_NE(list, nullptr);
    // Two rows with every match on a line replaced, the second one undoing the first.
    AddRow(list, QStringLiteral("cat"), QStringLiteral("dog"), All());
    AddRow(list, QStringLiteral("dog"), QStringLiteral("cat"), All());
    const struct {
        const char* order;
        QRadioButton* choice;
        // In order: "cat and dog" becomes "dog and dog" after the first row, then "cat and cat"
        // after the second. In one pass each match is replaced only once: "dog and cat".
        const char* expected;
    } cases[] = {
        {"in order", list->optInOrder, "cat and cat\r\ncat\r\ncat\r\n"},
        {"in one pass", list->optOnePass, "dog and cat\r\ncat\r\ndog\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        c.choice->click();
        // One run for each choice. The undo at the end of each pass restores the files, so every
        // case starts from the same text.
        list->cmdRepl->click();
        EXPECT_TRUE(shown.empty()) << shown.front().text.toStdString();
        shown.clear();
        EXPECT_EQ(ReadFile(a), c.expected);
        EXPECT_EQ(ReadFile(b), "no pet\r\n") << "no match, written back with CR LF all the same";
        // Once the run is over, the focus goes back to the button that started it.
        EXPECT_EQ(QApplication::focusWidget(), list->cmdRepl) << "focus back where it was";
        const std::vector<RunHeader> runs = JournalRuns();
        ASSERT_FALSE(runs.empty());
        // The run is named by the first row's search; the other rows appear only in the pair list.
        EXPECT_EQ(runs.back().search, "cat") << "the first row names the run";
        EXPECT_EQ(runs.back().pairs,
                  (std::vector<LoggedPair>{{"cat", "dog", All()}, {"dog", "cat", All()}}));
        EXPECT_EQ(runs.back().onePass, c.choice == list->optOnePass);
        asked.clear();
        QApplication::setActiveWindow(frmMain);
        // Ctrl+Alt+Z in the main window undoes the list's run as well, after one question that
        // counts both files.
        QTest::keyClick(frmMain->memSrc, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_EQ(asked.size(), 1u) << "the undo's question";
        EXPECT_TRUE(asked[0].contains(QStringLiteral("Прежний текст получат 2 файла")))
            << asked[0].toStdString();
        EXPECT_EQ(ReadFile(a), aText);
        EXPECT_EQ(ReadFile(b), bText);
        // The box the undo shows is dropped, so the next case's check for no box holds.
        shown.clear();  // the undo's report
        QApplication::setActiveWindow(list);
    }
}

// The rows here never replace in what another row wrote: where they do, in order, the
// preview counts each row's replacements but shows the changes to the text as read, and
// takes the file for one changed since.
TEST_F(PairListTest, ThePreviewShowsWhatTheListWouldChange) {
    const std::string a = home / "Desktop/a.txt";
    WriteFile(a, "cat\nbee\n");
    ShowMain();
    app::TfrmPairList* list = OpenByMenu();
    ASSERT_NE(list, nullptr);
    // Rows that touch different lines, so in order and in one pass give the same changes.
    AddRow(list, QStringLiteral("cat"), QStringLiteral("dog"));
    AddRow(list, QStringLiteral("bee"), QStringLiteral("ant"));
    EXPECT_EQ(PreviewChanges(list->cmdPreview),
              (std::vector<std::string>{"1: cat → dog", "2: bee → ant"}));
    WriteFile(a, "cat\ndog\n");
    EditCell(list, 1, PairListModel::kSearchColumn, QStringLiteral("dog"));
    EditCell(list, 1, PairListModel::kReplacementColumn, QStringLiteral("cat"));
    list->optOnePass->click();
    EXPECT_EQ(PreviewChanges(list->cmdPreview),
              (std::vector<std::string>{"1: cat → dog", "2: dog → cat"}));
    // The file on disk still holds the text written before the preview.
    EXPECT_EQ(ReadFile(a), "cat\ndog\n") << "closed without applying";
    EXPECT_TRUE(shown.empty());
}

// While the window is open, the main window's Replace and preview take the list, and the
// search box's corner says so; closed, they take the boxes again.
TEST_F(PairListTest, WhileTheWindowIsOpenTheMainWindowRunsTheListAndItsCornerShowsIt) {
    const std::string a = home / "Desktop/a.txt";
    WriteFile(a, "cat\n");
    ShowMain();
    // The boxes hold their own search and replacement, so the result shows which one ran.
    Type(frmMain->memSrc, QStringLiteral("cat"));
    Type(frmMain->memRepl, QStringLiteral("boxes"));
    app::TfrmPairList* list = OpenByMenu();
    ASSERT_NE(list, nullptr);
    AddRow(list, QStringLiteral("cat"), QStringLiteral("list"));
    // The corner mark counts the list's rows and shows while the window is open.
    EXPECT_EQ(MarkShown(), QStringLiteral("список: 1"));
    std::vector<std::string> changes;
    WithPreview([&](app::TfrmPreview& preview) { changes = ChangesShown(preview); });
    // The preview uses the list's replacement, not the one in the boxes.
    EXPECT_EQ(changes, std::vector<std::string>{"1: cat → list"});
    AddRow(list, QStringLiteral("list"), QStringLiteral("listed"));
    EXPECT_EQ(MarkShown(), QStringLiteral("список: 2"));
    // The tooltip gives the row count and the order.
    EXPECT_TRUE(frmMain->lblSearchMark->toolTip().startsWith(
        QStringLiteral("Список замен: 2 строки, по порядку.")))
        << frmMain->lblSearchMark->toolTip().toStdString();
    const QRect view = frmMain->memSrc->viewport()->geometry();
    // The mark's top right corner meets the top right of the search box's viewport.
    EXPECT_EQ(frmMain->lblSearchMark->geometry().topRight(), view.topRight()) << "in the corner";
    QApplication::setActiveWindow(frmMain);
    QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
    EXPECT_TRUE(shown.empty()) << shown.front().text.toStdString();
    // In order, "cat" becomes "list" and then "listed": the second row replaces in what the first
    // one wrote.
    EXPECT_EQ(ReadFile(a), "listed\r\n");
    // Closed: the boxes again, and the corner as before.
    WriteFile(a, "cat\n");
    list->cmdClose->click();
    // Once the list closes, the mark is hidden.
    EXPECT_EQ(MarkShown(), QString());
    QApplication::setActiveWindow(frmMain);
    // Waits longer than the double-click interval, so this press of Replace is not taken as a
    // second click of the first one.
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // a new press of Replace
    QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
    // With the list closed, the boxes run again: cat becomes "boxes".
    EXPECT_EQ(ReadFile(a), "boxes\r\n");
    // Open again, with the main window's geometry as it was.
    const QRect mainGeometry = frmMain->geometry();
    // Opening the list again brings back its two rows and leaves the main window where it was.
    OpenByShortcut();
    EXPECT_EQ(MarkShown(), QStringLiteral("список: 2"));
    EXPECT_EQ(frmMain->geometry(), mainGeometry);
}

// The progress window of a long run, while it is shown.
app::TfrmProgress* ShownProgress() {
    // Returns the first visible progress window among the top-level widgets, or null if none is
    // shown.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* progress = dynamic_cast<app::TfrmProgress*>(window);
        if (progress && progress->isVisible()) return progress;
    }
    return nullptr;
}

// While a run from the list window works, that window takes no input (a click on a button,
// a key in its table, a request to close it) and the progress window does: its stop.
TEST_F(PairListTest, WhileARunWorksTheListWindowTakesNoInputButTheProgressWindowDoes) {
    std::string big;
    // Thirty million lines of four bytes each, 120,000,000 bytes in all, to make the run last long
    // enough.
    for (int i = 0; i < 30'000'000; ++i) big += "ab\r\n";  // seconds of work
    WriteFile(home / "Desktop/big.txt", big);
    ShowMain();
    app::TfrmPairList* list = OpenByMenu();
    ASSERT_NE(list, nullptr);
    AddRow(list, QStringLiteral("ab"), QStringLiteral("x"));
    // A second row, so the run is made from the list's rows and not from a single pair.
    AddRow(list, QStringLiteral("x"), QStringLiteral("y"));
    bool seen = false;
    QTimer watch;
    // The timer can fire only while the click is still working if the run keeps processing events;
    // the ASSERT on `seen` checks that it did.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        app::TfrmProgress* progress = ShownProgress();
        // `seen` limits the attempts to the first tick that finds the progress window.
        if (!progress || seen) return;
        seen = true;
        QPushButton* remove = list->cmdDelete;
        // The click goes through the window at the delete button's centre, mapped into the list's
        // coordinates, so it passes through the window's input handling.
        QTest::mouseClick(list->windowHandle(), Qt::LeftButton, {},
                          remove->mapTo(list, remove->rect().center()));
        QTest::keyClick(list->grdPairs, Qt::Key_Delete);
        list->close();
        // Stop ends the run, so the click below returns.
        QTest::mouseClick(progress->cmdStop, Qt::LeftButton);
    });
    watch.start(20);
    list->cmdRepl->click();
    watch.stop();
    ASSERT_TRUE(seen) << "the run was long enough to show its progress";
    // Neither the click on "Удалить" nor the Delete key removed a row while the run worked.
    EXPECT_EQ(list->Model().Rows().size(), 2u) << "nothing removed";
    EXPECT_TRUE(list->isVisible()) << "not closed";
    // Compared with == so that a failure does not print 120 MB.
    EXPECT_TRUE(ReadFile(home / "Desktop/big.txt") == big) << "given up before its save";
    ASSERT_EQ(shown.size(), 1u);
    // The one box the interrupted run shows.
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Замена прервана.")))
        << shown[0].text.toStdString();
}

// The error box names the row before any file is read: the file stays, the journal keeps
// no run; the corner shows the fault in the meantime.
TEST_F(PairListTest, ARowThatCannotBeRunIsAnErrorNamingItBeforeAnyFileIsRead) {
    SearchOptions pattern, anyCase, preserve;
    pattern.regex = true;
    anyCase.ignoreCase = true;
    preserve.preserveCase = true;
    const struct {
        const char* row;
        QString search, replacement;
        SearchOptions options;
        // Every case puts the faulty row second, so every message names row 2.
        const char* message;
    } cases[] = {
        {"an empty search", {}, QStringLiteral("x"), {}, "Строка 2: не задано, что искать."},
        {"an open group",
         QStringLiteral("("),
         {},
         pattern,
         "Строка 2: Invalid search pattern at offset 1: missing closing parenthesis."},
        {"a group the pattern lacks", QStringLiteral("c(a)t"), QStringLiteral("$7"), pattern,
         "Строка 2: The replacement names the group $7, which the search pattern does not "
         "have."},
        {"any case over two lines",
         QStringLiteral("cat\ndog"),
         {},
         anyCase,
         "Строка 2: Ignore case and whole word take a search text of one line, or a pattern."},
        {"preserve case alone",
         QStringLiteral("cat"),
         {},
         preserve,
         "Строка 2: Preserve case goes with ignore case."},
    };
    const std::string a = home / "Desktop/a.txt";
    WriteFile(a, "cat\n");
    ShowMain();
    app::TfrmPairList* list = OpenByMenu();
    ASSERT_NE(list, nullptr);
    AddRow(list, QStringLiteral("cat"), QStringLiteral("dog"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // The placeholder gives the new row a valid search first; the search under test is typed
        // afterwards.
        AddRow(list, QStringLiteral("placeholder"), c.replacement, c.options);
        if (c.search.isEmpty()) {
            // An empty string empties the search cell, which gives the empty-search case.
            EditCell(list, 1, PairListModel::kSearchColumn, {});
        } else {
            EditCell(list, 1, PairListModel::kSearchColumn, c.search);
        }
        std::string message = c.message;
        // The corner and the list's label show the message without its final period; the boxes
        // show it whole.
        message.pop_back();  // the box's period
        EXPECT_EQ(frmMain->lblSearchMark->Fault().toStdString(), message);
        EXPECT_EQ(list->lblFault->text().toStdString(), message) << "in the list window too";
        EXPECT_TRUE(list->lblFault->isVisible());
        // Replace, like the preview below, only shows the box and reads no file.
        list->cmdRepl->click();
        bool previewed = false;
        QTimer poll;
        poll.start(10);
        // The timer closes any preview that opens, so a preview shown by mistake cannot block the
        // test.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (dynamic_cast<app::TfrmPreview*>(QApplication::activeModalWidget())) {
                previewed = true;
                QApplication::activeModalWidget()->close();
            }
        });
        list->cmdPreview->click();
        poll.stop();
        EXPECT_FALSE(previewed);
        // One box from Replace and one from the preview, both with the same text.
        ASSERT_EQ(shown.size(), 2u);
        for (const auto& box : shown) EXPECT_EQ(box.text.toStdString(), c.message);
        shown.clear();
        EXPECT_EQ(ReadFile(a), "cat\n");
        list->grdPairs->setCurrentIndex(list->grdPairs->model()->index(1, 0));
        // Removing the faulty row clears the fault in both places.
        list->cmdDelete->click();
        EXPECT_EQ(frmMain->lblSearchMark->Fault(), QString()) << "mended";
        EXPECT_FALSE(list->lblFault->isVisible());
    }
    // No case reached a run, so the journal holds none.
    EXPECT_EQ(JournalRuns().size(), 0u) << "no run began";
    // Removes the "cat" row as well, leaving the list empty but still open.
    list->cmdDelete->click();
    QApplication::setActiveWindow(frmMain);
    // While the list is open, Replace in the main window takes it even when it has no rows, and
    // reports that it is empty.
    QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Список замен пуст.")) << "a list of no rows";
    EXPECT_EQ(ReadFile(a), "cat\n");
}

// Everything by the keyboard: Tab goes through the window in this order.
TEST_F(PairListTest, TabGoesThroughTheWindowInOrder) {
    ShowMain();
    app::TfrmPairList* list = OpenByMenu();
    ASSERT_NE(list, nullptr);
    // The last entry is grdPairs again, so the last Tab must wrap round to the table. optOnePass
    // has no stop of its own in this order.
    const std::vector<QWidget*> order{
        list->grdPairs, list->cmdAdd,     list->cmdDelete, list->cmdUp,
        list->cmdDown,  list->cmdImport,  list->cmdExport, list->optInOrder,
        list->cmdRepl,  list->cmdPreview, list->cmdClose,  list->grdPairs,
    };
    list->grdPairs->setFocus();
    std::vector<QString> seen;
    // Starts at index 1 because the focus is already on the table; each Tab is sent to whatever
    // widget has the focus at the time.
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << "step " << i;
    }
}

}  // namespace
}  // namespace skorvane::testing
