/*
 * Compares WriteAccess::MayWrite with the system's own answer over a table of owners, modes,
 * asking users, immutable files and read-only mounts. It runs only as root, since it changes
 * owners, mounts tmpfs and sets inode flags. For each case, root prepares the file, then a forked
 * child takes on the asking user and returns both answers in its exit status. The parent clears
 * the flag and detaches the mount before checking, so the folder can be removed.
 */
#include "core/disk/write_access.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::TempFolder;
using testing::WriteFile;

constexpr uid_t kOtherUser = 65534;  // nobody

// Reads the inode flags and writes them back with only the immutable bit changed; the && chain
// changes flags only after GETFLAGS succeeded, and false means the file could not be opened or the
// filesystem refused the ioctls.
bool SetImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    int flags = 0;
    const bool done =
        fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
        ::ioctl(fd, FS_IOC_SETFLAGS,
                &(flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL)) == 0;
    if (fd >= 0) ::close(fd);
    return done;
}

// The answer, as `user`: whether the save may write the loaded file, and whether the system's
// own access(W_OK) agrees (with the rule that a file with no write bit is read-only for all).
struct Answers {
    // ours comes from MayWrite and system from the reference check; the table says what both
    // should be.
    bool ours, system;
};
Answers AskAs(uid_t user, const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is changed first, since after giving up root the process could no longer do
        // it; status 9 is at least 4, so the parent's check fails instead of reading it as
        // answers.
        if (user != 0 && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(9);
        struct stat st {};
        // As root, access(W_OK) succeeds whatever the mode bits on a writable, non-immutable file,
        // so the 0222 mask adds the rule: 0444 as root gives a mask of 0 and false, while 0464
        // keeps a group bit and gives true.
        const bool system = ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) != 0 &&
                            ::access(path.c_str(), W_OK) == 0;
        WriteAccess access;
        // Bit 1 carries ours and bit 2 system, so the status is 0 to 3.
        const bool ours = access.MayWrite(LoadFile(path).file);
        ::_exit((ours ? 1 : 0) | (system ? 2 : 0));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 4) << "status " << status;
    const int bits = WEXITSTATUS(status);
    return {(bits & 1) != 0, (bits & 2) != 0};
}

TEST(WriteAccess, AgreesWithTheSystemForOwnersOthersRootAndFileSystems) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: other users, mounts, immutable files";
    struct Case {
        const char* situation;
        uid_t owner;
        mode_t mode;
        uid_t asUser;
        bool immutable, readOnlyMount;
        bool mayWrite;
    } const cases[] = {
        {"root, a writable file", 0, 0644, 0, false, false, true},
        {"root, no write bit at all", 0, 0444, 0, false, false, false},
        {"root, only the group may write", 0, 0464, 0, false, false, true},
        {"root, an immutable file", 0, 0644, 0, true, false, false},
        {"root, a read-only mount", 0, 0644, 0, false, true, false},
        {"owner, a writable file", kOtherUser, 0644, kOtherUser, false, false, true},
        {"owner, a read-only file", kOtherUser, 0444, kOtherUser, false, false, false},
        {"owner without the owner's bit, others may write", kOtherUser, 0466, kOtherUser, false,
         false, false},
        {"owner, a read-only mount", kOtherUser, 0644, kOtherUser, false, true, false},
        {"owner, an immutable file", kOtherUser, 0644, kOtherUser, true, false, false},
        {"not the owner, others may write", 0, 0646, kOtherUser, false, false, true},
        {"not the owner, others may not", 0, 0644, kOtherUser, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        TempFolder folder;
        ::chmod(folder.Path().c_str(), 0755);
        std::string dir = folder.Path();
        if (c.readOnlyMount) {
            dir = folder / "mnt";
            ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
            // A small tmpfs in its own folder lets the file be written and given its owner first,
            // and the mount turned read-only afterwards by the remount below, since a read-only
            // mount refuses both.
            ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k"), 0);
        }
        const std::string path = dir + "/f.txt";
        WriteFile(path, "text\n", c.mode);
        ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        if (c.readOnlyMount) {
            ASSERT_EQ(::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        }
        if (c.immutable) {
            ASSERT_TRUE(SetImmutable(path, true)) << "no immutable flag here";
        }
        const Answers answers = AskAs(c.asUser, path);
        // Flag and mount are cleared before the expectations; TempFolder's destructor could not
        // remove an immutable file or a file on a still-mounted folder.
        if (c.immutable) SetImmutable(path, false);
        if (c.readOnlyMount) ::umount2(dir.c_str(), MNT_DETACH);
        // Checking the system's answer against the table first tells a wrong table row apart from
        // a wrong MayWrite.
        EXPECT_EQ(answers.system, c.mayWrite) << "the table itself is wrong";
        EXPECT_EQ(answers.ours, c.mayWrite);
    }
}

}  // namespace
}  // namespace skorvane
