// The batch driver as a program: arguments, exit codes, what it prints and what it writes.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <sys/stat.h>
#include <array>
#include <cstdio>
#include <filesystem>

#include "temp_folder.h"

namespace skorvane {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// The exit code and everything the program printed. Because of `2>&1`, `stderrText` holds stdout
// as well.
struct Result {
    int exitCode;
    std::string stderrText;
};

// Wraps the string in single quotes and turns each `'` into `'\''`, which closes the quote, adds
// an escaped quote and reopens it. For example, it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The program's path is placed unquoted before the quoted arguments. A run ended by a signal gets
// the exit code -1.
Result RunBatch(const std::vector<std::string>& args) {
    std::string command = MULZO_BATCH;
    for (const auto& a : args) command += " " + Quote(a);
    command += " 2>&1";
    Result result{};
    FILE* out = ::popen(command.c_str(), "r");
    std::array<char, 256> buffer{};
    // Reads until `fread` returns 0, which happens at end of file once the program's output is
    // closed.
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), out)) {
        result.stderrText.append(buffer.data(), n);
    }
    const int status = ::pclose(out);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Every test replaces the two-line block "begin" and "end" with the one line "BEGIN-END".
class BatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(texts / "search", "begin\nend\n");
        WriteFile(texts / "replace", "BEGIN-END\n");
    }
    TempFolder folder, texts;
};

// The mask list "*.txt;*.htm" matches only a.txt and b.htm, so c.dat stays as it is. Each
// rewritten file has CRLF breaks throughout, including lines the block did not touch, such as "x".
// The final "y", which has no break, stays without one.
TEST_F(BatchTest, RewritesTheMatchingFilesAndPrintsNothing) {
    WriteFile(folder / "a.txt", "x\nbegin\nend\ny");
    WriteFile(folder / "b.htm", "begin\nend\n");
    WriteFile(folder / "c.dat", "begin\nend\n");
    const Result r = RunBatch({folder.Path(), "*.txt;*.htm", texts / "search", texts / "replace"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrText, "");
    EXPECT_EQ(ReadFile(folder / "a.txt"), "x\r\nBEGIN-END\r\ny");
    EXPECT_EQ(ReadFile(folder / "b.htm"), "BEGIN-END\r\n");
    EXPECT_EQ(ReadFile(folder / "c.dat"), "begin\nend\n");
}

// Makes `texts` the current directory for the duration of the run, so "files", "search" and
// "replace" resolve against it. The previous directory is restored before the checks, so a failing
// check cannot leave the directory changed for later tests.
TEST_F(BatchTest, RelativePathsAreTakenFromTheCallersDirectory) {
    ::mkdir((texts / "files").c_str(), 0755);
    WriteFile(texts / "files/a.txt", "begin\nend\n");
    const std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(texts.Path());
    const Result r = RunBatch({"files", "*.txt", "search", "replace"});
    std::filesystem::current_path(previous);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(ReadFile(texts / "files/a.txt"), "BEGIN-END\r\n");
}

// The mode 0444 makes 2.txt read-only, so writing it fails. The run stops at that first error with
// exit code 1: 1.txt is already rewritten and 3.txt is still untouched.
TEST_F(BatchTest, TheFirstErrorIsPrintedAsTheErrorBoxShowsIt) {
    WriteFile(folder / "1.txt", "begin\nend\n");
    WriteFile(folder / "2.txt", "begin\nend\n", 0444);
    WriteFile(folder / "3.txt", "begin\nend\n");
    const Result r = RunBatch({folder.Path(), "*.txt", texts / "search", texts / "replace"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.stderrText, "Cannot create file " + folder.Path() + "/2.txt.\n");
    EXPECT_EQ(ReadFile(folder / "1.txt"), "BEGIN-END\r\n");
    EXPECT_EQ(ReadFile(folder / "3.txt"), "begin\nend\n");
}

// Two arguments instead of four, or a folder that does not exist, is a usage error: exit code 2
// with the usage text.
TEST_F(BatchTest, WrongUsageExitsWithTwo) {
    EXPECT_EQ(RunBatch({folder.Path(), "*.txt"}).exitCode, 2);
    const Result missing =
        RunBatch({folder / "missing", "*.txt", texts / "search", texts / "replace"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.stderrText.find("usage:"), std::string::npos);
}

}  // namespace
}  // namespace skorvane
