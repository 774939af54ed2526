// mulzo-batch FOLDER MASKS SEARCH_FILE REPLACE_FILE
//
// Does what the window does when its file list shows FOLDER with the masks MASKS, and the
// search and replacement boxes hold the texts of the two files: every listed file is
// loaded, scanned and written back. Prints nothing on success; the first error is printed
// as the error box shows it, with exit code 1; wrong usage gives exit code 2. SIGINT and
// SIGTERM end the run after the file at hand (the files before it saved), with exit code
// 130 or 143.

#include <signal.h>

#include <clocale>
#include <cstring>
#include <iostream>
#include <new>

#include "core/errors.h"
#include "core/files/dir_listing.h"
#include "core/files/file_list.h"
#include "core/lines/break_conversion.h"
#include "core/lines/memo_strings.h"
#include "core/replace/replace_run.h"

namespace {

constexpr int kUsageError = 2;

volatile sig_atomic_t stopSignal = 0;

void AskToStop(int signal) {
    stopSignal = signal;
}

void StopOnSignals() {
    struct sigaction action {};
    action.sa_handler = AskToStop;
    action.sa_flags = SA_RESTART;  // the file at hand is finished first
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

class SignalStop : public skorvane::RunObserver {
  public:
    bool StopRequested() override { return stopSignal != 0; }
};

int StoppedBy(int signal) {
    std::cerr << "mulzo-batch: stopped by " << (signal == SIGINT ? "SIGINT" : "SIGTERM")
              << "; the files before the one at hand have their new text\n";
    return 128 + signal;
}

int Usage(const char* why) {
    if (why) std::cerr << "mulzo-batch: " << why << "\n";
    std::cerr << "usage: mulzo-batch FOLDER MASKS SEARCH_FILE REPLACE_FILE\n";
    return kUsageError;
}

// A box's text as typed: the file's bytes with their breaks as CR LF.
bool LoadBox(const char* path, skorvane::TMemoStrings& box) {
    const skorvane::ByteBuffer bytes = skorvane::ReadWholeFile(path);
    if (std::memchr(bytes.data(), 0, bytes.size())) return false;
    box.SetText(skorvane::ToCrLfBreaks(bytes.view()));
    return true;
}

int Run(int argc, char** argv) {
    if (argc != 5) return Usage(nullptr);
    // The texts first: their paths are relative to the caller's directory.
    skorvane::TMemoStrings search, replacement, work;
    if (!LoadBox(argv[3], search) || !LoadBox(argv[4], replacement)) {
        return Usage("a text file holds a NUL byte");
    }
    if (!skorvane::MakeCurrentDirectory(argv[1])) return Usage("the folder cannot be entered");
    skorvane::FileList list(argv[2]);  // its folder: the one just made current
    list.Created();
    SignalStop stop;
    const auto end =
        skorvane::RunReplace(list.Directory(), list.Items(), search, replacement, work, &stop);
    if (end == skorvane::RunEnd::kStopped || stopSignal != 0) return StoppedBy(stopSignal);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    StopOnSignals();
    try {
        return Run(argc, argv);
    } catch (const skorvane::EAbort&) {
        return 1;
    } catch (const skorvane::Exception& e) {
        std::cerr << skorvane::ErrorBoxText(e.Message()) << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << skorvane::ErrorBoxText(skorvane::kTooLarge) << "\n";
        return 1;
    }
}
