#include "core/lines/memo_file.h"
#include "core/disk/save_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

#include "core/disk/save_batch.h"
#include "core/disk/save_log.h"
#include "core/errors.h"
#include "core/lines/memo_strings.h"
#include "support/raises.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::Exists;
using testing::ListFolder;
using testing::Raises;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

TEST(TextFile, LoadConvertsBreaksAndSaveWritesTheTextExactly) {
    const struct {
        const char* file;
        const char* saved;
    } cases[] = {
        {"a\nb\n", "a\r\nb\r\n"}, {"a\rb", "a\r\nb"}, {"a\r\r\nb\n\r", "a\r\n\r\nb\r\n\r\n"},
        {"a\r\nb", "a\r\nb"},     {"", ""},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        const std::string path = folder / "f.txt";
        WriteFile(path, c.file);
        TMemoStrings box;
        ASSERT_TRUE(LoadLinesFromFile(box, path));
        SaveLinesToPath(box, path);
        EXPECT_EQ(ReadFile(path), c.saved) << ::testing::PrintToString(std::string(c.file));
    }
    EXPECT_EQ(ListFolder(folder.Path()), "f.txt") << "no temporary file left behind";
}

// A log that keeps nothing: it fails as a journal does whose folder is gone, or whose disk is
// full, where the old file is to come into it after the exchange.
class LogThatCannotKeep : public SaveLog {
  public:
    explicit LogThatCannotKeep(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)) {}
    ~LogThatCannotKeep() override { ::close(fd_); }
    void RenamesComing(const std::vector<Rename>&) override {}
    void HiddenNameComing(const LoadedFile&, const std::string&) override {}
    int Fd() const override { return fd_; }
    std::uint64_t Device() const override {
        struct stat st {};
        ::fstat(fd_, &st);
        return st.st_dev;
    }
    bool Exchanged(const LoadedFile&, const std::string&, int) override {
        throw EFCreateError("Cannot write the undo journal here.", ENOSPC);
    }
    void BeforePlainRename(const LoadedFile&) override {}
    void Renamed(const LoadedFile&, int) override {}
    void InPlaceComing(const LoadedFile&, const TextSource&) override {}
    void InPlaceBegun(const LoadedFile&) override {}
    void InPlaceDone(const LoadedFile&, int) override {}

  private:
    int fd_;
};

// Where the journal cannot keep an old file that an exchange has just taken out of its place,
// the old file stays at its hidden name beside the file (where the next start's repair takes
// it into the journal): the save fails with the journal's error, and no text is lost.
TEST(TextFile, AnOldFileTheJournalCannotKeepStaysBesideItsFile) {
    TempFolder folder, journal;
    const std::string path = folder / "a.txt";
    WriteFile(path, "cat\n");
    TMemoStrings box;
    auto loaded = LoadLinesFromFile(box, path);
    ASSERT_TRUE(loaded);
    box.SetText("dog");
    LogThatCannotKeep log(journal / "log");
    SaveBatch batch;
    batch.SetLog(&log);
    SaveLines(box, std::move(*loaded), batch);
    EXPECT_THROW(batch.Flush(), EFCreateError);
    EXPECT_EQ(ReadFile(path), "dog");
    const std::string names = ListFolder(folder.Path());
    const std::string hidden = names.substr(0, names.find(' '));
    ASSERT_NE(hidden, "a.txt") << names;
    EXPECT_EQ(ReadFile(folder / hidden), "cat\n") << names;
}

TEST(TextFile, AnUnchangedCrLfFileIsNotRewritten) {
    TempFolder folder;
    for (const char* bytes : {"a\r\nb\r\n", "a\r\nb"}) {
        const std::string path = folder / "same.txt";
        WriteFile(path, bytes);
        const struct stat before = StatOf(path);
        TMemoStrings box;
        auto loaded = LoadLinesFromFile(box, path);
        ASSERT_TRUE(loaded);
        box.Put(0, "a");  // an edit that changes nothing
        SaveBatch batch;
        SaveLines(box, std::move(*loaded), batch);
        batch.Flush();
        const struct stat after = StatOf(path);
        EXPECT_EQ(ReadFile(path), bytes);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
}

TEST(TextFile, LoadOfAMissingFileFailsAndKeepsTheText) {
    TempFolder folder;
    TMemoStrings box;
    box.SetText("kept");
    const std::string path = folder / "missing.txt";
    EXPECT_TRUE(Raises<EFOpenError>([&] { LoadLinesFromFile(box, path); },
                                    "Cannot open file " + path + ": " + std::strerror(ENOENT)));
    EXPECT_EQ(box.Text(), "kept");
}

TEST(TextFile, AFileWithANulByteIsNotLoaded) {
    TempFolder folder;
    WriteFile(folder / "bin.txt", std::string("a\0b\n", 4));
    TMemoStrings box;
    box.SetText("kept");
    EXPECT_FALSE(LoadLinesFromFile(box, folder / "bin.txt"));
    EXPECT_EQ(box.Text(), "kept");
}

TEST(TextFile, AReadOnlyFileIsRefusedAndKeptEvenForRootAndInAWritableFolder) {
    TempFolder folder;
    const std::string path = folder / "ro.txt";
    WriteFile(path, "old\n", 0444);
    TMemoStrings box;
    ASSERT_TRUE(LoadLinesFromFile(box, path));
    box.Put(0, "new");
    EXPECT_TRUE(Raises<EFCreateError>([&] { SaveLinesToPath(box, path); },
                                      "Cannot create file " + path + ": " + std::strerror(EACCES)));
    EXPECT_EQ(ReadFile(path), "old\n");
    // Unchanged content is refused too: a read-only file stops the run either way.
    WriteFile(path, "same\r\n", 0444);
    ASSERT_TRUE(LoadLinesFromFile(box, path));
    EXPECT_THROW(SaveLinesToPath(box, path), EFCreateError);
}

// A writer that will not wait: refused while a read lease stands on the file.
bool AWriterMayOpen(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

TEST(TextFile, TheReadLeaseEndsWithTheLoadedFileAlsoWhenAChildWasForkedMeanwhile) {
    TempFolder folder;
    const std::string path = folder / "a.txt";
    WriteFile(path, "text\n");
    for (const bool fork : {false, true}) {
        SCOPED_TRACE(fork ? "a child forked while loaded" : "no fork");
        pid_t child = -1;
        {
            LoadedText loaded = LoadFile(path);
            ASSERT_FALSE(AWriterMayOpen(path)) << "no lease was taken";
            if (fork && (child = ::fork()) == 0) {
                ::pause();  // holds the inherited descriptors
                ::_exit(0);
            }
        }
        EXPECT_TRUE(AWriterMayOpen(path));
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
}

// Drops the file's pages from the page cache (they are clean once synced).
void EvictFromCache(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fdatasync(fd), 0);
    ASSERT_EQ(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
    ::close(fd);
}

TEST(TextFile, AFileOnlyPartlyOrNotAtAllInTheCacheLoadsWholeAndIsMarkedCold) {
    TempFolder folder;
    struct statfs fs {};
    if (::statfs(folder.Path().c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC) {
        GTEST_SKIP() << "a file in memory is never out of the page cache";
    }
    const std::string path = folder / "big.txt";
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "line " + std::to_string(i) + "\r\n";
    WriteFile(path, text);
    struct Case {
        const char* situation;
        bool evict, readHalf;
        bool cold;
    } const cases[] = {
        {"just written", false, false, false},
        {"evicted", true, false, true},
        {"evicted, then its first half read", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        if (c.evict) EvictFromCache(path);
        if (c.readHalf) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);  // no read-ahead past the half
            std::string half(text.size() / 2, '\0');
            ASSERT_EQ(::read(fd, half.data(), half.size()), static_cast<ssize_t>(half.size()));
            ::close(fd);
        }
        const LoadedText loaded = LoadFile(path);
        EXPECT_EQ(loaded.bytes.view(), text);
        EXPECT_EQ(loaded.file.WasCold(), c.cold);
    }
}

TEST(TextFile, ASymbolicLinkStaysALinkAndItsTargetGetsTheText) {
    TempFolder folder;
    WriteFile(folder / "target.txt", "old\n");
    ASSERT_EQ(::symlink("target.txt", (folder / "link.txt").c_str()), 0);
    TMemoStrings box;
    ASSERT_TRUE(LoadLinesFromFile(box, folder / "link.txt"));
    box.Put(0, "new");
    SaveLinesToPath(box, folder / "link.txt");
    struct stat st {};
    ASSERT_EQ(::lstat((folder / "link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(folder / "target.txt"), "new\r\n");
}

TEST(TextFile, HardLinksAllSeeTheNewText) {
    TempFolder folder;
    WriteFile(folder / "one.txt", "old\n");
    ASSERT_EQ(::link((folder / "one.txt").c_str(), (folder / "two.txt").c_str()), 0);
    TMemoStrings box;
    ASSERT_TRUE(LoadLinesFromFile(box, folder / "one.txt"));
    box.Put(0, "newer and longer");
    SaveLinesToPath(box, folder / "one.txt");
    EXPECT_EQ(ReadFile(folder / "two.txt"), "newer and longer\r\n");
    EXPECT_EQ(StatOf(folder / "one.txt").st_ino, StatOf(folder / "two.txt").st_ino);
}

int InodeFlagsOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    int flags = -1;
    if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
    ::close(fd);
    return flags;
}

TEST(TextFile, InodeFlagsSetWithChattrAreKept) {
    TempFolder folder;
    const std::string path = folder / "flags.txt";
    WriteFile(path, "old\n");
    const int chosen = FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL;  // chattr +d +A +S
    {
        const int fd = ::open(path.c_str(), O_RDONLY);
        int flags = InodeFlagsOf(path) | chosen;
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) GTEST_SKIP() << "no inode flags here";
        ::close(fd);
    }
    const ino_t before = StatOf(path).st_ino;
    TMemoStrings box;
    auto loaded = LoadLinesFromFile(box, path);
    ASSERT_TRUE(loaded);
    box.Put(0, "new");
    SaveBatch batch;
    SaveLines(box, std::move(*loaded), batch);
    batch.Flush();
    EXPECT_EQ(ReadFile(path), "new\r\n");
    EXPECT_NE(StatOf(path).st_ino, before) << "replaced by a new file";
    EXPECT_EQ(InodeFlagsOf(path) & chosen, chosen);
}

TEST(TextFile, ModeBitsOwnerAndGroupAreKept) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* situation;
        mode_t mode, umask;
        bool otherOwner;      // the file belongs to nobody (needs root)
        bool setGroupFolder;  // in a set-group-ID folder of nobody's group (needs root)
    } const cases[] = {
        {"a mode the umask leaves", 0640, 022, false, false},
        {"a mode the umask would cut", 0666, 022, false, false},
        {"a mode the umask would cut, umask 077", 0644, 077, false, false},
        {"another owner, set-user-ID", 04750, 022, true, false},
        {"own file in a folder that hands its group to new files", 0640, 022, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        if ((c.otherOwner || c.setGroupFolder) && !root) continue;
        TempFolder folder;
        if (c.setGroupFolder) {
            ASSERT_EQ(::chown(folder.Path().c_str(), 0, 65534), 0);
            ASSERT_EQ(::chmod(folder.Path().c_str(), 02775), 0);
        }
        const std::string path = folder / "mode.txt";
        WriteFile(path, "old\n");
        ASSERT_EQ(::chown(path.c_str(), c.otherOwner ? 65534 : ::geteuid(),
                          c.otherOwner ? 65534 : ::getegid()),
                  0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);  // after chown, which clears set-ID bits
        const struct stat before = StatOf(path);
        const mode_t oldMask = ::umask(c.umask);
        TMemoStrings box;
        ASSERT_TRUE(LoadLinesFromFile(box, path));
        box.Put(0, "new");
        SaveLinesToPath(box, path);
        ::umask(oldMask);
        const struct stat after = StatOf(path);
        EXPECT_EQ(ReadFile(path), "new\r\n");
        EXPECT_NE(after.st_ino, before.st_ino) << "not saved by a rename";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
    }
}

// Runs `save` in a child process as an ordinary user (nobody), when the tests run as root,
// so that the rules for what that user may do on disk apply. Returns the child's verdict.
bool AsOrdinaryUser(const std::function<bool()>& save) {
    if (::geteuid() != 0) return save();
    const pid_t child = ::fork();
    if (child == 0) {
        const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && save();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool LoadChangeSave(const std::string& path, const std::string& line) {
    try {
        TMemoStrings box;
        if (!LoadLinesFromFile(box, path)) return false;
        box.Put(0, line);
        SaveLinesToPath(box, path);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// Where a new file cannot be made, or cannot be given the old one's owner, the file is
// overwritten in place: same inode, same owner.
TEST(TextFile, FilesWhoseIdentityCannotBeKeptByRenamingAreOverwrittenInPlace) {
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    const struct {
        const char* why;
        mode_t folderMode;
        bool fileOwnedByUser;
    } cases[] = {
        {"the folder takes no new file", 0755, true},
        {"the owner cannot be given to a new file", 0777, false},
    };
    for (const auto& c : cases) {
        if (::geteuid() != 0 && !c.fileOwnedByUser) continue;  // needs a file of another owner
        SCOPED_TRACE(c.why);
        TempFolder folder;
        const std::string path = folder / "in.txt";
        WriteFile(path, "old\n", 0666);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chmod(folder.Path().c_str(), c.folderMode), 0);
            if (c.fileOwnedByUser) {
                ASSERT_EQ(::chown(path.c_str(), user, user), 0);
            }
        } else {
            ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);
        }
        const struct stat before = StatOf(path);
        EXPECT_TRUE(AsOrdinaryUser([&] { return LoadChangeSave(path, "new"); }));
        const struct stat after = StatOf(path);
        EXPECT_EQ(ReadFile(path), "new\r\n");
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(ListFolder(folder.Path()), "in.txt");
    }
}

TEST(TextFile, AFileOfAnotherUserIsRefusedToAnOrdinaryUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another owner";
    TempFolder folder;
    const std::string path = folder / "theirs.txt";
    WriteFile(path, "old\n", 0644);  // root's, not writable for others
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    EXPECT_FALSE(AsOrdinaryUser([&] { return LoadChangeSave(path, "new"); }));
    EXPECT_EQ(ReadFile(path), "old\n");
}

// A full disk, made with a file size limit: writing fails, and the old content stays whole,
// whether the file is replaced by a new one or overwritten in place (a second hard link).
TEST(TextFile, AFullDiskLeavesTheOldContentWholeAndNoHiddenFile) {
    TempFolder folder;
    WriteFile(folder / "big.txt", "small\n");
    WriteFile(folder / "linked.txt", "small\n");
    ASSERT_EQ(::link((folder / "linked.txt").c_str(), (folder / "other-name").c_str()), 0);
    testing::FileSizeLimit full(4096);
    for (const char* name : {"big.txt", "linked.txt"}) {
        TMemoStrings box;
        ASSERT_TRUE(LoadLinesFromFile(box, folder / name));
        box.Put(0, std::string(100000, 'x'));
        EXPECT_TRUE(Raises<EWriteError>([&] { SaveLinesToPath(box, folder / name); },
                                        std::string("Stream write error: ") + std::strerror(EFBIG)))
            << name;
        EXPECT_EQ(ReadFile(folder / name), "small\n") << name;
    }
    EXPECT_EQ(ListFolder(folder.Path()), "big.txt linked.txt other-name");
}

// Memory that cannot hold the file, made with an address space limit in a child process.
TEST(TextFile, AFileTooLargeForMemoryFailsAndIsLeftUntouched) {
    if (!testing::kAddressSpaceLimitsWork) GTEST_SKIP() << "no address space limit under ASan";
    TempFolder folder;
    const std::string path = folder / "huge.txt";
    WriteFile(path, "");
    ASSERT_EQ(::truncate(path.c_str(), 2LL << 30), 0);  // 2 GiB, sparse
    const pid_t child = ::fork();
    if (child == 0) {
        struct rlimit limit {
            512L << 20, 512L << 20
        };
        ::setrlimit(RLIMIT_AS, &limit);
        TMemoStrings box;
        try {
            LoadLinesFromFile(box, path);
        } catch (const EInvalidOperation& e) {
            ::_exit(e.Message() == "Text exceeds memo capacity" ? 0 : 2);
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(StatOf(path).st_size, 2LL << 30);
}

TEST(TextFile, AFileWithTheLongestNameIsSaved) {
    TempFolder folder;
    const std::string path = folder / (std::string(251, 'n') + ".txt");  // 255 bytes
    WriteFile(path, "old\n");
    EXPECT_TRUE(LoadChangeSave(path, "new"));
    EXPECT_EQ(ReadFile(path), "new\r\n");
}

TEST(TextFile, SavingWhereNoFileIsCreatesIt) {
    TempFolder folder;
    TMemoStrings box;
    box.SetText("fresh\r\n");
    SaveLinesToPath(box, folder / "new.txt");
    EXPECT_EQ(ReadFile(folder / "new.txt"), "fresh\r\n");
}

}  // namespace
}  // namespace skorvane

namespace skorvane {
namespace {

// One syncfs a file system, however many folders the new files lie in; a file system that
// holds two files at most has them synced one by one, and so has a folder synced with them.
TEST(SaveBatch, NewFilesAreMadeDurableWithOneSyncAFileSystem) {
    TempFolder folder;
    ASSERT_EQ(::mkdir((folder / "one").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder / "two").c_str(), 0755), 0);
    std::vector<Fd> open;
    std::vector<NewFileOn> files;
    for (const char* name : {"one/a", "two/b", "one/c"}) {
        WriteFile(folder / name, "x");
        open.emplace_back(::open((folder / name).c_str(), O_RDONLY));
        files.push_back({open.back().get(), StatOf(folder / name).st_dev});
    }
    EXPECT_EQ(MakeDurable(files), 1u);
    files.push_back({open.back().get(), files.back().device + 1});  // as if another one
    EXPECT_EQ(MakeDurable(files), 2u);
    files.push_back({open.front().get(), files.back().device});  // two on that one
    EXPECT_EQ(MakeDurable(files), 3u);
    files.resize(2);
    EXPECT_EQ(MakeDurable(files), 2u);  // two files on one: each synced
    const Fd one(::open((folder / "one").c_str(), O_RDONLY | O_DIRECTORY));
    files.push_back({one.get(), files.front().device, true});
    EXPECT_EQ(MakeDurable(files), 3u);  // and the folder with them, not the file system
}

}  // namespace
}  // namespace skorvane
