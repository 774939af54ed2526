#pragma once
// The error kinds of the system. Every failure is raised as one of these and travels up,
// uncaught, to the application's error box (or the batch driver's stderr).

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

namespace skorvane {

class Exception : public std::exception {
  public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    // After a failed system call: `error` is the errno it left, and the system's text for it
    // follows the message ("Cannot open file a.txt: Permission denied"). 0 adds nothing.
    Exception(std::string message, int error)
        : message_(WithSystemText(std::move(message), error)), errno_(error) {}
    const std::string& Message() const noexcept { return message_; }
    // The errno of the failed system call behind this error; 0 where there was none.
    int Errno() const noexcept { return errno_; }
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    static std::string WithSystemText(std::string message, int error);

    std::string message_;
    int errno_ = 0;
};

// The silent kind: dropped by the error box without showing anything.
class EAbort : public Exception {
    using Exception::Exception;
};
class EFOpenError : public Exception {
    using Exception::Exception;
};
class EFCreateError : public Exception {
    using Exception::Exception;
};
class EWriteError : public Exception {
    using Exception::Exception;
};
class EReadError : public Exception {
    using Exception::Exception;
};
class EInvalidOperation : public Exception {
    using Exception::Exception;
};
class EOutOfResources : public Exception {
    using Exception::Exception;
};
// A search pattern that took more steps or memory than a file's search may: the run's error.
class ESearchTooComplex : public Exception {
    using Exception::Exception;
};
// What the desktop or the file system refuses to do with a folder: a new name, opening it.
class EShellError : public Exception {
    using Exception::Exception;
};

// Every message text that the core raises, each in one place.
inline constexpr const char* kCannotOpen = "Cannot open file %s";
inline constexpr const char* kCannotCreate = "Cannot create file %s";
inline constexpr const char* kStreamWrite = "Stream write error";
inline constexpr const char* kStreamRead = "Stream read error";
inline constexpr const char* kTooLarge = "Text exceeds memo capacity";
inline constexpr const char* kInvalidFileName = "Invalid file name - %s";
inline constexpr const char* kRenameFailed = "Rename to %s failed";
inline constexpr const char* kCannotOpenFolder = "Cannot open folder %s";
inline constexpr const char* kCannotInsertLine = "Unable to insert a line";
inline constexpr const char* kTextHoldsNul = "File %s holds a NUL byte";
inline constexpr const char* kNotInCodePage = "File %s is neither UTF-8 nor in the code page";
inline constexpr const char* kCannotWriteJournal = "Cannot write the undo journal %s";
inline constexpr const char* kNoSuchRun = "No run %s in the undo journal";
inline constexpr const char* kNotARun = "%s is no run of this program";
inline constexpr const char* kRunAtWork = "Run %s is still at work";
// Followed by the offset (in bytes) and PCRE2's own message.
inline constexpr const char* kInvalidPattern = "Invalid search pattern at offset %s";
inline constexpr const char* kPatternTooComplex = "The search pattern is too complex for %s";
inline constexpr const char* kUnknownGroup =
    "The replacement names the group %s, which the search pattern does not have";
inline constexpr const char* kSearchNeedsOneLine =
    "Ignore case and whole word take a search text of one line, or a pattern";
inline constexpr const char* kPreserveCaseNeedsIgnoreCase = "Preserve case goes with ignore case";
inline constexpr const char* kEmptyPairList = "The list of pairs holds no row";
// Followed by what is wrong with it.
inline constexpr const char* kInvalidPairList = "Invalid pairs list at line %s: ";
// Followed by the owner's name.
inline constexpr const char* kJournalOfOtherUser =
    "The undo journal folder %s belongs to another user: ";
inline constexpr const char* kJournalOpenToOthers =
    "The undo journal folder %s may be written by other users";

// The system's text for an errno value ("Permission denied"), in the locale's language.
std::string SystemText(int error);

// "Cannot open file %s" and its siblings: the message templates with the path put in.
std::string FormatMessage(const char* pattern, const std::string& argument);

// Runs `work`; memory that runs out there (or a size past what a string can hold) is
// "Text exceeds memo capacity".
template <typename Work>
decltype(auto) WithinMemory(Work&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        throw EInvalidOperation(kTooLarge);
    } catch (const std::length_error&) {
        throw EInvalidOperation(kTooLarge);
    }
}

// The text the error box shows for a message: one "." appended when the message is not
// empty and its last byte sorts after "." as an unsigned byte.
std::string ErrorBoxText(const std::string& message);

}  // namespace skorvane
