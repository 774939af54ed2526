// The choice in the preview: a check box for each file and for each change, Space, Ctrl+A
// and Ctrl+Shift+A, the totals of what is kept, and the apply writing exactly that.

#include <sys/resource.h>
#include <sys/stat.h>

#include <QApplication>
#include <QStyle>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/preview.h"
#include "app/search_options_menu.h"
#include "home_folder_fixture.h"
#include "support/temp_folder.h"

namespace skorvane::testing {
namespace {

using app::frmMain;
using app::TfrmPreview;

// Every occurrence in a line is replaced, so that a line has more than one change.
class PreviewChoiceTest : public HomeFolderTest {
  protected:
    void SetUp() override {
        ::mkdir((home / "Desktop").c_str(), 0755);
        ::mkdir(work.c_str(), 0755);
        app::SetChosenSearchOptions({.all = true});
        SetUpWithHome(home.Path());
    }
    void TearDown() override {
        app::SetChosenSearchOptions({});  // for the tests after this one
        HomeFolderTest::TearDown();
    }
    // The work folder listed, and "cat" for "dog" typed.
    void CatForDog() {
        ShowMain();
        frmMain->flbFiles->List().ApplyFilePath(work);
        Type(frmMain->memSrc, QStringLiteral("cat"));
        Type(frmMain->memRepl, QStringLiteral("dog"));
    }

    TempFolder home;
    const std::string work = home / "Desktop/work";
};

// The keys as the user presses them, in the preview's own focus.
void Press(TfrmPreview& preview, QWidget* on, Qt::Key key, Qt::KeyboardModifiers with = {}) {
    QApplication::setActiveWindow(&preview);
    on->setFocus();
    QTest::keyClick(on, key, with);
}
void PressOnChange(TfrmPreview& preview, int row, Qt::Key key, Qt::KeyboardModifiers with = {}) {
    preview.lstChanges->setCurrentIndex(preview.lstChanges->model()->index(row, 0));
    Press(preview, preview.lstChanges, key, with);
}
// A click in the middle of the check box at the left of the row, where the style puts it.
void ClickBox(QAbstractItemView* view, const QModelIndex& index) {
    const QRect row = view->visualRect(index);
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int width = view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(row.left() + margin + width / 2, row.center().y()));
}

// A box as a mark: "+" checked, "-" not, "~" partly.
char Mark(const QModelIndex& index) {
    switch (index.data(Qt::CheckStateRole).toInt()) {
        case Qt::Checked:
            return '+';
        case Qt::Unchecked:
            return '-';
        case Qt::PartiallyChecked:
            return '~';
    }
    return '?';
}
std::string Boxes(const QAbstractItemModel& model) {
    std::string marks;
    for (int row = 0; row < model.rowCount(); ++row) marks += Mark(model.index(row, 0));
    return marks;
}

// a.txt has three changes, two in its first line; b.txt one. Each row goes on from the one
// before; the marks of the files' boxes, of the boxes of the changes of the file at hand, and
// the totals, written out by hand.
TEST_F(PreviewChoiceTest, TheBoxesAndTheTotalsFollowTheKeysAndTheClicks) {
    WriteFile(work + "/a.txt", "cat cat\ncat\n");
    WriteFile(work + "/b.txt", "cat\n");
    CatForDog();
    const struct {
        const char* row;
        std::function<void(TfrmPreview&)> press;
        const char* files;
        const char* changes;
        const char* totals;
        bool applies = true;
    } steps[] = {
        {"as opened", [](TfrmPreview&) {}, "++", "+++", "Изменятся: 2 файла, замен: 4."},
        {"Space drops the second change",
         [](TfrmPreview& p) { PressOnChange(p, 1, Qt::Key_Space); }, "~+", "+-+",
         "Изменятся: 2 файла, замен: 3 из 4."},
        {"and keeps it again", [](TfrmPreview& p) { PressOnChange(p, 1, Qt::Key_Space); }, "++",
         "+++", "Изменятся: 2 файла, замен: 4."},
        {"Ctrl+Shift+A drops every change of the file",
         [](TfrmPreview& p) {
             Press(p, p.lstChanges, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
         },
         "-+", "---", "Изменится: 1 файл из 2, замен: 1 из 4."},
        {"one kept again of none", [](TfrmPreview& p) { PressOnChange(p, 2, Qt::Key_Space); }, "~+",
         "--+", "Изменятся: 2 файла, замен: 2 из 4."},
        {"Ctrl+A keeps every change",
         [](TfrmPreview& p) { Press(p, p.lstChanges, Qt::Key_A, Qt::ControlModifier); }, "++",
         "+++", "Изменятся: 2 файла, замен: 4."},
        {"a click on a change's box",
         [](TfrmPreview& p) { ClickBox(p.lstChanges, p.lstChanges->model()->index(0, 0)); }, "~+",
         "-++", "Изменятся: 2 файла, замен: 3 из 4."},
        {"Ctrl+A in the file list too",
         [](TfrmPreview& p) { Press(p, p.lstFiles, Qt::Key_A, Qt::ControlModifier); }, "++", "+++",
         "Изменятся: 2 файла, замен: 4."},
        {"the click again",
         [](TfrmPreview& p) { ClickBox(p.lstChanges, p.lstChanges->model()->index(0, 0)); }, "~+",
         "-++", "Изменятся: 2 файла, замен: 3 из 4."},
        {"Space in the file list leaves the file partly kept whole",
         [](TfrmPreview& p) { Press(p, p.lstFiles, Qt::Key_Space); }, "++", "+++",
         "Изменятся: 2 файла, замен: 4."},
        {"and again leaves it", [](TfrmPreview& p) { Press(p, p.lstFiles, Qt::Key_Space); }, "-+",
         "---", "Изменится: 1 файл из 2, замен: 1 из 4."},
        {"the other file's box clicked off: its change shown dropped",
         [](TfrmPreview& p) {
             p.lstFiles->setCurrentIndex(p.lstFiles->model()->index(1, 1));
             ClickBox(p.lstFiles, p.lstFiles->model()->index(1, 0));
         },
         "--", "-", "Изменятся: 0 файлов из 2, замен: 0 из 4.", false},
        {"Space on the file whichever column is current",
         [](TfrmPreview& p) { Press(p, p.lstFiles, Qt::Key_Space); }, "-+", "+",
         "Изменится: 1 файл из 2, замен: 1 из 4."},
    };
    std::vector<std::string> seen, expected;
    WithPreview([&](TfrmPreview& preview) {
        for (const auto& step : steps) {
            step.press(preview);
            seen.push_back(std::string(step.row) + ": " + Boxes(*preview.lstFiles->model()) + " " +
                           Boxes(*preview.lstChanges->model()) + " " +
                           preview.lblTotals->text().toStdString() +
                           (preview.cmdRepl->isEnabled() ? "" : " (nothing to apply)"));
            expected.push_back(std::string(step.row) + ": " + step.files + " " + step.changes +
                               " " + step.totals + (step.applies ? "" : " (nothing to apply)"));
        }
    });
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_TRUE(seen[i] == expected[i]) << "\n seen: " << seen[i] << "\n want: " << expected[i];
    }
    EXPECT_EQ(ReadFile(work + "/a.txt"), "cat cat\ncat\n") << "closed without applying";
}

// Each row opens the preview on the same two files, chooses, and applies; the bytes each file
// holds then written out by hand (the run writes CR LF breaks).
TEST_F(PreviewChoiceTest, TheApplyWritesExactlyTheChangesKept) {
    const struct {
        const char* row;
        std::function<void(TfrmPreview&)> choose;
        const char* a;
        const char* b;
    } cases[] = {
        {"every change", [](TfrmPreview&) {}, "dog dog\r\ndog\r\n", "dog\r\n"},
        {"the first and the third", [](TfrmPreview& p) { PressOnChange(p, 1, Qt::Key_Space); },
         "dog cat\r\ndog\r\n", "dog\r\n"},
        {"the second alone",
         [](TfrmPreview& p) {
             Press(p, p.lstChanges, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
             PressOnChange(p, 1, Qt::Key_Space);
         },
         "cat dog\r\ncat\r\n", "dog\r\n"},
        {"each dropped in turn: the file untouched",
         [](TfrmPreview& p) {
             for (int row = 0; row < 3; ++row) PressOnChange(p, row, Qt::Key_Space);
         },
         "cat cat\ncat\n", "dog\r\n"},
        {"the file left: its breaks too",
         [](TfrmPreview& p) { Press(p, p.lstFiles, Qt::Key_Space); }, "cat cat\ncat\n", "dog\r\n"},
        {"left and kept again: all of it",
         [](TfrmPreview& p) {
             Press(p, p.lstFiles, Qt::Key_Space);
             Press(p, p.lstFiles, Qt::Key_Space);
         },
         "dog dog\r\ndog\r\n", "dog\r\n"},
        {"the other file's change dropped",
         [](TfrmPreview& p) {
             Press(p, p.lstFiles, Qt::Key_Down);
             PressOnChange(p, 0, Qt::Key_Space);
         },
         "dog dog\r\ndog\r\n", "cat\n"},
    };
    for (const auto& c : cases) {
        WriteFile(work + "/a.txt", "cat cat\ncat\n");
        WriteFile(work + "/b.txt", "cat\n");
        if (!frmMain->isVisible()) CatForDog();
        WithPreview([&](TfrmPreview& preview) {
            c.choose(preview);
            QTest::mouseClick(preview.cmdRepl, Qt::LeftButton);
        });
        EXPECT_EQ(ReadFile(work + "/a.txt"), c.a) << c.row;
        EXPECT_EQ(ReadFile(work + "/b.txt"), c.b) << c.row;
    }
    EXPECT_TRUE(shown.empty()) << shown.front().text.toStdString();
}

// Typing in the changes searches nothing (the list's own search by typing would make the text
// of every row): "2" stays on the first change, where a search would go to line 2.
TEST_F(PreviewChoiceTest, TypingInTheChangesMovesNothing) {
    WriteFile(work + "/a.txt", "cat cat\ncat\n");
    CatForDog();
    int row = -1;
    WithPreview([&](TfrmPreview& preview) {
        PressOnChange(preview, 0, Qt::Key_2);
        row = preview.lstChanges->currentIndex().row();
    });
    EXPECT_EQ(row, 0);
}

struct Identity {
    ino_t inode = 0;
    timespec modified{};
};
Identity IdentityOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_ino, st.st_mtim};
}

// A file left by its box keeps its inode and its time, and so does one whose every change
// was dropped; the apply's journal entry holds the file written alone, and the main window's
// undo gives it its old text back.
TEST_F(PreviewChoiceTest, FilesLeftAreUntouchedAndTheUndoTakesBackTheRest) {
    WriteFile(work + "/a.txt", "cat cat\ncat\n");
    WriteFile(work + "/b.txt", "cat\n");
    WriteFile(work + "/c.txt", "cat\n");
    const Identity b = IdentityOf(work + "/b.txt"), c = IdentityOf(work + "/c.txt");
    CatForDog();
    WithPreview([&](TfrmPreview& preview) {
        PressOnChange(preview, 0, Qt::Key_Space);
        Press(preview, preview.lstFiles, Qt::Key_Down);
        Press(preview, preview.lstFiles, Qt::Key_Space);
        Press(preview, preview.lstFiles, Qt::Key_Down);
        PressOnChange(preview, 0, Qt::Key_Space);
        QTest::mouseClick(preview.cmdRepl, Qt::LeftButton);
    });
    ASSERT_EQ(ReadFile(work + "/a.txt"), "cat dog\r\ndog\r\n");
    for (const auto& [name, before] : {std::pair{"b.txt", b}, std::pair{"c.txt", c}}) {
        const Identity after = IdentityOf(work + "/" + name);
        EXPECT_EQ(ReadFile(work + "/" + name), "cat\n") << name;
        EXPECT_EQ(after.inode, before.inode) << name;
        EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec) << name;
        EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec) << name;
    }
    QString asked;
    vcl::TheServices().askBox = [&](const vcl::ErrorBoxContent& box) {
        asked = box.text;
        return QMessageBox::Yes;
    };
    QApplication::setActiveWindow(frmMain);
    QTest::keyClick(frmMain->memSrc, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(asked.contains(QStringLiteral("Прежний текст получит 1 файл;")))
        << asked.toStdString();
    EXPECT_EQ(ReadFile(work + "/a.txt"), "cat cat\ncat\n");
    EXPECT_EQ(ReadFile(work + "/b.txt"), "cat\n");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.toStdString(), "Восстановлен прежний текст: 1 файл.");
}

// A file changed by another program after the preview is left as it now is whatever was
// chosen of it, and the choice of the others is applied all the same.
TEST_F(PreviewChoiceTest, AFileChangedSinceThePreviewIsLeftWithItsChoice) {
    WriteFile(work + "/a.txt", "cat cat\n");
    WriteFile(work + "/b.txt", "cat cat\n");
    CatForDog();
    WithPreview([&](TfrmPreview& preview) {
        PressOnChange(preview, 0, Qt::Key_Space);
        Press(preview, preview.lstFiles, Qt::Key_Down);
        PressOnChange(preview, 1, Qt::Key_Space);
        WriteFile(work + "/b.txt", "cat cat, said another program\n");
        QTest::mouseClick(preview.cmdRepl, Qt::LeftButton);
    });
    EXPECT_EQ(ReadFile(work + "/a.txt"), "cat dog\r\n");
    EXPECT_EQ(ReadFile(work + "/b.txt"), "cat cat, said another program\n");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.toStdString(),
              "Изменены после просмотра и оставлены как есть: 1 файл:\n" + work + "/b.txt");
}

// The changes of the file at hand as they are read out: each with the number of the line it
// begins in, a break inside it (a pattern's) as a mark; a file whose breaks alone change
// says so.
TEST_F(PreviewChoiceTest, EachChangeIsShownWithItsLine) {
    WriteFile(work + "/a.txt", "one\ncat\nx cat\nx\n");
    WriteFile(work + "/b.txt", "no match\n");
    app::SetChosenSearchOptions({.regex = true, .all = true});
    ShowMain();
    frmMain->flbFiles->List().ApplyFilePath(work);
    Type(frmMain->memSrc, QStringLiteral("cat\\nx"));
    Type(frmMain->memRepl, QStringLiteral("dog"));
    std::vector<std::string> a, b;
    WithPreview([&](TfrmPreview& preview) {
        a = ChangesShown(preview);
        preview.lstFiles->setCurrentIndex(preview.lstFiles->model()->index(1, 0));
        b = ChangesShown(preview);
    });
    EXPECT_EQ(a,
              (std::vector<std::string>{"2: cat\\r\\nx cat → dog cat", "3: x cat\\r\\nx → x dog"}));
    EXPECT_EQ(b, std::vector<std::string>{"Изменятся только переводы строк."});
}

// Bytes of address space this process has mapped now.
std::uint64_t MappedNow() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

// The changes of a file that do not fit in the memory left are told as such, and the window
// goes on: the other file's changes are shown, and the apply writes both.
TEST_F(PreviewChoiceTest, ChangesThatDoNotFitInMemoryAreTold) {
    if (!kAddressSpaceLimitsWork) GTEST_SKIP() << "the sanitizers reserve the address space";
    std::string big;
    for (int i = 0; i < 1'000'000; ++i) big += "cat\n";  // a million changes, 48 MB of them
    WriteFile(work + "/a.txt", "cat\n");
    WriteFile(work + "/b.txt", big);
    CatForDog();
    std::size_t bigRows = 1, smallRows = 0;
    WithPreview([&](TfrmPreview& preview) {
        rlimit before{};
        ::getrlimit(RLIMIT_AS, &before);
        rlimit limited = before;
        limited.rlim_cur = MappedNow() + 32 * 1024 * 1024;
        ::setrlimit(RLIMIT_AS, &limited);
        preview.lstFiles->setCurrentIndex(preview.lstFiles->model()->index(1, 0));
        ::setrlimit(RLIMIT_AS, &before);
        bigRows = static_cast<std::size_t>(preview.lstChanges->model()->rowCount());
        preview.lstFiles->setCurrentIndex(preview.lstFiles->model()->index(0, 0));
        smallRows = static_cast<std::size_t>(preview.lstChanges->model()->rowCount());
        QTest::mouseClick(preview.cmdRepl, Qt::LeftButton);
    });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.toStdString(), "Text exceeds memo capacity.");
    EXPECT_EQ(bigRows, 0u);
    EXPECT_EQ(smallRows, 1u);
    EXPECT_EQ(ReadFile(work + "/a.txt"), "dog\r\n");
    EXPECT_EQ(ReadFile(work + "/b.txt").substr(0, 10), "dog\r\ndog\r\n");
}

}  // namespace
}  // namespace skorvane::testing
