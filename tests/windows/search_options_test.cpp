// The search options of the main window: in the search box's menu and by their shortcuts,
// kept between starts, shown in the box's corner, checked as the user types, and taken by
// the runs.

#include <sys/stat.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <functional>

#include "app/preview.h"
#include "app/search_options_menu.h"
#include "home_folder_fixture.h"
#include "support/temp_folder.h"

namespace skorvane::testing {
namespace {

using app::frmMain;

// The options' captions, shortcuts and corner marks, written out by hand.
struct OptionRow {
    // Pointer to the `SearchOptions` flag this option sets, read through `.*` against
    // `ChosenSearchOptions()`.
    const char* caption;
    const char* shortcut;
    Qt::Key key;
    bool SearchOptions::*on;
    // Text this option adds to the search box's corner mark while it is on.
    const char* mark;
};
// Kept in the order the menu lists the options and the corner mark joins them, whatever order they
// are turned on in.
const OptionRow kOptionRows[] = {
    {"Регулярное выражение", "Alt+R", Qt::Key_R, &SearchOptions::regex, ".*"},
    {"Без учёта регистра", "Alt+C", Qt::Key_C, &SearchOptions::ignoreCase, "Aa"},
    {"Слово целиком", "Alt+W", Qt::Key_W, &SearchOptions::word, "«»"},
    {"Все вхождения в строке", "Alt+A", Qt::Key_A, &SearchOptions::all, "все"},
    {"Сохранять регистр", "Alt+P", Qt::Key_P, &SearchOptions::preserveCase, "AB"},
};

struct MenuEntry {
    QString caption, shortcut;
    bool checkable, checked;
    // Lets `EXPECT_EQ` compare whole menu lists field by field.
    bool operator==(const MenuEntry&) const = default;
};
// googletest calls `PrintTo` to show a `MenuEntry` in a failure message instead of raw bytes.
void PrintTo(const MenuEntry& e, std::ostream* out) {
    *out << e.caption.toStdString() << " [" << e.shortcut.toStdString() << "] "
         << (e.checkable ? "checkable " : "") << (e.checked ? "checked" : "");
}

class SearchOptionsTest : public HomeFolderTest {
  protected:
    void SetUp() override {
        ::mkdir((home / "Desktop").c_str(), 0755);
        // Every option is turned off before the window starts, so options kept by an earlier test
        // do not leak into this one.
        app::SetChosenSearchOptions({});
        SetUpWithHome(home.Path());
    }
    void TearDown() override {
        app::SetChosenSearchOptions({});  // for the tests after this one
        HomeFolderTest::TearDown();
    }
    // Calls the `WindowsTest` layer's `TearDown` and `SetUp` directly rather than this fixture's,
    // so the option reset and the Desktop folder are not redone and what the window kept survives
    // into the new start.
    void Restart() {
        WindowsTest::TearDown();
        WindowsTest::SetUp();
        ShowMain();
    }
    // The entries of a text box's context menu past its standard ones, each as it showed;
    // `pick`, where given, is triggered.
    std::vector<MenuEntry> OpenMenu(vcl::TMemo* box, const QString& pick = {}) {
        std::vector<MenuEntry> entries;
        // The menu is handed to this hook instead of being run, so the test reads its actions
        // without a modal loop.
        vcl::TheServices().runMenu = [&](QMenu& menu, const QPoint&) {
            bool pastStandard = false;  // "Select All" is the standard entries' last
            for (QAction* entry : menu.actions()) {
                // Every entry up to and including "Выделить всё" is skipped, leaving only what the
                // window adds after the standard entries.
                if (!pastStandard) {
                    pastStandard = entry->text().startsWith(QStringLiteral("Выделить всё"));
                    continue;
                }
                if (entry->isSeparator() || entry->menu()) continue;
                entries.push_back({entry->text(), entry->shortcut().toString(),
                                   entry->isCheckable(), entry->isChecked()});
                // The entry is recorded before it is triggered, so the list shows the checked
                // state as it was when the menu opened.
                if (entry->text() == pick) entry->trigger();
            }
        };
        QContextMenuEvent event(QContextMenuEvent::Mouse, {5, 5}, box->mapToGlobal(QPoint(5, 5)));
        // `sendEvent` is synchronous, so `entries` is filled by the time it returns.
        QApplication::sendEvent(box->viewport(), &event);
        return entries;
    }
    // Alt+key goes to the search box unless another widget is given.
    void Press(Qt::Key key, QWidget* on = nullptr) {
        QTest::keyClick(on ? on : frmMain->memSrc, key, Qt::AltModifier);
    }
    // The mark as the user sees it: empty where it is not drawn.
    QString MarkShown() const {
        const app::SearchMark* mark = frmMain->lblSearchMark;
        // A hidden mark counts as empty, so "nothing on" reads the same whatever text the label
        // still holds.
        return mark->isVisible() ? mark->text() : QString();
    }

    TempFolder home;
};

// The list of pairs' entry follows them.
TEST_F(SearchOptionsTest, TheSearchBoxsMenuHoldsTheFiveOptionsWithTheirShortcuts) {
    ShowMain();
    // All five are expected checkable and unchecked, because `SetUp` turned every option off.
    std::vector<MenuEntry> expected;
    for (const OptionRow& row : kOptionRows) {
        expected.push_back(
            {QString::fromUtf8(row.caption), QString::fromLatin1(row.shortcut), true, false});
    }
    // The list of pairs comes last, with Alt+L, and has no check mark.
    expected.push_back({QStringLiteral("Список замен…"), QStringLiteral("Alt+L"), false, false});
    EXPECT_EQ(OpenMenu(frmMain->memSrc), expected);
    // The replacement box adds no entries past the standard ones.
    EXPECT_EQ(OpenMenu(frmMain->memRepl), std::vector<MenuEntry>{}) << "the replacement box";
}

// Each option on from the menu, kept across a restart, and off by its shortcut, kept too.
TEST_F(SearchOptionsTest, EachOptionTurnedByMenuOrShortcutIsKeptAcrossARestart) {
    ShowMain();
    // Each row ends with its option off again, so the next row starts with all options off and its
    // mark is the only one shown.
    for (const OptionRow& row : kOptionRows) {
        SCOPED_TRACE(row.caption);
        const QString caption = QString::fromUtf8(row.caption);
        const auto checkedInMenu = [&] {
            for (const MenuEntry& entry : OpenMenu(frmMain->memSrc)) {
                if (entry.caption == caption) return entry.checked;
            }
            // A missing entry fails the test rather than counting as unchecked.
            ADD_FAILURE() << "no entry";
            return false;
        };
        // Picking the entry turns the option on.
        OpenMenu(frmMain->memSrc, caption);
        EXPECT_TRUE(app::ChosenSearchOptions().*row.on);
        EXPECT_TRUE(MarkShown().startsWith(QString::fromUtf8(row.mark)))
            << MarkShown().toStdString();
        Restart();
        EXPECT_TRUE(checkedInMenu()) << "after a restart";
        EXPECT_TRUE(MarkShown().startsWith(QString::fromUtf8(row.mark))) << "after a restart";
        frmMain->memSrc->setFocus();
        // The same Alt key turns the option off again.
        Press(row.key);
        EXPECT_FALSE(app::ChosenSearchOptions().*row.on) << "by the shortcut";
        EXPECT_EQ(MarkShown(), QString());
        Restart();
        EXPECT_FALSE(checkedInMenu()) << "off after a restart";
        // After a restart the shortcut still works from the folder tree and from the mask box, not
        // only from the search box, and each press toggles it.
        Press(row.key, frmMain->trvPath);  // anywhere in the window
        EXPECT_TRUE(app::ChosenSearchOptions().*row.on) << "the shortcut from the tree";
        Press(row.key, frmMain->txtMask);
        EXPECT_FALSE(app::ChosenSearchOptions().*row.on) << "the shortcut from the mask box";
    }
}

TEST_F(SearchOptionsTest, TheCornerMarkShowsWhatIsOnAndNothingWhenAllIsOff) {
    const struct {
        const char* row;
        std::vector<Qt::Key> keys;
        const char* mark;
        const char* tip;
    } cases[] = {
        {"none", {}, "", ""},
        {"a pattern", {Qt::Key_R}, ".*", "Регулярное выражение"},
        {"any case, every occurrence",
         {Qt::Key_A, Qt::Key_C},
         "Aa все",
         "Без учёта регистра\nВсе вхождения в строке"},
        {"all five",
         {Qt::Key_P, Qt::Key_W, Qt::Key_R, Qt::Key_C, Qt::Key_A},
         ".* Aa «» все AB",
         "Регулярное выражение\nБез учёта регистра\nСлово целиком\nВсе вхождения в строке\n"
         "Сохранять регистр"},
    };
    ShowMain();
    Type(frmMain->memSrc, QStringLiteral("cat"));
    const app::SearchMark* mark = frmMain->lblSearchMark;
    // The mark lets mouse events through to the box under it.
    EXPECT_TRUE(mark->testAttribute(Qt::WA_TransparentForMouseEvents));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // The keys are pressed in any order, yet the mark follows the table's order: "all five"
        // presses P, W, R, C, A and shows ".* Aa «» все AB".
        for (const Qt::Key key : c.keys) Press(key);
        EXPECT_EQ(MarkShown(), QString::fromUtf8(c.mark));
        // Where no option is on, the mark is hidden, and neither its tip nor its place is checked.
        if (mark->isVisible()) {
            EXPECT_EQ(mark->toolTip(), QString::fromUtf8(c.tip));
            const QRect view = frmMain->memSrc->viewport()->geometry();
            // The mark's top-right corner sits on the viewport's top-right corner and stays inside
            // it.
            EXPECT_EQ(mark->geometry().topRight(), view.topRight()) << "in the corner";
            EXPECT_TRUE(view.contains(mark->geometry()));
        }
        // Pressing the same keys again toggles each option off, so every case starts from none.
        for (const Qt::Key key : c.keys) Press(key);  // all off again
        EXPECT_EQ(MarkShown(), QString());
    }
}

// Each row from all options off; the file's text as perl -pe would make it, with the
// CR LF breaks a run writes by default.
TEST_F(SearchOptionsTest, AReplaceThroughTheWindowTakesTheOptionsChosen) {
    const struct {
        const char* row;
        std::vector<Qt::Key> keys;
        const char *search, *replacement, *file, *expected;
    } cases[] = {
        {"no option", {}, "cat", "dog", "CAT cat\n", "CAT dog\r\n"},
        {"a pattern with a group", {Qt::Key_R}, "c(a)t", "d$1g", "cat\n", "dag\r\n"},
        {"ignore case", {Qt::Key_C}, "cat", "dog", "CAT cat\n", "dog cat\r\n"},
        {"ignore case, every occurrence",
         {Qt::Key_C, Qt::Key_A},
         "cat",
         "dog",
         "CAT cat\n",
         "dog dog\r\n"},
        {"whole word", {Qt::Key_W}, "cat", "dog", "concat cat\n", "concat dog\r\n"},
        {"preserve case", {Qt::Key_C, Qt::Key_P}, "cat", "dog", "Cat\n", "Dog\r\n"},
    };
    const std::string file = home / "Desktop/a.txt";
    // The file is made before the window opens so that it is listed from the start.
    WriteFile(file, "");  // listed from the start
    ShowMain();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        WriteFile(file, c.file);
        for (const Qt::Key key : c.keys) Press(key);
        // Both boxes are cleared, because `Type` adds to what is already there.
        frmMain->memSrc->clear();
        frmMain->memRepl->clear();
        Type(frmMain->memSrc, QString::fromUtf8(c.search));
        Type(frmMain->memRepl, QString::fromUtf8(c.replacement));
        QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
        // No message box may be shown; `shown` is then cleared for the next case.
        EXPECT_TRUE(shown.empty()) << shown.front().text.toStdString();
        shown.clear();
        // For example, with Alt+R, "c(a)t" and "d$1g" turn "cat\n" into "dag\r\n", the group
        // standing for "a". Preserve case is paired with ignore case because alone it is a fault
        // (see the next test).
        EXPECT_EQ(ReadFile(file), c.expected);
        for (const Qt::Key key : c.keys) Press(key);
    }
}

TEST_F(SearchOptionsTest, ThePreviewTakesTheOptionsChosen) {
    const std::string file = home / "Desktop/a.txt";
    WriteFile(file, "CAT\n");
    ShowMain();
    // Alt+C turns ignore case on, so "CAT" in the file is found by "cat".
    Press(Qt::Key_C);
    Type(frmMain->memSrc, QStringLiteral("cat"));
    Type(frmMain->memRepl, QStringLiteral("dog"));
    std::vector<std::string> changes;
    WithPreview([&](app::TfrmPreview& preview) { changes = ChangesShown(preview); });
    // The change is shown as its line number, then the old text and the new.
    EXPECT_EQ(changes, std::vector<std::string>{"1: CAT → dog"});
    EXPECT_EQ(ReadFile(file), "CAT\n") << "closed without applying";
    EXPECT_TRUE(shown.empty());
}

// While the search cannot be made, the box says why in its corner; Replace and the preview
// show the same message in the error box and leave the file as it was.
TEST_F(SearchOptionsTest, ASearchThatCannotBeMadeIsMarkedWhereItIsTypedAndRunsNothing) {
    const struct {
        const char* row;
        std::vector<Qt::Key> keys;
        const char *search, *replacement, *message;
    } cases[] = {
        {"an open group",
         {Qt::Key_R},
         "(",
         "",
         "Invalid search pattern at offset 1: missing closing parenthesis"},
        {"an open group after words, which stay in sight",
         {Qt::Key_R},
         "one two three four five (",
         "",
         "Invalid search pattern at offset 25: missing closing parenthesis"},
        {"a group the pattern lacks",
         {Qt::Key_R},
         "c(a)t",
         "$7",
         "The replacement names the group $7, which the search pattern does not have"},
        {"ignore case over two lines",
         {Qt::Key_C},
         "cat\ndog",
         "",
         "Ignore case and whole word take a search text of one line, or a pattern"},
        {"preserve case alone", {Qt::Key_P}, "cat", "", "Preserve case goes with ignore case"},
    };
    const std::string file = home / "Desktop/a.txt";
    WriteFile(file, "cat\n");
    ShowMain();
    const app::SearchMark* mark = frmMain->lblSearchMark;
    // The mark's normal colour is taken before any fault, so it can be compared with the fault
    // colour and the mended colour.
    const QColor ink = mark->palette().color(QPalette::WindowText);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const QString message = QString::fromUtf8(c.message);
        frmMain->memSrc->clear();
        frmMain->memRepl->clear();
        // The options are turned on only after both boxes hold their text, so each fault appears
        // when its option is switched on.
        Type(frmMain->memRepl, QString::fromUtf8(c.replacement));
        Type(frmMain->memSrc, QString::fromUtf8(c.search));
        for (const Qt::Key key : c.keys) Press(key);
        // `Fault()` holds the message without a full stop; the error boxes below end it with one.
        EXPECT_EQ(mark->Fault().toStdString(), c.message);
        EXPECT_TRUE(mark->toolTip().startsWith(message)) << mark->toolTip().toStdString();
        const QString head = message.left(8);  // the shown text is cut to the box's room
        EXPECT_TRUE(MarkShown().contains(head)) << MarkShown().toStdString();
        EXPECT_NE(mark->palette().color(QPalette::WindowText), ink) << "in another colour";
        const QRect typedEnd = frmMain->memSrc->CharacterRect({0, 1000});
        // The mark must start to the right of where the typed line ends, so a long search such as
        // "one two three four five (" is not hidden behind it.
        EXPECT_GT(mark->geometry().left(),
                  frmMain->memSrc->viewport()->mapTo(frmMain->memSrc, typedEnd.topLeft()).x())
            << "what is typed stays in sight";
        QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
        bool previewed = false;
        // The callback never runs, because the preview does not open while the search cannot be
        // made.
        WithPreview([&](app::TfrmPreview&) { previewed = true; });
        EXPECT_FALSE(previewed);
        // Exactly two boxes are expected, one from Replace and one from the preview, both with the
        // same message.
        ASSERT_EQ(shown.size(), 2u);
        for (const auto& box : shown)
            EXPECT_EQ(box.text.toStdString(), c.message + std::string("."));
        shown.clear();
        EXPECT_EQ(ReadFile(file), "cat\n");
        for (const Qt::Key key : c.keys) Press(key);
        // Turning the option off again clears the fault, so the next case starts without one.
        EXPECT_EQ(mark->Fault(), QString()) << "all off again";
    }
    // Mended where it is typed: the mark goes back to the options alone.
    Press(Qt::Key_R);
    // With patterns on, "(" alone is a fault; typing ")" closes the group and the mark goes back
    // to ".*" in its normal colour.
    frmMain->memSrc->clear();
    Type(frmMain->memSrc, QStringLiteral("("));
    EXPECT_FALSE(mark->Fault().isEmpty());
    Type(frmMain->memSrc, QStringLiteral(")"));
    EXPECT_EQ(mark->Fault(), QString());
    EXPECT_EQ(MarkShown(), QStringLiteral(".*"));
    EXPECT_EQ(mark->palette().color(QPalette::WindowText), ink);
}

}  // namespace
}  // namespace skorvane::testing
