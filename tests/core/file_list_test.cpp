/*
 * Tests FileList against a temporary folder that holds plain, hidden and read-only files, a
 * subfolder, a FIFO, and symlinks to a file and to a folder. SetUp enters that folder before
 * building the list, because the list starts from the current directory and moves it when its
 * folder changes; TearDown goes back to where the process was. The change callback counts name
 * refills, and a counting cursor records busy and restore calls. Created runs last, after both
 * hooks are set, and its fill is the first refill the tests count.
 */
#include "core/files/file_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/disk/dir_listing.h"
#include "core/errors.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::TempFolder;
using testing::WriteFile;

// Joins the names with single spaces and no trailing blank; an empty list gives "".
std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const auto& n : names) {
        if (!joined.empty()) joined += ' ';
        joined += n;
    }
    return joined;
}

// Counts show and restore calls, so a test can check that each busy cursor was taken back.
class CountingCursor : public BusyCursor {
  public:
    void ShowBusy() override { ++busy; }
    void Restore() override { ++restored; }
    int busy = 0, restored = 0;
};

class FileListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous = CurrentDirectory();
        WriteFile(folder / "b.txt", "");
        WriteFile(folder / "A.TXT", "");
        WriteFile(folder / "c.htm", "");
        WriteFile(folder / "c.html", "");
        WriteFile(folder / ".hidden.txt", "");
        WriteFile(folder / "ro.txt", "", 0444);
        ::mkdir((folder / "dir.txt").c_str(), 0755);
        ::mkdir((folder / "sub").c_str(), 0755);
        WriteFile(folder / "sub/inner.txt", "");
        ::mkfifo((folder / "pipe.txt").c_str(), 0644);
        ::symlink("b.txt", (folder / "link.txt").c_str());
        ::symlink("sub", (folder / "dirlink.txt").c_str());
        // If the folder cannot be entered the test stops here, since every later expectation
        // assumes the list starts in it.
        ASSERT_TRUE(MakeCurrentDirectory(folder.Path()));
        list = std::make_unique<FileList>("*.txt");
        list->SetBusyCursor(&cursor);
        // Only notifications whose flag is true add to the count, so refills counts changes to the
        // names and ignores other notices.
        list->SetOnChange([this](bool names) { refills += names ? 1 : 0; });
        list->Created();
    }
    void TearDown() override { MakeCurrentDirectory(previous); }

    std::string previous;
    TempFolder folder;
    std::unique_ptr<FileList> list;
    CountingCursor cursor;
    int refills = 0;
};

// Only regular, non-hidden files are listed: link.txt is kept because it points to a file, while
// the FIFO, the folder, the folder symlink and .hidden.txt are left out. Sorting ignores case, so
// A.TXT comes before b.txt, and a file matched by two parts is listed once. In "x;; *.txt" the
// blank before the last part stays in it, so nothing matches. A mask with a path lists from that
// subfolder and names each file by its relative path. After any mask change no item is selected.
TEST_F(FileListTest, ListsVisibleRegularFilesMatchingTheMasksSortedIgnoringCase) {
    EXPECT_EQ(list->Directory(), folder.Path());
    EXPECT_EQ(Joined(list->Items()), "A.TXT b.txt link.txt ro.txt");
    const struct {
        const char* mask;
        const char* names;
    } cases[] = {
        {"*.htm;*.txt", "A.TXT b.txt c.htm link.txt ro.txt"},
        {"*.html;*.htm", "c.htm c.html"},
        {"b.txt;*.txt", "A.TXT b.txt link.txt ro.txt"},  // a file two parts match: once
        {"", ""},
        {"*.txt;", "A.TXT b.txt link.txt ro.txt"},
        {"x;; *.txt", ""},               // empty parts find nothing, the blank stays in the pattern
        {"sub/*.txt", "sub/inner.txt"},  // found in a subfolder, named by the path to it
        {"sub/*.txt;*.txt;sub/inner.txt", "A.TXT b.txt link.txt ro.txt sub/inner.txt"},
        {"pipe.txt;dir.txt;dirlink.txt;.hidden.txt", ""},
    };
    for (const auto& c : cases) {
        list->SetMask(c.mask);
        EXPECT_EQ(Joined(list->Items()), c.names) << "mask " << c.mask;
        EXPECT_EQ(list->ItemIndex(), -1);
    }
}

// A mask or folder equal to the current one gives no refill. The mask is compared with its case,
// so "*.TXT" refills even though matching ignores case. Entering "sub" also moves the process's
// current directory.
TEST_F(FileListTest, RefillsOnlyWhenFolderOrMaskReallyChange) {
    EXPECT_EQ(refills, 1);
    list->SetMask("*.txt");
    list->SetDirectory(folder.Path());
    EXPECT_EQ(refills, 1);
    list->SetMask("*.TXT");  // case counts for the mask itself
    EXPECT_EQ(refills, 2);
    list->SetDirectory(folder / "sub");
    EXPECT_EQ(refills, 3);
    EXPECT_EQ(CurrentDirectory(), folder / "sub") << "the current directory follows the list";
}

// The failed change still counts as one refill, yet the folder and the names stay as they were.
TEST_F(FileListTest, AFolderThatCannotBeEnteredLeavesTheListWhereItWas) {
    list->SetDirectory(folder / "missing");
    EXPECT_EQ(list->Directory(), folder.Path());
    EXPECT_EQ(refills, 2) << "listed again";
    EXPECT_EQ(Joined(list->Items()), "A.TXT b.txt link.txt ro.txt");
}

TEST_F(FileListTest, ALongListingShowsTheHourglassAndRestoresTheCursor) {
    EXPECT_EQ(cursor.busy, 0);
    for (int i = 0; i < 100; ++i) WriteFile(folder / ("n" + std::to_string(i) + ".txt"), "");
    // 100 new files plus the four listed give 104 names, enough for one busy cursor and one
    // restore.
    list->Update();  // 104 names
    EXPECT_EQ(cursor.busy, 1);
    EXPECT_EQ(cursor.restored, 1);
}

// ApplyFilePath splits a path into folder, mask and selection: a folder is entered, a listed file
// is selected, and an unlisted file turns its name into the mask. A wildcard name becomes the
// mask, a missing name changes nothing, and a name without "/" is taken from the list's own
// folder.
TEST_F(FileListTest, PointingAtAPathSetsFolderMaskAndSelection) {
    const std::string f = folder.Path();
    ::mkdir((folder / "odd*name").c_str(), 0755);
    const struct {
        std::string path;
        std::string directory;
        std::string mask;
        std::string selected;
    } cases[] = {
        {f + "/sub", f + "/sub", "*.txt", ""},
        {"/", "/", "*.txt", ""},
        {f + "/b.txt", f, "*.txt", "b.txt"},
        {f + "/c.htm", f, "c.htm", "c.htm"},  // not listed: the mask becomes its name
        {f + "/*.htm?", f, "*.htm?", ""},
        {f + "/missing", f, "*.txt", ""},
        {"sub", f + "/sub", "*.txt", ""},  // a name without "/": relative to the list's folder
        {f + "/odd*name", f + "/odd*name", "*.txt", ""},  // a folder, never a mask
        {"", f, "*.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case starts from the same folder and mask, because ApplyFilePath changes both.
        list->SetDirectory(f);
        list->SetMask("*.txt");
        list->ApplyFilePath(c.path);
        EXPECT_EQ(list->Directory(), c.directory);
        EXPECT_EQ(list->Mask(), c.mask);
        EXPECT_EQ(CurrentDirectory(), c.directory);
        const int index = list->ItemIndex();
        EXPECT_EQ(index < 0 ? "" : list->Items()[index], c.selected);
    }
}

// Pointing again at the file already selected returns before the disk is read: the file is deleted
// in between, yet no exception is thrown and no refill follows.
TEST_F(FileListTest, PointingAtTheSelectedFileAgainDoesNothing) {
    list->ApplyFilePath(folder / "b.txt");
    const int before = refills;
    ::unlink((folder / "b.txt").c_str());  // would fail if it were looked at again
    EXPECT_NO_THROW(list->ApplyFilePath(folder / "b.txt"));
    EXPECT_EQ(refills, before);
}

}  // namespace
}  // namespace skorvane
