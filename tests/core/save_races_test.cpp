// Saves while other programs and other users act on the listed files: each situation is a
// replace run (in a child process of its own, so that limits and users apply to it alone)
// over the files of one folder, with the other party acting at set moments.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "core/disk/dir_listing.h"
#include "core/errors.h"
#include "core/files/file_list.h"
#include "core/files/name_order.h"
#include "core/paths.h"
#include "core/replace/replace_run.h"
#include "support/case_names.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::ListFolder;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

constexpr uid_t kOtherUser = 65534;  // nobody

// The folders of one situation: `list` is listed and replaced in; `outside` is not.
struct Scene {
    TempFolder root;
    std::string list = root / "list";
    std::string outside = root / "outside";
    std::vector<pid_t> others;  // the other programs still running
    int holderPipe = -1;        // tells a holding program to finish
    bool mounted = false;
    Scene() {
        ::mkdir(list.c_str(), 0755);
        ::mkdir(outside.c_str(), 0755);
        ::chmod(root.Path().c_str(), 0755);
    }
    ~Scene() {
        if (mounted) ::umount2(list.c_str(), MNT_DETACH);
    }
};

// Whether some read lease in the system is being broken (another program opening a file
// for writing waits for it).
// Whether a lease of this process (the run's) is being broken; another program's breaking
// lease (a test running beside this one) is none of its business.
bool ALeaseIsBreaking() {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, state, mode;
        long pid = 0;
        if (!(fields >> number >> kind >> state >> mode >> pid)) continue;
        if (kind == "LEASE" && state.find("BREAK") != std::string::npos && pid == ::getpid()) {
            return true;
        }
    }
    return false;
}

// Runs `act` as another program. Returns once it has finished, or once it waits for the
// run's lease on the file to be given up.
void AsOtherProgram(Scene& scene, const std::function<void()>& act, uid_t user = 0) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (user != 0 && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(9);
        act();
        ::_exit(0);
    }
    for (int i = 0; i < 500; ++i) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return;
        if (ALeaseIsBreaking()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    scene.others.push_back(child);
}

void Append(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        ::_exit(8);
    }
    ::close(fd);
}

// Another program that opens the file with `flags`, does `opened` with the descriptor, and
// holds it open until the others are told to finish, then does `finishing` (each false on a
// failure).
void HoldOpen(Scene& scene, const std::string& path, int flags,
              const std::function<bool(int fd)>& opened,
              const std::function<bool(int fd)>& finishing) {
    int ready[2], finish[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), flags);
        char go = 0;
        const bool ok = fd >= 0 && opened(fd) && ::write(ready[1], "r", 1) == 1 &&
                        ::read(finish[0], &go, 1) >= 0 && finishing(fd);
        ::_exit(ok ? 0 : 7);
    }
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ::close(finish[0]);
    scene.holderPipe = finish[1];
    scene.others.push_back(child);
}

// A program that opens the file for appending, writes a line, and holds it open until told
// to write a second line and finish.
void HoldOpenForWriting(Scene& scene, const std::string& path) {
    const auto writeLine = [](const char* line) {
        return [line](int fd) { return ::write(fd, line, 6) == 6; };
    };
    HoldOpen(scene, path, O_WRONLY | O_APPEND, writeLine("line1\n"), writeLine("line2\n"));
}

// A program that holds the file open for reading until the others are told to finish.
void HoldOpenForReading(Scene& scene, const std::string& path) {
    const auto nothing = [](int) { return true; };
    HoldOpen(scene, path, O_RDONLY, nothing, nothing);
}

// Another program truncates the file and writes `bytes`; the run waits for it up to ten
// seconds (far less than the system's lease-break time). Where it had to wait longer, a
// file "waited" is left in the outside folder.
void WriteWhileTheRunWaits(Scene& scene, const std::string& path, const std::string& bytes) {
    int done[2];
    if (::pipe(done) != 0) ::_exit(13);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) ==
                                       static_cast<ssize_t>(bytes.size());
        ::_exit(ok && ::write(done[1], "d", 1) == 1 ? 0 : 7);
    }
    ::close(done[1]);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {  // the lease's break signal may cut the wait short
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd wait{done[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready != 1) WriteFile(scene.outside + "/waited", "");
        break;
    }
    ::close(done[0]);
    scene.others.push_back(child);
}

// Puts a file with `bytes` in the place of `path` the way editors save: a new file renamed
// over it.
void SaveAsEditorsDo(const std::string& path, const std::string& bytes) {
    const std::string fresh = path + ".new";
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::close(fd) != 0 || ::rename(fresh.c_str(), path.c_str()) != 0) {
        ::_exit(8);
    }
}

// The listed folder shared as /tmp is, and in it a link `name`, owned by `owner`, to a
// file only root may read.
void LinkToRootsFileInASharedFolder(Scene& scene, const std::string& name, uid_t owner) {
    ::chmod(scene.list.c_str(), 01777);
    WriteFile(scene.outside + "/root-only", "old root\n", 0600);
    const std::string link = scene.list + "/" + name;
    ASSERT_EQ(::symlink((scene.outside + "/root-only").c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
}

void LetOthersFinish(Scene& scene) {
    if (scene.holderPipe >= 0) {
        EXPECT_EQ(::write(scene.holderPipe, "g", 1), 1);
        ::close(scene.holderPipe);
    }
    for (const pid_t child : scene.others) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other program failed";
    }
}

struct Limit {
    int resource;
    rlim_t value;  // above what the run needs at its start, for RLIMIT_AS
};

struct Situation {
    const char* what;  // also the test's name, its words joined
    bool needsRoot;
    std::vector<std::pair<std::string, std::string>> files;  // in the listed folder
    std::function<void(Scene&)> arrange;
    std::function<void(Scene&, const std::string& loadedName)> whenLoaded;
    std::vector<Limit> limits;
    uid_t runAs;
    std::string error;                                          // "%s" stands for the listed folder
    std::vector<std::pair<std::string, std::string>> expected;  // "%s" stands for the root
    std::function<void(Scene&)> check;
};

// A run's saves, with a moment for others to act between a file's load and its save.
class LoadWatcher : public SaveSink {
  public:
    LoadWatcher(const std::string& folder, std::size_t files,
                std::function<void(const std::string&)> onLoad)
        : SaveSink(folder, files, {}), onLoad_(onLoad) {}
    Taken Take(const ScannedFile& file) override {
        if (onLoad_) onLoad_(NameOf(file.listed.path));
        return SaveSink::Take(file);
    }

  private:
    std::function<void(const std::string&)> onLoad_;
};

std::size_t AddressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string key;
    for (std::size_t kb = 0; status >> key;) {
        if (key == "VmSize:" && status >> kb) return kb * 1024;
    }
    return 0;
}

void ApplyLimits(const Situation& s) {
    for (const Limit& l : s.limits) {
        const rlim_t value = l.resource == RLIMIT_AS ? AddressSpaceInUse() + l.value : l.value;
        struct rlimit limit {
            value, value
        };
        if (::setrlimit(l.resource, &limit) != 0) ::_exit(10);
    }
    if (s.runAs != 0 && (::setgid(s.runAs) != 0 || ::setuid(s.runAs) != 0)) ::_exit(11);
}

// The run's error message ("" when it ended well), from a child process.
std::string RunInChild(const Situation& s, Scene& scene) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // The collation library is opened at the first listing; here it is open before the
        // limits, so that they bear on the run itself.
        std::vector<std::string> names = {"b", "a"};
        SortForFileList(names);
        ApplyLimits(s);
        std::string message;
        try {
            TMemoStrings search, replacement, work;
            search.SetText("old\r\n");
            replacement.SetText("new\r\n");
            if (!MakeCurrentDirectory(scene.list)) throw Exception("cannot enter the folder");
            FileList list("*.txt");
            list.Created();
            if (list.Items().empty()) throw Exception("nothing listed");
            LoadWatcher watcher(list.Directory(), list.Items().size(),
                                [&](const std::string& name) {
                                    if (s.whenLoaded) s.whenLoaded(scene, name);
                                });
            RunOver({list.Directory(), list.Items()},
                    EncodedBlocks::Bytes(ReplaceBlocks::Of(search, replacement)), BreakMode::kCrLf,
                    work, watcher);
        } catch (const Exception& e) {
            message = e.Message();
        } catch (const std::exception& e) {
            message = std::string("process would end: ") + e.what();
        }
        const bool sent = ::write(pipeFds[1], message.data(), message.size()) >= 0;
        ::_exit(sent ? 0 : 12);
    }
    ::close(pipeFds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the run's process ended with status " + std::to_string(status);
    }
    return message;
}

std::string Put(std::string pattern, const std::string& value) {
    const auto at = pattern.find("%s");
    return at == std::string::npos ? pattern : pattern.replace(at, 2, value);
}

// 21 folders of 200 bytes inside one another: deeper than PATH_MAX.
std::vector<std::string> DeepParts() {
    return std::vector<std::string>(21, std::string(200, 'd'));
}

// A relative link target under 4,096 bytes whose absolute path is longer than PATH_MAX.
std::string LongLinkTarget(Scene& scene) {
    std::vector<std::string> parts(19, std::string(200, 'l'));
    parts.push_back(std::string(4090 - 11 - 19 * 201 - 6, 'm'));
    const std::string deepest = testing::MakeDeepFolder(scene.outside, parts);
    WriteFile(deepest + "/t.txt", "old\n");
    std::string target = "../outside";
    for (const auto& p : parts) target += "/" + p;
    return target + "/t.txt";
}

// The situations, made only when the test runs (some hold large texts).
std::vector<Situation> Situations() {
    const std::string kBig(200 * 1024 - 4, 'x');  // with "old\n", a file of 200 KB
    return {
        {"another program appends while the file is at hand",
         false,
         {{"a.txt", "old\n"}},
         nullptr,
         [](Scene& scene, const std::string&) {
             AsOtherProgram(scene, [&] { Append(scene.list + "/a.txt", "more\n"); });
         },
         {},
         0,
         "Cannot create file %s/a.txt",
         {{"list/a.txt", "old\nmore\n"}},
         nullptr},
        {"another program appends while the file's new text waits in the batch",
         false,
         {{"a.txt", "old\n"}, {"b.txt", "old\n"}},
         nullptr,
         [](Scene& scene, const std::string& name) {
             if (name == "b.txt") {
                 AsOtherProgram(scene, [&] { Append(scene.list + "/a.txt", "more\n"); });
             }
         },
         {},
         0,
         "Cannot create file %s/a.txt",
         {{"list/a.txt", "old\nmore\n"}, {"list/b.txt", "old\n"}},
         nullptr},
        {"a file saved in place waits for the file before it, which another program saved",
         false,
         {{"a.txt", "old\n"}, {"b.txt", "old\n"}},
         [](Scene& scene) {  // a second name: b.txt is saved in place
             ::link((scene.list + "/b.txt").c_str(), (scene.outside + "/b-again").c_str());
         },
         [](Scene& scene, const std::string& name) {
             if (name == "b.txt") {
                 AsOtherProgram(scene, [&] { SaveAsEditorsDo(scene.list + "/a.txt", "theirs\n"); });
             }
         },
         {},
         0,
         "Cannot create file %s/a.txt",
         {{"list/a.txt", "theirs\n"}, {"list/b.txt", "old\n"}, {"outside/b-again", "old\n"}},
         nullptr},
        {"another program writes a file whose new text waits, without waiting for the run",
         false,
         {{"a.txt", "old\n"}, {"b.txt", "old\n"}},
         nullptr,
         [](Scene& scene, const std::string& name) {
             if (name == "b.txt") WriteWhileTheRunWaits(scene, scene.list + "/a.txt", "theirs\n");
         },
         {},
         0,
         "Cannot create file %s/a.txt",
         {{"list/a.txt", "theirs\n"}, {"list/b.txt", "old\n"}},
         [](Scene& scene) { EXPECT_FALSE(testing::Exists(scene.outside + "/waited")); }},
        {"another program writes a file to be saved in place, without waiting for the run",
         false,
         {{"a.txt", "old\n"}},
         [](Scene& scene) {
             ::link((scene.list + "/a.txt").c_str(), (scene.outside + "/a-again").c_str());
         },
         [](Scene& scene, const std::string&) {
             WriteWhileTheRunWaits(scene, scene.list + "/a.txt", "theirs\n");
         },
         {},
         0,
         "Cannot create file %s/a.txt",
         {{"list/a.txt", "theirs\n"}},
         [](Scene& scene) { EXPECT_FALSE(testing::Exists(scene.outside + "/waited")); }},
        {"another program has a file to be saved in place open while it is saved",
         false,
         {{"a.txt", "old\n"}},
         [](Scene& scene) {
             ::link((scene.list + "/a.txt").c_str(), (scene.outside + "/a-again").c_str());
             HoldOpenForReading(scene, scene.list + "/a.txt");
         },
         nullptr,
         {},
         0,
         "Cannot create file %s/a.txt",
         {{"list/a.txt", "old\n"}},
         nullptr},
        {"another user planted a link to root's file in a sticky shared folder",
         true,
         {},
         [](Scene& scene) { LinkToRootsFileInASharedFolder(scene, "evil.txt", kOtherUser); },
         nullptr,
         {},
         0,
         std::string("Cannot open file %s/evil.txt: ") + std::strerror(EACCES),
         {{"outside/root-only", "old root\n"}},
         nullptr},
        {"root's own link in a sticky shared folder",
         true,
         {},
         [](Scene& scene) { LinkToRootsFileInASharedFolder(scene, "mine.txt", 0); },
         nullptr,
         {},
         0,
         "",
         {{"outside/root-only", "new root\r\n"}},
         nullptr},
        {"a program holds the file open and keeps appending (a log)",
         false,
         {{"a.txt", "old\n"}},
         [](Scene& scene) { HoldOpenForWriting(scene, scene.list + "/a.txt"); },
         nullptr,
         {},
         0,
         "Cannot open file %s/a.txt",
         {{"list/a.txt", "old\nline1\nline2\n"}},
         nullptr},
        {"the file is renamed away and a link to a file outside the list put in its place",
         false,
         {{"a.txt", "old\n"}},
         [](Scene& scene) { WriteFile(scene.outside + "/secret", "old secret\n"); },
         [](Scene& scene, const std::string&) {
             AsOtherProgram(scene, [&] {
                 ::rename((scene.list + "/a.txt").c_str(), (scene.list + "/moved").c_str());
                 ::symlink((scene.outside + "/secret").c_str(), (scene.list + "/a.txt").c_str());
             });
         },
         {},
         0,
         "Cannot create file %s/a.txt",
         {{"list/moved", "old\n"}, {"outside/secret", "old secret\n"}},
         nullptr},
        {"another user swaps their file for a link to root's file in a sticky shared folder",
         true,
         {{"a.txt", "old\n"}},
         [](Scene& scene) {
             ::chmod(scene.list.c_str(), 01777);
             ::chown((scene.list + "/a.txt").c_str(), kOtherUser, kOtherUser);
             WriteFile(scene.outside + "/root-only", "old root\n", 0600);
         },
         [](Scene& scene, const std::string&) {
             AsOtherProgram(
                 scene,
                 [&] {
                     ::unlink((scene.list + "/a.txt").c_str());
                     ::symlink((scene.outside + "/root-only").c_str(),
                               (scene.list + "/a.txt").c_str());
                 },
                 kOtherUser);
         },
         {},
         0,
         "Cannot create file %s/a.txt",
         {{"outside/root-only", "old root\n"}},
         nullptr},
        {"memory enough to load the file but not for a second copy",
         false,
         {},
         [](Scene& scene) {  // CR LF: loaded without converting
             WriteFile(scene.list + "/a.txt", "old\r\n" + std::string(64 << 20, 'x'));
         },
         nullptr,
         {{RLIMIT_AS, (64 << 20) + (24 << 20)}},
         0,
         "",
         {},
         [](Scene& scene) {
             EXPECT_TRUE(ReadFile(scene.list + "/a.txt") == "new\r\n" + std::string(64 << 20, 'x'));
         }},
        {"memory too small for the file",
         false,
         {},
         [](Scene& scene) {
             WriteFile(scene.list + "/a.txt", "old\n" + std::string(64 << 20, 'x'));
         },
         nullptr,
         {{RLIMIT_AS, 16 << 20}},
         0,
         "Text exceeds memo capacity",
         {},
         [](Scene& scene) {
             EXPECT_TRUE(ReadFile(scene.list + "/a.txt") == "old\n" + std::string(64 << 20, 'x'));
         }},
        {"memory too small to start a thread",
         false,
         {},
         [](Scene& scene) {
             for (int i = 0; i < 40; ++i) {
                 WriteFile(scene.list + "/" + (i < 10 ? "0" : "") + std::to_string(i) + ".txt",
                           "old\n");
             }
         },
         nullptr,
         {{RLIMIT_NOFILE, 64}, {RLIMIT_AS, 2 << 20}},  // batches of a few files
         0,
         "",
         {{"list/00.txt", "new\r\n"}, {"list/20.txt", "new\r\n"}, {"list/39.txt", "new\r\n"}},
         nullptr},
        {"a file size limit that a new text goes over",
         false,
         {{"a.txt", "old\n"}, {"b.txt", "old\n" + std::string(96, 'x')}},
         nullptr,
         nullptr,
         {{RLIMIT_FSIZE, 100}},
         0,
         std::string("Stream write error: ") + std::strerror(EFBIG),
         {{"list/a.txt", "new\r\n"}, {"list/b.txt", "old\n" + std::string(96, 'x')}},
         nullptr},
        {"a small disk with room for each new file but not for a batch of them",
         true,
         {},
         [](Scene& scene) {
             ASSERT_EQ(::mount("tmpfs", scene.list.c_str(), "tmpfs", 0, "size=1024k"), 0);
             scene.mounted = true;
             const std::string kBig(200 * 1024 - 4, 'x');
             for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
                 WriteFile(scene.list + "/" + name, "old\n" + kBig);
             }
         },
         nullptr,
         {},
         0,
         "",
         {{"list/a.txt", "new\r\n" + kBig},
          {"list/b.txt", "new\r\n" + kBig},
          {"list/c.txt", "new\r\n" + kBig}},
         nullptr},
        {"a soft descriptor limit of 64 for 200 files",
         false,
         {},
         [](Scene& scene) {
             for (int i = 0; i < 200; ++i)
                 WriteFile(scene.list + "/" + std::to_string(i) + ".txt", "old\n");
         },
         nullptr,
         {{RLIMIT_NOFILE, 64}},
         0,
         "",
         {{"list/0.txt", "new\r\n"}, {"list/99.txt", "new\r\n"}, {"list/199.txt", "new\r\n"}},
         nullptr},
        {"another program appends to a file whose batch is finished in the background",
         false,
         {},
         [](Scene& scene) {
             for (int i = 0; i < 40; ++i) {
                 WriteFile(scene.list + "/" + (i < 10 ? "0" : "") + std::to_string(i) + ".txt",
                           "old\n");
             }
         },
         [](Scene& scene, const std::string& name) {
             if (name == "05.txt") {
                 AsOtherProgram(scene, [&] { Append(scene.list + "/02.txt", "more\n"); });
             }
         },
         {{RLIMIT_NOFILE, 64}},  // batches of a few files: the first goes to the background
         0,
         "Cannot create file %s/02.txt",
         {{"list/00.txt", "new\r\n"},
          {"list/01.txt", "new\r\n"},
          {"list/02.txt", "old\nmore\n"},
          {"list/03.txt", "old\n"},
          {"list/39.txt", "old\n"}},
         nullptr},
        {"an owner who is not root saves a set-user-ID file in place",
         true,
         {{"a.txt", "old\n"}},
         [](Scene& scene) {
             const std::string path = scene.list + "/a.txt";
             ::chown(path.c_str(), kOtherUser, kOtherUser);
             ::chmod(path.c_str(), 06775);
             ::link(path.c_str(), (scene.outside + "/second-name").c_str());  // so: in place
         },
         nullptr,
         {},
         kOtherUser,
         "",
         {{"list/a.txt", "new\r\n"}},
         [](Scene& scene) {
             struct stat st {};
             ASSERT_EQ(::stat((scene.list + "/a.txt").c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 07777, 06775u);
         }},
        {"a link whose target's absolute path is longer than PATH_MAX",
         false,
         {},
         [](Scene& scene) {
             ASSERT_EQ(::symlink(LongLinkTarget(scene).c_str(), (scene.list + "/a.txt").c_str()),
                       0);
         },
         nullptr,
         {},
         0,
         "",
         {{"list/a.txt", "new\r\n"}},
         [](Scene& scene) {
             struct stat st {};
             ASSERT_EQ(::lstat((scene.list + "/a.txt").c_str(), &st), 0);
             EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
         }},
        {"a listed folder deeper than PATH_MAX",
         false,
         {},
         [](Scene& scene) {
             scene.list = testing::MakeDeepFolder(scene.list, DeepParts());
             WriteFile(scene.list + "/a.txt", "old\n");
         },
         nullptr,
         {},
         0,
         "",
         {},
         [](Scene& scene) { EXPECT_EQ(ReadFile(scene.list + "/a.txt"), "new\r\n"); }},
    };
}

void PrintTo(const Situation& s, std::ostream* out) {
    *out << s.what;
}

class SaveRaces : public ::testing::TestWithParam<Situation> {};

std::string TestNameOf(const ::testing::TestParamInfo<Situation>& info) {
    return testing::CaseName(info.param.what);
}

TEST_P(SaveRaces, NothingIsLostOrMisdirected) {
    const Situation& s = GetParam();
    if (s.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root";
    const bool limitsAddressSpace = std::any_of(
        s.limits.begin(), s.limits.end(), [](const Limit& l) { return l.resource == RLIMIT_AS; });
    if (limitsAddressSpace && !testing::kAddressSpaceLimitsWork) {
        GTEST_SKIP() << "no address space limit under a sanitizer";
    }
    Scene scene;
    for (const auto& [name, bytes] : s.files) WriteFile(scene.list + "/" + name, bytes, 0666);
    if (s.arrange) s.arrange(scene);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::string before = ListFolder(scene.list);
    const std::string outsideBefore = ListFolder(scene.outside);
    const std::string error = RunInChild(s, scene);
    LetOthersFinish(scene);
    EXPECT_EQ(error, Put(s.error, scene.list));
    for (const auto& [name, bytes] : s.expected) {
        const std::string got = ReadFile(scene.root / name);
        EXPECT_TRUE(got == bytes) << name << " holds " << got.size()
                                  << " bytes: " << got.substr(0, 40);
    }
    if (s.check) s.check(scene);
    if (s.whenLoaded == nullptr) {
        EXPECT_EQ(ListFolder(scene.list), before) << "no file of ours stays behind";
    } else {
        EXPECT_EQ(ListFolder(scene.list).find("skorvane"), std::string::npos);
    }
    EXPECT_EQ(ListFolder(scene.outside), outsideBefore);
}

INSTANTIATE_TEST_SUITE_P(OthersActDuringARun, SaveRaces, ::testing::ValuesIn(Situations()),
                         TestNameOf);

}  // namespace
}  // namespace skorvane
