// The whole job from the window: the tree moves the list, Apply sets the masks, and
// Replace rewrites the listed files.

#include <sys/stat.h>
#include <unistd.h>

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include "app/code_page_menu.h"
#include "app/line_breaks_menu.h"
#include "app/preview.h"
#include "app/progress.h"
#include "app/subfolders_menu.h"
#include "app/undo_entry.h"
#include "core/disk/dir_listing.h"
#include "core/disk/loaded_file.h"
#include "core/journal/run_log.h"
#include "home_folder_fixture.h"
#include "support/temp_folder.h"

namespace skorvane::testing {
namespace {

using app::frmMain;

std::string ManyMatchingLines(std::size_t lines) {
    std::string text;
    text.reserve(lines * 4);
    for (std::size_t i = 0; i < lines; ++i) text += "ab\r\n";
    return text;
}

class FileSelectionTest : public HomeFolderTest {
  protected:
    void SetUp() override {
        ::mkdir((home / "Desktop").c_str(), 0755);
        ::mkdir((home / "Desktop/work").c_str(), 0755);
        ::mkdir((home / "Desktop/other").c_str(), 0755);
        WriteFile(home / "Desktop/start.txt", "start\n");
        SetUpWithHome(home.Path());
    }
    QModelIndex Node(const std::string& caption) {
        auto& model = frmMain->trvPath->Model();
        const QModelIndex root = model.index(0, 0);
        for (int row = 0; row < model.rowCount(root); ++row) {
            const QModelIndex child = model.index(row, 0, root);
            if (child.data().toString().toStdString() == caption) return child;
        }
        return {};
    }
    void ClickNode(const QModelIndex& node, Qt::MouseButton button = Qt::LeftButton) {
        auto* tree = frmMain->trvPath;
        QTest::mouseClick(tree->viewport(), button, {}, tree->visualRect(node).center());
    }
    // A file that takes seconds to scan, listed, and "ab" for "x" typed: returns its text.
    std::string ReadyForALongRun() {
        std::string big = ManyMatchingLines(30'000'000);
        WriteFile(home / "Desktop/work/big.txt", big);
        ShowMain();
        ClickNode(Node("work"));
        Type(frmMain->memSrc, QStringLiteral("ab"));
        Type(frmMain->memRepl, QStringLiteral("x"));
        return big;
    }
    std::string Names() {
        std::string joined;
        for (const auto& n : frmMain->flbFiles->List().Items())
            joined += (joined.empty() ? "" : " ") + n;
        return joined;
    }

    TempFolder home;
};

TEST_F(FileSelectionTest, AtStartTheListShowsTheDesktopFolder) {
    ShowMain();
    const FileList& list = frmMain->flbFiles->List();
    EXPECT_EQ(list.Directory(), home / "Desktop");
    EXPECT_EQ(Names(), "start.txt");
    EXPECT_EQ(CurrentDirectory(), home / "Desktop");
    EXPECT_EQ(frmMain->trvPath->Path(), home / "Desktop");
}

TEST_F(FileSelectionTest, ClicksAndKeysInTheTreeMoveTheList) {
    WriteFile(home / "Desktop/work/w.txt", "");
    WriteFile(home / "Desktop/other/o.txt", "");
    ShowMain();
    ClickNode(Node("work"));
    EXPECT_EQ(frmMain->flbFiles->List().Directory(), home / "Desktop/work");
    EXPECT_EQ(Names(), "w.txt");
    QTest::keyClick(frmMain->trvPath, Qt::Key_Up);  // "other" stands before "work"
    QApplication::processEvents();  // the key-up handler runs after the queued events
    EXPECT_EQ(frmMain->flbFiles->List().Directory(), home / "Desktop/other");
}

// A folder removed since the tree read it cannot be entered: the list stays, and so does
// what the tree highlights, so that a replace takes the folder the user sees chosen.
TEST_F(FileSelectionTest, AFolderThatCannotBeEnteredLeavesListAndHighlightWhereTheyWere) {
    WriteFile(home / "Desktop/work/w.txt", "");
    ShowMain();
    ClickNode(Node("work"));
    ASSERT_EQ(::rmdir((home / "Desktop/other").c_str()), 0);
    ClickNode(Node("other"));
    EXPECT_EQ(frmMain->flbFiles->List().Directory(), home / "Desktop/work");
    EXPECT_EQ(Names(), "w.txt");
    EXPECT_EQ(frmMain->trvPath->currentIndex(), Node("work"));
    EXPECT_EQ(frmMain->trvPath->Path(), home / "Desktop/work");
}

// The tooltip a view shows over an item, or nothing.
QString ToolTipOver(QAbstractItemView* view, const QModelIndex& index) {
    QToolTip::hideText();
    static_cast<void>(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));  // it fades out
    const QRect item = view->visualRect(index);
    const QPoint at(item.left() + 30, item.center().y());  // on its text, within the view
    QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(FileSelectionTest, NamesCutAtTheEdgeShowWholeInATooltip) {
    const std::string longName(60, 'n');
    ::mkdir((home / ("Desktop/" + longName)).c_str(), 0755);
    WriteFile(home / ("Desktop/" + longName + ".txt"), "");
    ShowMain();
    auto* tree = frmMain->trvPath;
    EXPECT_EQ(ToolTipOver(tree, Node(longName)), QString::fromStdString(longName));
    EXPECT_EQ(ToolTipOver(tree, Node("work")), QString()) << "a name shown whole";
    auto* list = frmMain->flbFiles;
    const QModelIndex first = list->model()->index(0, 0);  // the long name sorts first
    ASSERT_EQ(first.data().toString(), QString::fromStdString(longName + ".txt"));
    EXPECT_EQ(ToolTipOver(list, first), QString::fromStdString(longName + ".txt"));
    EXPECT_EQ(ToolTipOver(list, list->model()->index(1, 0)), QString()) << "start.txt";
}

TEST_F(FileSelectionTest, ARightClickListsThatFolderWhileTheHighlightStays) {
    ShowMain();
    ClickNode(Node("work"));
    std::vector<QString> menu;
    vcl::TheServices().runMenu = [&](QMenu& m, const QPoint&) {
        for (QAction* a : m.actions()) menu.push_back(a->text());
    };
    ClickNode(Node("other"), Qt::RightButton);
    EXPECT_EQ(menu,
              (std::vector<QString>{QStringLiteral("Открыть"), QStringLiteral("Переименовать"),
                                    QString(), QStringLiteral("Отменить последнюю замену")}));
    EXPECT_EQ(frmMain->flbFiles->List().Directory(), home / "Desktop/other");
    EXPECT_EQ(frmMain->trvPath->currentIndex(), Node("work"));
    QTest::keyClick(frmMain->trvPath, Qt::Key_Shift);  // any key release brings it back
    QApplication::processEvents();  // the key-up handler runs after the queued events
    EXPECT_EQ(frmMain->flbFiles->List().Directory(), home / "Desktop/work");

    menu.clear();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, {}, {});  // as the Menu key sends it
    QApplication::sendEvent(frmMain->trvPath, &menuKey);
    EXPECT_EQ(menu.size(), 4u);
    menu.clear();
    QTest::keyClick(frmMain->trvPath, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(menu.size(), 4u);
}

TEST_F(FileSelectionTest, ARefusedRenameIsShownAndTheNodeKeepsItsLabel) {
    ShowMain();
    const QModelIndex work = Node("work");
    frmMain->trvPath->Model().setData(work, QStringLiteral("other"), Qt::EditRole);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QString::fromStdString(std::string("Rename to other failed: ") +
                                                    std::strerror(EEXIST) + "."));
    EXPECT_EQ(work.data().toString(), QStringLiteral("work"));
    frmMain->trvPath->Model().setData(work, QStringLiteral("done"), Qt::EditRole);
    EXPECT_EQ(work.data().toString(), QStringLiteral("done"));
    EXPECT_TRUE(IsDirectory(home / "Desktop/done"));
}

TEST_F(FileSelectionTest, F2RenamesTheFolderInPlaceAndTheKeyReleaseMovesTheList) {
    ShowMain();
    ClickNode(Node("work"));
    QTest::keyClick(frmMain->trvPath, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, frmMain->trvPath) << "the in-place editor is open";
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "job");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the editor commits through a queued call
    EXPECT_TRUE(IsDirectory(home / "Desktop/job"));
    EXPECT_EQ(Node("job"), frmMain->trvPath->currentIndex());
    QTest::keyClick(frmMain->trvPath, Qt::Key_Shift);
    QApplication::processEvents();  // the key-up handler runs after the queued events
    EXPECT_EQ(frmMain->flbFiles->List().Directory(), home / "Desktop/job");
    EXPECT_TRUE(shown.empty());
}

TEST_F(FileSelectionTest, ReplaceRewritesTheListedFilesAndStopsAtAReadOnlyOne) {
    const std::string w = home / "Desktop/work";
    WriteFile(w + "/1.txt", "one cat\nbegin\nend\n");
    WriteFile(w + "/2.txt", "cat\n", 0444);
    WriteFile(w + "/3.txt", "cat\n");
    WriteFile(w + "/4.log", "cat\n");
    ShowMain();
    ClickNode(Node("work"));
    frmMain->txtMask->setText(QStringLiteral("1.txt;*.log"));
    QTest::mouseClick(frmMain->cmdAppl, Qt::LeftButton);
    EXPECT_EQ(Names(), "1.txt 4.log");

    Type(frmMain->memSrc, QStringLiteral("cat"));
    Type(frmMain->memRepl, QStringLiteral("dog"));
    QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ReadFile(w + "/1.txt"), "one dog\r\nbegin\r\nend\r\n");
    EXPECT_EQ(ReadFile(w + "/4.log"), "dog\r\n");

    frmMain->memSrc->clear();
    frmMain->memRepl->clear();
    Type(frmMain->memSrc, QStringLiteral("begin\nend\n"));
    Type(frmMain->memRepl, QStringLiteral("B\nE"));
    QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
    EXPECT_EQ(ReadFile(w + "/1.txt"), "one dog\r\nB\r\nE\r\n");

    frmMain->txtMask->setText(QStringLiteral("*.txt"));
    QTest::mouseClick(frmMain->cmdAppl, Qt::LeftButton);
    frmMain->memSrc->clear();
    frmMain->memRepl->clear();
    Type(frmMain->memSrc, QStringLiteral("dog"));
    Type(frmMain->memRepl, QStringLiteral("cow"));
    QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QString::fromStdString("Cannot create file " + w +
                                                    "/2.txt: " + std::strerror(EACCES) + "."));
    EXPECT_EQ(ReadFile(w + "/1.txt"), "one cow\r\nB\r\nE\r\n");
    EXPECT_EQ(ReadFile(w + "/2.txt"), "cat\n");
    EXPECT_EQ(ReadFile(w + "/3.txt"), "cat\n");

    QTest::mouseClick(frmMain->cmdAppl, Qt::LeftButton);  // the window goes on working
    EXPECT_EQ(shown.size(), 1u);
}

// A folder whose name is not valid UTF-8 shows with a stand-in character; confirming that
// label unchanged must keep the name's bytes, while an edited label gives the typed name.
// Mouse and key events with the time stamps a real hand gives them, which QTest's own
// helpers space wider than any double-click.
void SendMouse(QWidget* widget, QEvent::Type type, quint64 at) {
    const QPoint centre = widget->rect().center();
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, centre, widget->mapToGlobal(centre), Qt::LeftButton, held, {});
    event.setTimestamp(at);
    QApplication::sendEvent(widget, &event);
}
void SendKey(QWidget* widget, QEvent::Type type, quint64 at, bool autoRepeat = false) {
    QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
    event.setTimestamp(at);
    QApplication::sendEvent(widget, &event);
}

// "BAR" for "BARx": each run adds one "x".
TEST_F(FileSelectionTest, OneGestureOnReplaceIsOneRun) {
    const std::string file = home / "Desktop/work/a.txt";
    WriteFile(file, "BAR\n");
    ShowMain();
    ClickNode(Node("work"));
    Type(frmMain->memSrc, QStringLiteral("BAR"));
    Type(frmMain->memRepl, QStringLiteral("BARx"));
    QWidget* button = frmMain->cmdRepl;
    const int interval = QApplication::doubleClickInterval();

    SendMouse(button, QEvent::MouseButtonPress, 100000);  // a double-click
    SendMouse(button, QEvent::MouseButtonRelease, 100080);
    SendMouse(button, QEvent::MouseButtonDblClick, 100200);
    SendMouse(button, QEvent::MouseButtonRelease, 100260);
    EXPECT_EQ(ReadFile(file), "BARx\r\n") << "a double-click";
    SendMouse(button, QEvent::MouseButtonPress, 100260 + interval);  // a click after it
    SendMouse(button, QEvent::MouseButtonRelease, 100300 + interval);
    EXPECT_EQ(ReadFile(file), "BARxx\r\n") << "a deliberate click after the interval";

    button->setFocus();
    SendKey(button, QEvent::KeyPress, 200000);  // Enter held down
    for (quint64 at = 200500; at < 201000; at += 33) {
        SendKey(button, QEvent::KeyPress, at, true);
    }
    SendKey(button, QEvent::KeyRelease, 201100);  // and as X may report it, unmarked
    SendKey(button, QEvent::KeyPress, 201100);
    SendKey(button, QEvent::KeyRelease, 201200);
    EXPECT_EQ(ReadFile(file), "BARxxx\r\n") << "a held Enter";
    SendKey(button, QEvent::KeyPress, 201300);  // pressed again
    SendKey(button, QEvent::KeyRelease, 201380);
    EXPECT_EQ(ReadFile(file), "BARxxxx\r\n") << "Enter pressed again";
}

TEST_F(FileSelectionTest, AnUnchangedLabelRenamesNothingAndAnEditedOneTakesTheTypedName) {
    const std::string latin = "Lat\xE9";  // a Latin-1 byte
    ::mkdir((home / ("Desktop/" + latin)).c_str(), 0755);
    ShowMain();
    auto& model = frmMain->trvPath->Model();
    const QModelIndex root = model.index(0, 0);
    QModelIndex node;
    for (int row = 0; row < model.rowCount(root); ++row) {
        const QModelIndex child = model.index(row, 0, root);
        if (vcl::FolderTreeModel::NodeOf(child)->caption == latin) node = child;
    }
    ASSERT_TRUE(node.isValid());
    model.setData(node, node.data(Qt::EditRole), Qt::EditRole);  // confirmed as shown
    EXPECT_TRUE(IsDirectory(home / ("Desktop/" + latin)));
    EXPECT_EQ(ListFolder(home / "Desktop"), latin + " other start.txt work");
    model.setData(node, QStringLiteral("Latin"), Qt::EditRole);
    EXPECT_EQ(ListFolder(home / "Desktop"), "Latin other start.txt work");
    EXPECT_TRUE(shown.empty());
}

TEST_F(FileSelectionTest, TheListNeverScrollsSidewaysAndShowsWhereTheFocusIs) {
    for (int i = 0; i < 20; ++i) WriteFile(home / ("Desktop/" + std::to_string(i) + ".txt"), "");
    WriteFile(home / ("Desktop/" + std::string(80, 'w') + ".txt"), "");  // wider than the list
    ShowMain();
    vcl::TFileListBox* list = frmMain->flbFiles;
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    EXPECT_GE(list->viewport()->height() / vcl::TFileListBox::kItemHeight, 7) << "seven rows shown";
    // After a refill nothing is selected, and the focus rectangle stands on the first name.
    EXPECT_EQ(list->List().ItemIndex(), -1);
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
}

// X reports a held key as release/press pairs with one time stamp each; the list follows
// the tree once, when the key is really released.
TEST_F(FileSelectionTest, AHeldArrowKeyMovesTheListOnceWhenReleased) {
    ::mkdir((home / "Desktop/a").c_str(), 0755);
    ::mkdir((home / "Desktop/b").c_str(), 0755);
    ShowMain();
    auto* tree = frmMain->trvPath;
    tree->setFocus();
    int refills = 0;
    QObject::connect(frmMain->flbFiles->model(), &QAbstractItemModel::modelReset,
                     [&] { ++refills; });
    const auto send = [tree](QEvent::Type type, quint64 time) {
        QKeyEvent event(type, Qt::Key_Down, Qt::NoModifier);
        event.setTimestamp(time);
        QApplication::sendEvent(tree, &event);
    };
    send(QEvent::KeyPress, 100);
    for (quint64 time : {130, 160, 190}) {  // repeats: a release and a press at once
        send(QEvent::KeyRelease, time);
        send(QEvent::KeyPress, time);
        QApplication::processEvents();  // the pairs come 30 ms apart
    }
    send(QEvent::KeyRelease, 220);  // the real release
    QApplication::processEvents();
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(frmMain->flbFiles->List().Directory(), tree->Path());
}

TEST_F(FileSelectionTest, OpenInTheFolderMenuReportsAFolderTheDesktopCannotOpen) {
    ShowMain();
    std::vector<QString> opened;
    vcl::TheServices().runMenu = [](QMenu& menu, const QPoint&) { menu.actions()[0]->trigger(); };
    for (const bool desktopOpensIt : {true, false}) {
        vcl::TheServices().openAddress = [&](const QString& address) {
            opened.push_back(address);
            return desktopOpensIt;
        };
        ClickNode(Node("work"), Qt::RightButton);
    }
    const QString url = QString::fromStdString("file://" + home / "Desktop/work");
    EXPECT_EQ(opened, (std::vector<QString>{url, url}));
    ASSERT_EQ(shown.size(), 1u) << "only for the folder the desktop could not open";
    EXPECT_EQ(shown[0].text,
              QString::fromStdString("Cannot open folder " + home / "Desktop/work."));
}

// What a replace run shows while it works, seen every 20 ms from inside its event loop.
// The progress window of a long run, while it is shown.
app::TfrmProgress* ShownProgress() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* progress = dynamic_cast<app::TfrmProgress*>(window);
        if (progress && progress->isVisible()) return progress;
    }
    return nullptr;
}

struct ProgressWatch {
    QElapsedTimer clock;
    qint64 shownAfterMs = -1;
    const QWindow* above = nullptr;  // the window the window manager keeps it above
    bool stopOnSight = false;
    QTimer timer;
    ProgressWatch() {
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [this] {
            app::TfrmProgress* progress = ShownProgress();
            if (!progress || shownAfterMs >= 0) return;
            shownAfterMs = clock.elapsed();
            above = progress->windowHandle()->transientParent();
            if (stopOnSight) QTest::mouseClick(progress->cmdStop, Qt::LeftButton);
        });
        timer.start(20);
    }
};

TEST_F(FileSelectionTest, AShortRunShowsNoProgressWindow) {
    WriteFile(home / "Desktop/work/a.txt", "ab\n");
    ShowMain();
    ClickNode(Node("work"));
    Type(frmMain->memSrc, QStringLiteral("ab"));
    Type(frmMain->memRepl, QStringLiteral("x"));
    ProgressWatch watch;
    QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
    EXPECT_EQ(watch.shownAfterMs, -1);
    EXPECT_EQ(ReadFile(home / "Desktop/work/a.txt"), "x\r\n");
    EXPECT_EQ(QApplication::focusWidget(), frmMain->cmdRepl);
}

TEST_F(FileSelectionTest, ALongRunShowsItsProgressAfterHalfASecondAndStopsOnRequest) {
    const std::string big = ReadyForALongRun();
    ProgressWatch watch;
    watch.stopOnSight = true;
    QElapsedTimer run;
    run.start();
    QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
    const qint64 took = run.elapsed();
    EXPECT_GE(watch.shownAfterMs, 450) << "not before the delay";
    EXPECT_EQ(watch.above, frmMain->windowHandle());
    EXPECT_LE(took - watch.shownAfterMs, 1500) << "the stop is taken up at once";
    EXPECT_TRUE(ReadFile(home / "Desktop/work/big.txt") == big) << "given up before its save";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Замена прервана. Изменено файлов: 0; остальные файлы "
                                            "остались как были. Отменить сделанное можно "
                                            "командой «Отменить последнюю замену»."));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The main window is activated again through the window system: a moment later.
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() == frmMain->cmdRepl; }))
        << "the focus returns to the Replace button";
}

// A stopped run says how many files it changed; those before the stop keep their new text.
TEST_F(FileSelectionTest, AStoppedRunSaysHowManyFilesItChanged) {
    WriteFile(home / "Desktop/work/1.txt", "ab\n");
    WriteFile(home / "Desktop/work/2.txt", "ab\n");
    const std::string big = ReadyForALongRun();  // listed after them
    ProgressWatch watch;
    watch.stopOnSight = true;
    QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
    EXPECT_EQ(ReadFile(home / "Desktop/work/2.txt"), "x\r\n");
    EXPECT_TRUE(ReadFile(home / "Desktop/work/big.txt") == big) << "given up before its save";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Замена прервана. Изменено файлов: 2; остальные файлы "
                                            "остались как были. Отменить сделанное можно "
                                            "командой «Отменить последнюю замену»."));
}

// Closing the main window during a run stops the run after the file at hand, as Прервать
// does, and then closes the window, which ends the program.
TEST_F(FileSelectionTest, ClosingTheMainWindowDuringALongRunStopsItAndThenCloses) {
    const std::string big = ReadyForALongRun();
    ProgressWatch watch;  // closes the main window once the progress shows
    QObject::connect(&watch.timer, &QTimer::timeout, [&] {
        if (watch.shownAfterMs >= 0 && frmMain->isVisible()) frmMain->close();
    });
    int exitCode = -1;
    QTimer::singleShot(0, [] { QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton); });
    QTimer hang;  // ends the loop should the window never close; gone with the test
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { vcl::Application()->Terminate(); });
    hang.start(20000);
    exitCode = vcl::Application()->Run();
    EXPECT_TRUE(hang.isActive()) << "the window did not close";
    EXPECT_EQ(exitCode, 0);
    EXPECT_GE(watch.shownAfterMs, 0) << "the run was long enough to be closed during";
    EXPECT_FALSE(frmMain->isVisible()) << "closed once the run stopped";
    EXPECT_TRUE(ReadFile(home / "Desktop/work/big.txt") == big) << "given up before its save";
    EXPECT_TRUE(shown.empty());
}

TEST_F(FileSelectionTest, AnErrorDuringALongRunClosesTheProgressWindowThenShowsTheBox) {
    const std::string w = home / "Desktop/work";
    WriteFile(w + "/1.txt", ManyMatchingLines(20'000'000));  // seconds of work
    WriteFile(w + "/2.txt", "ab\n", 0444);
    ShowMain();
    ClickNode(Node("work"));
    Type(frmMain->memSrc, QStringLiteral("a"));
    Type(frmMain->memRepl, QStringLiteral("aa"));
    bool progressOpenAtTheBox = true;
    vcl::TheServices().showErrorBox = [&](const vcl::ErrorBoxContent& box) {
        progressOpenAtTheBox = ShownProgress();
        shown.push_back(box);
    };
    ProgressWatch watch;
    // A second click on Replace while the run works is dropped, not queued for later.
    QTimer::singleShot(100, [] {
        QPushButton* replace = frmMain->cmdRepl;
        QTest::mouseClick(frmMain->windowHandle(), Qt::LeftButton, {},
                          replace->mapTo(frmMain, replace->rect().center()));
    });
    QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_GE(watch.shownAfterMs, 0) << "the run was long enough to show its progress";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QString::fromStdString("Cannot create file " + w +
                                                    "/2.txt: " + std::strerror(EACCES) + "."));
    EXPECT_FALSE(progressOpenAtTheBox);
    EXPECT_EQ(ReadFile(w + "/1.txt").substr(0, 10), "aab\r\naab\r\n") << "replaced once";
}

// Shift+F10 opens a text box's menu as the Menu key does, and Qt's own entries in it are in
// Russian like the program's, whatever the locale.
TEST_F(FileSelectionTest, ShiftF10OpensATextBoxsMenuWithItsStandardEntriesInRussian) {
    ShowMain();
    std::vector<QString> entries;
    vcl::TheServices().runMenu = [&](QMenu& menu, const QPoint&) {
        for (QAction* entry : menu.actions()) entries.push_back(entry->text());
    };
    for (vcl::TMemo* box : {frmMain->memSrc, frmMain->memRepl}) {
        entries.clear();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F10, Qt::ShiftModifier);
        ASSERT_FALSE(entries.empty()) << "no menu";
        EXPECT_TRUE(std::any_of(
            entries.begin(), entries.end(),
            [](const QString& entry) { return entry.startsWith(QStringLiteral("&Копировать\t")); }))
            << [&] {
                   QString all;
                   for (const QString& e : entries) all += e + QLatin1Char('|');
                   return all.toStdString();
               }();
        ASSERT_GE(entries.size(), 2u);
        EXPECT_EQ(entries[entries.size() - 2], QStringLiteral("Кодировка файлов не в UTF-8"));
        EXPECT_EQ(entries.back(), QStringLiteral("Переводы строк"));
    }
}

// "Включая вложенные папки" in the mask box's menu (Shift+F10): the list shows the tree's
// files as relative paths, a replace takes them all, and the choice is kept.
TEST_F(FileSelectionTest, TheMaskBoxsMenuTakesInSubfolders) {
    const std::string w = home / "Desktop/work";
    ::mkdir((w + "/sub").c_str(), 0755);
    ::mkdir((w + "/.hidden").c_str(), 0755);
    WriteFile(w + "/a.txt", "cat\n");
    WriteFile(w + "/sub/b.txt", "cat\n");
    WriteFile(w + "/.hidden/c.txt", "cat\n");
    ShowMain();
    ClickNode(Node("work"));
    EXPECT_EQ(Names(), "a.txt");
    const auto toggle = [] {
        vcl::TheServices().runMenu = [](QMenu& menu, const QPoint&) {
            for (QAction* entry : menu.actions()) {
                if (entry->text() == QStringLiteral("Включая вложенные папки")) entry->trigger();
            }
        };
        frmMain->txtMask->setFocus();
        QTest::keyClick(frmMain->txtMask, Qt::Key_F10, Qt::ShiftModifier);
    };
    toggle();
    EXPECT_EQ(Names(), "a.txt sub/b.txt");
    EXPECT_TRUE(app::ChosenSubfolders());
    Type(frmMain->memSrc, QStringLiteral("cat"));
    Type(frmMain->memRepl, QStringLiteral("dog"));
    QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ReadFile(w + "/a.txt"), "dog\r\n");
    EXPECT_EQ(ReadFile(w + "/sub/b.txt"), "dog\r\n");
    EXPECT_EQ(ReadFile(w + "/.hidden/c.txt"), "cat\n");
    toggle();  // and off again, for the tests after this one
    EXPECT_EQ(Names(), "a.txt");
    EXPECT_FALSE(app::ChosenSubfolders());
}

// Picks an entry of a submenu of a text box's context menu; tells which entry was checked
// when the menu opened.
QString UseTextBoxSubmenu(vcl::TMemo* box, const QString& submenu, const QString& pick) {
    QString checked;
    vcl::TheServices().runMenu = [&](QMenu& menu, const QPoint&) {
        for (QAction* entry : menu.actions()) {
            if (!entry->menu() || entry->text() != submenu) continue;
            for (QAction* page : entry->menu()->actions()) {
                if (page->isChecked()) checked = page->text();
                if (page->text() == pick) page->trigger();
            }
        }
    };
    QContextMenuEvent event(QContextMenuEvent::Mouse, {5, 5}, box->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(box->viewport(), &event);
    return checked;
}

QString UseCodePageMenu(vcl::TMemo* box, const QString& pick) {
    return UseTextBoxSubmenu(box, QStringLiteral("Кодировка файлов не в UTF-8"), pick);
}

TEST_F(FileSelectionTest, TheCodePageChosenInATextBoxsMenuIsKeptAndUsed) {
    const std::string w = home / "Desktop/work";
    WriteFile(w + "/koi8.txt", "\xF0\xD2\xC9\xD7\xC5\xD4\n");  // "Привет" in KOI8-R
    WriteFile(w + "/utf8.txt", "Привет\n");
    ShowMain();
    EXPECT_EQ(UseCodePageMenu(frmMain->memSrc, QStringLiteral("KOI8-R")),
              QStringLiteral("Автоматически"));
    // As after a restart: new windows read the choice back.
    WindowsTest::TearDown();
    WindowsTest::SetUp();
    ShowMain();
    EXPECT_EQ(UseCodePageMenu(frmMain->memRepl, QString()), QStringLiteral("KOI8-R"));
    ClickNode(Node("work"));
    frmMain->memSrc->setPlainText(QStringLiteral("Привет"));
    frmMain->memRepl->setPlainText(QStringLiteral("Здравствуй"));
    QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ReadFile(w + "/koi8.txt"), "\xFA\xC4\xD2\xC1\xD7\xD3\xD4\xD7\xD5\xCA\r\n");
    EXPECT_EQ(ReadFile(w + "/utf8.txt"), "Здравствуй\r\n");
    app::SetChosenCodePage("auto");
}

TEST_F(FileSelectionTest, TheLineBreaksChosenInATextBoxsMenuAreKeptAndUsed) {
    const std::string w = home / "Desktop/work";
    WriteFile(w + "/lf.txt", "one\ncat\ntwo");
    WriteFile(w + "/mixed.txt", "cat\r\nx\ry\n");
    const QString menu = QStringLiteral("Переводы строк");
    ShowMain();
    EXPECT_EQ(UseTextBoxSubmenu(frmMain->memSrc, menu, QStringLiteral("Как в файле")),
              QStringLiteral("CR LF, как в Windows"));
    WindowsTest::TearDown();  // as after a restart
    WindowsTest::SetUp();
    ShowMain();
    EXPECT_EQ(UseTextBoxSubmenu(frmMain->memRepl, menu, QString()), QStringLiteral("Как в файле"));
    ClickNode(Node("work"));
    Type(frmMain->memSrc, QStringLiteral("cat"));
    Type(frmMain->memRepl, QStringLiteral("dog"));
    QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ReadFile(w + "/lf.txt"), "one\ndog\ntwo");
    EXPECT_EQ(ReadFile(w + "/mixed.txt"), "dog\r\nx\ry\n");
    UseTextBoxSubmenu(frmMain->memSrc, menu, QStringLiteral("CR LF, как в Windows"));
    EXPECT_EQ(app::ChosenBreakMode(), BreakMode::kCrLf);
    QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
    EXPECT_EQ(ReadFile(w + "/lf.txt"), "one\r\ndog\r\ntwo");
}

// The folder tree's menu and the main window's shortcut take the last replace back, after a
// question, and report what they restored and what they left.
TEST_F(FileSelectionTest, TheLastReplaceIsUndoneFromTheTreesMenuAndByItsShortcut) {
    const std::string w = home / "Desktop/work";
    WriteFile(w + "/a.txt", "cat\n");
    WriteFile(w + "/b.txt", "cat\n");
    ShowMain();
    ClickNode(Node("work"));
    QString entry;  // the entry's text as the menu showed it; empty where it was disabled
    const auto openMenu = [&] {
        entry.clear();
        vcl::TheServices().runMenu = [&](QMenu& menu, const QPoint&) {
            for (QAction* a : menu.actions()) {
                if (!a->text().startsWith(QStringLiteral("Отменить последнюю замену"))) continue;
                if (!a->isEnabled()) continue;
                entry = a->text();
                a->trigger();
            }
        };
        frmMain->trvPath->setFocus();
        QTest::keyClick(frmMain->trvPath, Qt::Key_F10, Qt::ShiftModifier);
    };
    QString asked;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    vcl::TheServices().askBox = [&](const vcl::ErrorBoxContent& box) {
        asked = box.text;
        return answer;
    };
    openMenu();
    EXPECT_TRUE(entry.isEmpty()) << "nothing to undo: the entry is disabled";
    EXPECT_TRUE(asked.isEmpty());
    Type(frmMain->memSrc, QStringLiteral("cat"));
    Type(frmMain->memRepl, QStringLiteral("dog"));
    QTest::mouseClick(frmMain->cmdRepl, Qt::LeftButton);
    ASSERT_EQ(ReadFile(w + "/a.txt"), "dog\r\n");
    WriteFile(w + "/b.txt", "mine\n");
    answer = QMessageBox::No;
    openMenu();
    EXPECT_EQ(entry, QString::fromStdString("Отменить последнюю замену (" + w + ", 2 файла)"));
    EXPECT_EQ(asked, QString::fromStdString("Отменить последнюю замену в папке " + w +
                                            "?\nПрежний текст получат 2 файла; файлы, "
                                            "изменённые после замены, останутся как есть."));
    EXPECT_EQ(ReadFile(w + "/a.txt"), "dog\r\n") << "the answer was no";
    answer = QMessageBox::Yes;
    openMenu();
    EXPECT_EQ(ReadFile(w + "/a.txt"), "cat\n");
    EXPECT_EQ(ReadFile(w + "/b.txt"), "mine\n");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QString::fromStdString("Восстановлен прежний текст: 1 файл.\n"
                                                    "Оставлены как есть: 1 файл:\n" +
                                                    w + "/b.txt (изменён после замены)"));
    // The undo is a run of its own: the shortcut takes it back in turn.
    asked.clear();
    QTest::keyClick(frmMain->memSrc, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(ReadFile(w + "/a.txt"), "dog\r\n");
    answer = QMessageBox::No;
    openMenu();
    EXPECT_EQ(entry, QString::fromStdString("Отменить последнюю замену (" + w + ", 1 файл)"));
    EXPECT_TRUE(asked.contains(QStringLiteral("Прежний текст получит 1 файл;")))
        << asked.toStdString();
}

// The preview opens from Shift+Enter on Replace (which then runs nothing), lists the files
// that would change with their counts, and its Replace writes them, reporting a file that
// changed since.
TEST_F(FileSelectionTest, ThePreviewShowsTheChangesAndAppliesThem) {
    const std::string w = home / "Desktop/work";
    WriteFile(w + "/a.txt", "cat cat\ncat\n");
    WriteFile(w + "/b.txt", "dog\r\n");
    WriteFile(w + "/c.txt", "cat\n");
    WriteFile(w + "/n.txt", std::string("cat\0", 4));
    ShowMain();
    ClickNode(Node("work"));
    Type(frmMain->memSrc, QStringLiteral("cat"));
    Type(frmMain->memRepl, QStringLiteral("lion"));
    struct Seen {
        std::vector<QString> rows;
        QString totals;
        std::vector<std::string> changes;
    } seen;
    QTimer poll;  // until the preview window is up, after the preview's run
    poll.start(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* preview = dynamic_cast<app::TfrmPreview*>(QApplication::activeModalWidget());
        if (!preview || !preview->isVisible()) return;
        poll.stop();
        QAbstractItemModel* model = preview->lstFiles->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            seen.rows.push_back(model->index(row, 0).data().toString() + QLatin1Char(' ') +
                                model->index(row, 1).data().toString());
        }
        seen.totals = preview->lblTotals->text();
        seen.changes = ChangesShown(*preview);
        seen.rows.push_back(ReadFile(w + "/a.txt") == "cat cat\ncat\n" ? QStringLiteral("unwritten")
                                                                       : QStringLiteral("written"));
        WriteFile(w + "/c.txt", "cat, said another program\n");
        QTest::mouseClick(preview->cmdRepl, Qt::LeftButton);
    });
    frmMain->cmdRepl->setFocus();
    QTest::keyClick(frmMain->cmdRepl, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(seen.rows, (std::vector<QString>{QStringLiteral("a.txt 2"), QStringLiteral("c.txt 1"),
                                               QStringLiteral("unwritten")}));
    EXPECT_EQ(seen.totals, QStringLiteral("Изменятся: 2 файла, замен: 3. Оставлены как есть: 1 (с "
                                          "байтом NUL: 1, кодировка не вмещает тексты: 0, не "
                                          "читаются: 0)."));
    EXPECT_EQ(seen.changes, (std::vector<std::string>{"1: cat cat → lion cat", "2: cat → lion"}));
    EXPECT_EQ(ReadFile(w + "/a.txt"), "lion cat\r\nlion\r\n");
    EXPECT_EQ(ReadFile(w + "/b.txt"), "dog\r\n");
    EXPECT_EQ(ReadFile(w + "/c.txt"), "cat, said another program\n");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              QString::fromStdString("Изменены после просмотра и оставлены как есть: "
                                     "1 файл:\n" +
                                     w + "/c.txt"));
    // Escape closes the preview, and nothing is written.
    WriteFile(w + "/a.txt", "cat\n");
    bool closed = false;
    QTimer escape;
    escape.start(10);
    QObject::connect(&escape, &QTimer::timeout, [&] {
        auto* preview = dynamic_cast<app::TfrmPreview*>(QApplication::activeModalWidget());
        if (!preview || !preview->isVisible()) return;
        escape.stop();
        QTest::keyClick(preview->lstFiles, Qt::Key_Escape);
        closed = !preview->isVisible();
    });
    QApplication::setActiveWindow(frmMain);  // back from the box and the preview
    frmMain->cmdRepl->setFocus();
    QTest::keyClick(frmMain->cmdRepl, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(closed);
    EXPECT_EQ(ReadFile(w + "/a.txt"), "cat\n");
    // Enter with Shift is never a press of the button, shortcut or not.
    escape.stop();
    frmMain->cmdRepl->clearFocus();
    QTest::keyClick(frmMain->cmdRepl, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(ReadFile(w + "/a.txt"), "cat\n");
    // The file list's menu has the entry too.
    QString entry;
    vcl::TheServices().runMenu = [&](QMenu& menu, const QPoint&) {
        if (!menu.actions().isEmpty()) entry = menu.actions().front()->text();
    };
    frmMain->flbFiles->setFocus();
    QTest::keyClick(frmMain->flbFiles, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(entry, QStringLiteral("Просмотреть изменения…"));
    // Shift+F10 opens the button's menu as the Menu key does.
    entry.clear();
    frmMain->cmdRepl->setFocus();
    QTest::keyClick(frmMain->cmdRepl, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(entry, QStringLiteral("Просмотреть изменения…"));
    // The shortcut the list's entry shows works in the list.
    bool opened = false;
    WithPreview([&](app::TfrmPreview&) { opened = true; }, frmMain->flbFiles);
    EXPECT_TRUE(opened);
    EXPECT_EQ(ReadFile(w + "/a.txt"), "cat\n");
}

// Whatever became of a file while the preview was open, it is left as it now is and named
// with its reason, and the files after it are applied all the same.
TEST_F(FileSelectionTest, FilesRemovedReplacedOrChangedSinceThePreviewAreLeftAndTold) {
    const std::string w = home / "Desktop/work";
    struct Disturbed {
        const char* name;
        std::function<void(const std::string& path)> since;
        const char* left;  // what the file holds after the apply; nullptr: no file
    };
    const std::vector<Disturbed> cases = {
        {"2.txt", [](const std::string& p) { ::unlink(p.c_str()); }, nullptr},
        {"3.txt",
         [](const std::string& p) {
             WriteFile(p + ".new", "cat, put in place\n");
             ::rename((p + ".new").c_str(), p.c_str());
         },
         "cat, put in place\n"},
        {"4.txt", [](const std::string& p) { WriteFile(p, "cat, said another program\n"); },
         "cat, said another program\n"},
    };
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"}) {
        WriteFile(w + "/" + name, "cat\n");
    }
    ShowMain();
    ClickNode(Node("work"));
    Type(frmMain->memSrc, QStringLiteral("cat"));
    Type(frmMain->memRepl, QStringLiteral("lion"));
    WithPreview([&](app::TfrmPreview& preview) {
        for (const Disturbed& c : cases) c.since(w + "/" + c.name);
        QTest::mouseClick(preview.cmdRepl, Qt::LeftButton);
    });
    for (const Disturbed& c : cases) {
        if (c.left) {
            EXPECT_EQ(ReadFile(w + "/" + c.name), c.left) << c.name;
        } else {
            EXPECT_FALSE(Exists(w + "/" + c.name)) << c.name;
        }
    }
    EXPECT_EQ(ReadFile(w + "/1.txt"), "lion\r\n");
    EXPECT_EQ(ReadFile(w + "/5.txt"), "lion\r\n") << "the files after them are applied";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              QString::fromStdString("Изменены после просмотра и оставлены как есть: 2 файла:\n" +
                                     w + "/3.txt\n" + w +
                                     "/4.txt\nУдалены или недоступны после просмотра, "
                                     "оставлены как есть: 1 файл:\n" +
                                     w + "/2.txt"));
}

// A file found changed, replaced or removed since the preview when its changes are shown is
// marked in the list as one that the apply will leave; its old count is no longer shown.
TEST_F(FileSelectionTest, AFileFoundChangedSinceThePreviewIsMarkedInTheList) {
    const std::string w = home / "Desktop/work";
    const struct {
        const char* name;
        std::function<void(const std::string& path)> since;
    } cases[] = {
        {"2.txt", [](const std::string& p) { WriteFile(p, "cat cat, said another program\n"); }},
        {"3.txt",
         [](const std::string& p) {
             WriteFile(p + ".new", "cat\n");  // the same text, another file
             ::rename((p + ".new").c_str(), p.c_str());
         }},
        {"4.txt", [](const std::string& p) { ::unlink(p.c_str()); }},
    };
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"}) {
        WriteFile(w + "/" + name, "cat\n");
    }
    ShowMain();
    ClickNode(Node("work"));
    Type(frmMain->memSrc, QStringLiteral("cat"));
    Type(frmMain->memRepl, QStringLiteral("lion"));
    std::vector<QString> rows;
    std::vector<std::string> changes;
    WithPreview([&](app::TfrmPreview& preview) {
        for (const auto& c : cases) c.since(w + "/" + c.name);
        QAbstractItemModel* model = preview.lstFiles->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            preview.lstFiles->setCurrentIndex(model->index(row, 0));
            rows.push_back(model->index(row, 0).data().toString() + QLatin1Char(' ') +
                           model->index(row, 1).data().toString());
            changes.push_back(ChangesShown(preview).at(0));
        }
    });
    const QString left = QStringLiteral(" (изменён после просмотра, останется как есть) —");
    EXPECT_EQ(rows, (std::vector<QString>{QStringLiteral("1.txt 1"), "2.txt" + left, "3.txt" + left,
                                          "4.txt" + left, QStringLiteral("5.txt 1")}));
    const std::string told = "Файл уже не изменится: он изменён после просмотра.";
    EXPECT_EQ(changes,
              (std::vector<std::string>{"1: cat → lion", told, told, told, "1: cat → lion"}));
}

// The preview's totals: the verb and the noun agree with the count, as Russian has them.
TEST_F(FileSelectionTest, ThePreviewsTotalsAgreeWithTheirCount) {
    const struct {
        int files;
        const char* totals;
    } cases[] = {
        {1, "Изменится: 1 файл, замен: 1."},    {2, "Изменятся: 2 файла, замен: 2."},
        {5, "Изменятся: 5 файлов, замен: 5."},  {11, "Изменятся: 11 файлов, замен: 11."},
        {21, "Изменится: 21 файл, замен: 21."}, {22, "Изменятся: 22 файла, замен: 22."},
    };
    const auto folderOf = [&](int files) {
        return home / "Desktop/other/" + std::to_string(files);
    };
    for (const auto& c : cases) {
        ::mkdir(folderOf(c.files).c_str(), 0755);
        for (int i = 0; i < c.files; ++i) {
            WriteFile(folderOf(c.files) + "/" + std::to_string(i) + ".txt", "cat\n");
        }
    }
    ShowMain();
    Type(frmMain->memSrc, QStringLiteral("cat"));
    Type(frmMain->memRepl, QStringLiteral("lion"));
    for (const auto& c : cases) {
        frmMain->flbFiles->List().ApplyFilePath(folderOf(c.files));
        QString totals;
        WithPreview([&](app::TfrmPreview& preview) {
            totals = preview.lblTotals->text();
            preview.close();
        });
        EXPECT_EQ(totals, QString::fromUtf8(c.totals)) << c.files;
    }
}

// The preview's Заменить applies what was seen once; pressed again it reports nothing more.
TEST_F(FileSelectionTest, ThePreviewAppliesOnceAndReportsOnce) {
    const std::string w = home / "Desktop/work";
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"}) {
        WriteFile(w + "/" + name, "cat\n");
    }
    ShowMain();
    ClickNode(Node("work"));
    Type(frmMain->memSrc, QStringLiteral("cat"));
    Type(frmMain->memRepl, QStringLiteral("lion"));
    bool enabledAfter = true;
    WithPreview([&](app::TfrmPreview& preview) {
        WriteFile(w + "/3.txt", "cat, said another program\n");
        QTest::mouseClick(preview.cmdRepl, Qt::LeftButton);
        enabledAfter = preview.cmdRepl->isEnabled();
        preview.cmdRepl->click();
    });
    EXPECT_FALSE(enabledAfter) << "nothing is left to apply";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              QString::fromStdString("Изменены после просмотра и оставлены как есть: 1 файл:\n" +
                                     w + "/3.txt"));
    EXPECT_EQ(ReadFile(w + "/1.txt"), "lion\r\n") << "replaced once";
}

// Every part of the preview is reached by keyboard: Tab and Shift+Tab go from part to part,
// Home and End to the first and the last file.
TEST_F(FileSelectionTest, ThePreviewsPartsAreReachedByKeyboard) {
    const std::string w = home / "Desktop/work";
    for (const char* name : {"1.txt", "2.txt", "3.txt"}) WriteFile(w + "/" + name, "cat\n");
    ShowMain();
    ClickNode(Node("work"));
    Type(frmMain->memSrc, QStringLiteral("cat"));
    Type(frmMain->memRepl, QStringLiteral("lion"));
    std::vector<QWidget*> focused;
    int rowAfterEnd = -1, columnAfterEnd = -1, rowAfterHome = -1;
    WithPreview([&](app::TfrmPreview& preview) {
        QApplication::setActiveWindow(&preview);
        preview.lstFiles->setFocus();
        QTest::keyClick(preview.lstFiles, Qt::Key_End);
        rowAfterEnd = preview.lstFiles->currentIndex().row();
        columnAfterEnd = preview.lstFiles->currentIndex().column();
        QTest::keyClick(preview.lstFiles, Qt::Key_Home);
        rowAfterHome = preview.lstFiles->currentIndex().row();
        // The window's own focus, whichever window the test's platform holds active.
        for (int k = 0; k < 3; ++k) {
            QTest::keyClick(preview.focusWidget(), Qt::Key_Tab);
            focused.push_back(preview.focusWidget());
        }
        QTest::keyClick(preview.focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        focused.push_back(preview.focusWidget());
        focused.push_back(preview.lstChanges);
        focused.push_back(preview.cmdRepl);
        focused.push_back(preview.cmdClose);
    });
    EXPECT_EQ(rowAfterEnd, 2);
    EXPECT_EQ(columnAfterEnd, 0);
    EXPECT_EQ(rowAfterHome, 0);
    ASSERT_EQ(focused.size(), 7u);
    EXPECT_EQ(focused[0], focused[4]) << "Tab from the list: the changes";
    EXPECT_EQ(focused[1], focused[5]) << "then Заменить";
    EXPECT_EQ(focused[2], focused[6]) << "then Закрыть";
    EXPECT_EQ(focused[3], focused[5]) << "Shift+Tab back to Заменить";
    EXPECT_EQ(ReadFile(w + "/1.txt"), "cat\n");
}

// What the progress window of a long piece of work showed: its title, its count's words,
// how far its bar went, and the window the window manager keeps it above.
struct ProgressSeen {
    QString title, changed;
    int furthest = -1;
    const QWindow* above = nullptr;
    QTimer timer;
    ProgressSeen() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const app::TfrmProgress* progress = ShownProgress();
            if (!progress) return;
            title = progress->windowTitle();
            above = progress->windowHandle()->transientParent();
            changed = progress->lblChanged->text().section(QLatin1Char(':'), 0, 0);
            furthest = std::max(furthest, progress->barBytes->value());
        });
        timer.start(20);
    }
};

// The preview's apply fills its bar as a run does, in a window kept above the preview (a
// window above another one for the window manager, and one that the preview's modality
// lets take its Прервать).
TEST_F(FileSelectionTest, ThePreviewsApplyFillsItsProgressBarAboveThePreview) {
    const std::string w = home / "Desktop/work";
    const std::string big = ManyMatchingLines(8'000'000);  // a second or so of work each
    WriteFile(w + "/0.txt", "ab\n");  // the one whose changes the preview shows
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt"}) WriteFile(w + "/" + name, big);
    ShowMain();
    ClickNode(Node("work"));
    Type(frmMain->memSrc, QStringLiteral("ab"));
    Type(frmMain->memRepl, QStringLiteral("x"));
    std::optional<ProgressSeen> apply;
    const QWindow* previewWindow = nullptr;
    WithPreview([&](app::TfrmPreview& preview) {
        previewWindow = preview.windowHandle();
        apply.emplace();
        QTest::mouseClick(preview.cmdRepl, Qt::LeftButton);
        apply->timer.stop();
    });
    ASSERT_TRUE(apply);
    EXPECT_EQ(ReadFile(w + "/4.txt").substr(0, 3), "x\r\n");
    EXPECT_EQ(apply->title, QStringLiteral("Замена"));
    EXPECT_GT(apply->furthest, 0);
    EXPECT_EQ(apply->above, previewWindow);
}

// The progress window's bar goes by bytes where the work knows them, else by files (as an
// undo does).
TEST_F(WindowsTest, TheProgressBarGoesByBytesOrByFiles) {
    const struct {
        app::RunProgress progress;
        int bar;
    } cases[] = {
        {{.file = 2, .files = 4, .filesDone = 1, .bytesDone = 300, .bytesTotal = 1000}, 300},
        {{.file = 2, .files = 4, .filesDone = 1}, 250},
        {{.file = 1, .files = 4}, 0},
    };
    for (const auto& c : cases) {
        app::TfrmProgress progress(frmMain);
        progress.Show(c.progress);
        EXPECT_EQ(progress.barBytes->value(), c.bar) << c.progress.filesDone;
    }
}

// At start the window repairs a save cut off by a crash, and says so once.
TEST_F(FileSelectionTest, ASaveCutOffByACrashIsRepairedAtStartAndToldOnce) {
    const std::string w = home / "Desktop/work";
    WriteFile(w + "/a.txt", "half written");
    struct stat st {};
    ASSERT_EQ(::stat((w + "/a.txt").c_str(), &st), 0);
    // The journal of a run killed during an in-place save of a.txt.
    const std::string run = home / ".local/state/skorvane/runs/20261217-000000-000000";
    ASSERT_EQ(std::system(("mkdir -p '" + run + "'").c_str()), 0);
    LoggedFile file;
    file.number = 1;
    file.path = w + "/a.txt";
    file.old = StampOf(st);
    file.old.size = 9;
    file.inPlace = true;
    WriteFile(run + "/1", "old text\n");
    WriteFile(run + "/1.new", "half written");  // what the save was writing
    // And b.txt, cut off the same way, then appended to by another program.
    WriteFile(w + "/b.txt", "half writtenmine\n");
    ASSERT_EQ(::stat((w + "/b.txt").c_str(), &st), 0);
    LoggedFile other = file;
    other.number = 2;
    other.path = w + "/b.txt";
    other.old = StampOf(st);
    other.old.size = 9;
    WriteFile(run + "/2", "old text\n");
    WriteFile(run + "/2.new", "half written");
    const RunLogWriter log;
    WriteFile(run + "/log", log.Start({0, w, "*.txt", "old", "new", {}}) + log.Coming(file) +
                                log.Kept(1) + log.NewKept(1) + log.Begun(1) + log.Coming(other) +
                                log.Kept(2) + log.NewKept(2) + log.Begun(2));
    app::RepairCutOffRuns();
    app::RepairCutOffRuns();
    EXPECT_EQ(ReadFile(w + "/a.txt"), "old text\n");
    EXPECT_EQ(ReadFile(w + "/b.txt"), "half writtenmine\n");
    ASSERT_EQ(shown.size(), 1u) << "told once";
    EXPECT_EQ(shown[0].text,
              QString::fromStdString("Сохранение этих файлов было прервано сбоем; им "
                                     "возвращён прежний текст:\n" +
                                     w + "/a.txt\nСохранение файла " + w +
                                     "/b.txt было прервано сбоем, и после этого он изменён; файл "
                                     "оставлен как есть, его прежний текст сохранён в " +
                                     run + "/2"));
}

class NoHomeFolderTest : public HomeFolderTest {
  protected:
    void SetUp() override { SetUpWithHome(gone / "home"); }
    TempFolder gone;  // holds no "home"
};

TEST_F(NoHomeFolderTest, TheRootIsTheFileSystemsRootAndTheListShowsIt) {
    ShowMain();
    EXPECT_EQ(frmMain->trvPath->Path(), "/");
    EXPECT_EQ(frmMain->flbFiles->List().Directory(), "/");
    auto& model = frmMain->trvPath->Model();
    EXPECT_EQ(model.rowCount(model.index(0, 0)) > 0, true);
}

}  // namespace
}  // namespace skorvane::testing
