// mulzo-batch FOLDER MASKS SEARCH_FILE REPLACE_FILE
//
// Does what the window does when its file list shows FOLDER with the masks MASKS, and the
// search and replacement boxes hold the texts of the two files: every listed file is
// loaded, scanned and written back. Prints nothing on success; the first error is printed
// as the error box shows it, with exit code 1; wrong usage gives exit code 2.

#include <clocale>
#include <cstring>
#include <iostream>

#include "core/errors.h"
#include "core/files/dir_listing.h"
#include "core/files/file_list.h"
#include "core/lines/break_conversion.h"
#include "core/lines/memo_strings.h"
#include "core/replace/replace_run.h"

namespace {

constexpr int kUsageError = 2;

int Usage(const char* why) {
    if (why) std::cerr << "mulzo-batch: " << why << "\n";
    std::cerr << "usage: mulzo-batch FOLDER MASKS SEARCH_FILE REPLACE_FILE\n";
    return kUsageError;
}

// A box's text as typed: the file's bytes with their breaks as CR LF.
bool LoadBox(const char* path, skorvane::TMemoStrings& box) {
    const auto loaded = skorvane::ReadWholeFile(path);
    if (std::memchr(loaded.bytes.data(), 0, loaded.bytes.size())) return false;
    box.SetText(skorvane::ToCrLfBreaks(loaded.bytes.view()));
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
    skorvane::RunReplace(list.Directory(), list.Items(), search, replacement, work);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    try {
        return Run(argc, argv);
    } catch (const skorvane::EAbort&) {
        return 1;
    } catch (const skorvane::Exception& e) {
        std::cerr << skorvane::ErrorBoxText(e.Message()) << "\n";
        return 1;
    }
}
