#include "core/disk/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/disk/fd.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::FileSizeLimit;
using testing::ReadFile;
using testing::TempFolder;

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
    return bytes;
}

std::atomic<int> alarms{0};

// Sends the thread a signal every 200 microseconds, whose handler does not restart what it
// interrupts: a write of the thread blocked on a full pipe returns early, with EINTR or with
// what it took so far.
class Interruptions {
  public:
    explicit Interruptions(pthread_t target) {
        struct sigaction action {};
        action.sa_handler = [](int) { alarms.fetch_add(1, std::memory_order_relaxed); };
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART
        ::sigaction(SIGUSR1, &action, &previous_);
        sender_ = std::jthread([target](std::stop_token stop) {
            while (!stop.stop_requested()) {
                ::pthread_kill(target, SIGUSR1);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~Interruptions() {
        sender_.request_stop();
        sender_.join();
        ::sigaction(SIGUSR1, &previous_, nullptr);
    }

  private:
    struct sigaction previous_ {};
    std::jthread sender_;
};

// Reads a pipe slowly to its end.
std::string ReadSlowly(int fd) {
    std::string got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return got;
        got.append(buffer, static_cast<std::size_t>(n));
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

TEST(WriteAll, GoesOnAfterInterruptionsAndShortWritesUntilAllIsWritten) {
    const std::string bytes = Pattern(4 << 20);  // many times what a pipe holds
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    Fd readEnd(ends[0]), writeEnd(ends[1]);
    std::string got;
    std::thread reader([&] { got = ReadSlowly(readEnd.get()); });
    int result = -1;
    alarms = 0;
    {
        Interruptions interruptions(::pthread_self());
        result = WriteAll(writeEnd.get(), bytes.data(), bytes.size());
    }
    writeEnd = Fd();
    reader.join();
    EXPECT_EQ(result, 0) << std::strerror(result);
    EXPECT_GT(alarms.load(), 10) << "the writes were interrupted";
    EXPECT_TRUE(got == bytes) << "got " << got.size() << " of " << bytes.size() << " bytes";
}

// A write that fails reports its errno, and what the writes before it took stays written.
TEST(WriteAll, ReportsTheErrnoOfTheWriteThatFailed) {
    TempFolder folder;
    const std::string bytes = Pattern(3000);
    {
        const Fd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
        ASSERT_TRUE(full.valid());
        EXPECT_EQ(WriteAll(full.get(), bytes.data(), bytes.size()), ENOSPC);
    }
    {
        const Fd file(::open((folder / "limited").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(file.valid());
        FileSizeLimit limit(1000);  // the first write takes 1000 bytes, the next fails
        EXPECT_EQ(WriteAll(file.get(), bytes.data(), bytes.size()), EFBIG);
    }
    EXPECT_EQ(ReadFile(folder / "limited"), bytes.substr(0, 1000));
    const Fd readOnly(::open((folder / "limited").c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(WriteAll(readOnly.get(), bytes.data(), bytes.size()), EBADF);
}

// More buffers than one pwritev takes, in runs of odd sizes: every byte lands in order, at
// the offset given, and the offset moves past them.
TEST(WriteAllAt, WritesEveryBufferInOrderFromTheOffset) {
    TempFolder folder;
    const std::string bytes = Pattern(3 * 2500 + 1);
    const struct {
        const char* what;
        unsigned long limit;  // the file size limit, 0 for none
        int error;
        std::size_t kept;  // the bytes of `bytes` the file holds after the offset
    } cases[] = {
        {"all written", 0, 0, bytes.size()},
        {"cut by the size limit inside a buffer", 5000, EFBIG, 5000 - 10},
    };
    for (const auto& c : cases) {
        const std::string path = folder / c.what;
        const Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(file.valid());
        std::vector<iovec> parts;
        for (std::size_t at = 0; at < bytes.size(); at += 3) {
            const std::size_t size = std::min<std::size_t>(3, bytes.size() - at);
            parts.push_back({const_cast<char*>(bytes.data() + at), size});
            if (at % 300 == 0) parts.push_back({nullptr, 0});  // empty ones are passed over
        }
        ASSERT_GT(parts.size(), static_cast<std::size_t>(IOV_MAX));
        off_t at = 10;
        int error = -1;
        {
            std::optional<FileSizeLimit> limit;
            if (c.limit) limit.emplace(c.limit);
            error = WriteAllAt(file.get(), parts, at);
        }
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(at, static_cast<off_t>(10 + c.kept)) << c.what;
        EXPECT_TRUE(ReadFile(path) == std::string(10, '\0') + bytes.substr(0, c.kept)) << c.what;
    }
}

}  // namespace
}  // namespace skorvane
