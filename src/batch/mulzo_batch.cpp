// mulzo-batch [options] FOLDER MASKS SEARCH_FILE REPLACE_FILE
//
// Does what the window does when its file list shows FOLDER with the masks MASKS, and the
// search and replacement boxes hold the texts of the two files: every listed file is
// loaded, scanned and written back where its text changed. Prints nothing on success; the
// first error is printed as the error box shows it, with exit code 1; wrong usage gives
// exit code 2. SIGINT and SIGTERM end the run with exit code 130 or 143: the files before
// the one at hand keep their new text, and that one is finished, or, where the signal came
// during its scan, left with its old text.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "batch/git_ignores.h"
#include "batch/journal_commands.h"
#include "batch/memory_exhausted.h"
#include "batch/preview_commands.h"
#include "batch/terminal_text.h"
#include "core/disk/dir_listing.h"
#include "core/disk/fd.h"
#include "core/disk/file_size_limit.h"
#include "core/disk/loaded_file.h"
#include "core/errors.h"
#include "core/files/file_list.h"
#include "core/files/tree_listing.h"
#include "core/files/wildcard.h"
#include "core/journal/journal_folder.h"
#include "core/lines/break_conversion.h"
#include "core/lines/memo_strings.h"
#include "core/replace/replace_run.h"
#include "core/text/code_page.h"
#include "core/version.h"

namespace {

using skorvane::RunCounts;

constexpr int kUsageError = 2;
constexpr const char* kUsage =
    "usage: mulzo-batch [--stats] [--must-match] [--line-breaks crlf|keep] [--codepage NAME]\n"
    "                   FOLDER MASKS SEARCH_FILE REPLACE_FILE\n"
    "       mulzo-batch --files-from LIST [-0] [options] FOLDER MASKS SEARCH_FILE REPLACE_FILE\n"
    "       mulzo-batch --recursive [--hidden] [--max-depth N] [options] FOLDER MASKS ...\n"
    "       mulzo-batch --history | --undo [RUN]\n"
    "Replaces, in the files of FOLDER whose names match MASKS (\"*.txt;*.htm\"), the text of\n"
    "SEARCH_FILE with the text of REPLACE_FILE, as the window's Replace button does. Files in\n"
    "UTF-8 are searched in UTF-8, other files in their legacy code page.\n"
    "  --stats          print one line of counts on stdout at the end\n"
    "  --must-match     a run that changes no file ends with exit code 1\n"
    "  --files-from LIST  the files of LIST (\"-\": standard input), one a line, in its order,\n"
    "                   each once, relative to FOLDER unless absolute, those whose names\n"
    "                   match MASKS (\"*\" for all), instead of FOLDER's own files\n"
    "  -0, --null       LIST's names are separated by NUL bytes (git ls-files -z, find\n"
    "                   -print0)\n"
    "  --recursive      the matching files of FOLDER and of every folder below it, folder by\n"
    "                   folder; hidden ones, .git, what git ignores there, and links to\n"
    "                   folders left out\n"
    "  --hidden         with --recursive: hidden folders and files too\n"
    "  --max-depth N    with --recursive: at most N levels of folders below FOLDER\n"
    "  --line-breaks crlf|keep  crlf (the default): every line break of a file written\n"
    "                   back is CR LF; keep: each line keeps its own (CR LF, LF, CR), a line\n"
    "                   a replacement brings in takes the break of the line it replaces, the\n"
    "                   last line ends as it did, and a file whose lines stay the same is\n"
    "                   not written; a search matches lines whatever their breaks\n"
    "  --dry-run        write nothing: each file that would change (\"NAME: N\", N the\n"
    "                   replacements) and the totals on stdout, the files left alone with\n"
    "                   their reasons on stderr\n"
    "  --diff           write nothing: a unified diff of every change (paths relative to\n"
    "                   FOLDER, for patch -p1) on stdout\n"
    "  --json           write nothing: one JSON object a line on stdout, {\"file\",\n"
    "                   \"replacements\"} or {\"file\", \"skipped\"}, then the totals\n"
    "  --no-undo        keep no journal of this run (it cannot be undone)\n"
    "  --history        list the runs in the journal, newest first: id, time, folder,\n"
    "                   files changed, the texts cut short\n"
    "  --undo [RUN]     take back the newest run (or RUN, an id from --history): every\n"
    "                   file still exactly as the run left it gets its old text back; the\n"
    "                   others are left as they are and listed (exit code 1)\n"
    "  --codepage NAME  the code page of files not in UTF-8 (any name iconv knows, such\n"
    "                   as CP1251 or KOI8-R), and of the two texts where they are not\n"
    "                   UTF-8; \"auto\" (the default) takes the locale's Windows page, or\n"
    "                   else the first common one that can hold both texts\n"
    "  --help     print this help\n"
    "  --version  print the version\n"
    "Files left as they were (a NUL byte, a code page that cannot hold the texts) are\n"
    "counted in one line on stderr. A run that changes files keeps their old texts in the\n"
    "undo journal ($XDG_STATE_HOME/skorvane/runs, else ~/.local/state/skorvane/runs; the\n"
    "last 20 runs within 2 GB or a tenth of the free space); a journal that cannot be\n"
    "written stops the run before its first save.\n"
    "Exit codes: 0 done; 1 an error (printed on stderr): a file that cannot be read or\n"
    "written, a FOLDER that cannot be listed, a text file that holds a NUL byte or is in\n"
    "neither UTF-8 nor the code page; with --must-match, no file changed; 2 wrong usage\n"
    "(options, the number of operands);\n"
    "130/143 stopped by SIGINT/SIGTERM: the files before the one at hand have their new\n"
    "text, and that one is finished, or keeps its old text where its scan was under way.\n";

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

// Stops on a signal, and keeps a progress line on stderr while a run lasts more than a
// second and stderr is a terminal.
class BatchObserver : public skorvane::RunMonitor {
  public:
    explicit BatchObserver(std::size_t files)
        : files_(files), start_(Clock::now()), terminal_(::isatty(2) == 1) {}
    ~BatchObserver() override { ClearLine(); }

    bool StopRequested() override { return stopSignal != 0; }
    void FileStarted(std::size_t index, const std::string& path) override {
        done_ = index;
        Show(path);
    }
    void FileDone(std::size_t, const std::string&, const skorvane::FileOutcome& file) override {
        bytes_ += file.bytesRead;
    }

  private:
    using Clock = std::chrono::steady_clock;
    void Show(const std::string& path) {
        const auto now = Clock::now();
        if (!terminal_ || now - start_ < std::chrono::seconds(1) ||
            now - shown_ < std::chrono::milliseconds(100)) {
            return;
        }
        shown_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        std::string line = std::to_string(done_) + "/" + std::to_string(files_) + " files, " +
                           std::to_string(static_cast<long>(bytes_ / 1048576.0 / seconds)) +
                           " MB/s, " + path;
        if (line.size() > 78) line = line.substr(0, 36) + "..." + line.substr(line.size() - 39);
        std::cerr << "\r\033[K" << skorvane::batch::ForTerminal(line) << std::flush;
        lineShown_ = true;
    }
    void ClearLine() {
        if (lineShown_) std::cerr << "\r\033[K" << std::flush;
    }

    std::size_t files_, done_ = 0;
    std::uint64_t bytes_ = 0;
    Clock::time_point start_, shown_{};
    bool terminal_, lineShown_ = false;
};

int Usage(const char* why) {
    if (why) std::cerr << "mulzo-batch: " << why << "\n";
    std::cerr << kUsage;
    return kUsageError;
}

// A box's text as typed, in UTF-8, its breaks as CR LF: the file's bytes where they are
// UTF-8 (a byte order mark at the start dropped), else decoded from the code page given,
// or the locale's.
void LoadBox(const char* path, const std::string& codePage, skorvane::TMemoStrings& box) {
    const skorvane::ByteBuffer bytes = skorvane::ReadWholeFile(path);
    if (bytes.size() > 0 && std::memchr(bytes.data(), 0, bytes.size())) {
        throw skorvane::EInvalidOperation(skorvane::FormatMessage(skorvane::kTextHoldsNul, path));
    }
    std::string text(bytes.view());
    if (skorvane::IsValidUtf8(text)) {
        if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    } else {
        const std::string page = skorvane::PageForReading(codePage);
        std::optional<std::string> decoded =
            page.empty() ? std::nullopt : skorvane::ToUtf8(text, page);
        if (!decoded) {
            throw skorvane::EInvalidOperation(
                skorvane::FormatMessage(skorvane::kNotInCodePage, path));
        }
        text = std::move(*decoded);
    }
    box.SetText(skorvane::ToCrLfBreaks(text));
}

// Makes FOLDER the current directory, as the file list takes it, and makes sure that it can
// be listed: a folder that lists nothing because it may not be read is an error, not an
// empty list.
void EnterFolder(const std::string& folder) {
    if (!skorvane::MakeCurrentDirectory(folder) ||
        !skorvane::Fd(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)).valid()) {
        throw skorvane::EFOpenError(skorvane::FormatMessage(skorvane::kCannotOpenFolder, folder));
    }
}

void PrintStats(const RunCounts& c) {
    std::cout << "listed " << c.listed << ", changed " << c.changed << ", unchanged " << c.unchanged
              << ", skipped " << c.skipped << ", replaced " << c.replaced << ", read "
              << c.bytesRead << " bytes, written " << c.bytesWritten << " bytes\n";
}

int StoppedBy(int signal) {
    std::cerr << "mulzo-batch: stopped by " << (signal == SIGINT ? "SIGINT" : "SIGTERM")
              << "; the files before the one at hand have their new text\n";
    return 128 + signal;
}

// What the run left alone, and why, in one line on stderr; nothing where it left nothing.
void TellWhatWasLeftAlone(const RunCounts& c) {
    const std::size_t left = c.skipped + c.pageCannotHold;
    if (left == 0) return;
    std::cerr << left << (left == 1 ? " file" : " files") << " left as they were: " << c.skipped
              << " with a NUL byte, " << c.pageCannotHold
              << " whose code page cannot hold the texts\n";
}

// The names of a list of files in their order, each once; empty entries are no names.
std::vector<std::string> NamesOfList(const skorvane::ByteBuffer& list, bool nulSeparated,
                                     const std::string& mask) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    const std::string_view text = list.view();
    const char separator = nulSeparated ? '\0' : '\n';
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        std::string name(text.substr(start, end - start));
        start = end + 1;
        if (name.empty() || !skorvane::NameMatchesMask(name, mask)) continue;
        if (seen.insert(name).second) names.push_back(std::move(name));
    }
    return names;
}

struct Options {
    bool stats = false;
    bool mustMatch = false;
    const char* filesFrom = nullptr;
    bool nulSeparated = false;
    bool recursive = false;
    skorvane::TreeRules tree;
    std::string codePage = skorvane::kAutoCodePage;
    skorvane::RunOptions run;
    bool noUndo = false, history = false;
    std::optional<skorvane::batch::PreviewForm> preview;  // --dry-run, --diff, --json
    std::optional<std::string> undo;  // the run to take back; empty for the newest
    std::vector<const char*> operands;
};

// The journal for the run, where one is to be kept and it can hold the run.
void ChooseJournal(Options& options, const std::string& folder,
                   const std::vector<std::string>& names) {
    if (options.noUndo) return;
    const std::string journal = skorvane::JournalPathForRun();
    if (!skorvane::batch::JournalCanHold(journal, skorvane::ListedBytes(folder, names))) return;
    options.run.journal = journal;
}

int Run(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "mulzo-batch " << skorvane::kVersion << "\n";
            return 0;
        }
        if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "--must-match") {
            options.mustMatch = true;
        } else if (arg == "-0" || arg == "--null") {
            options.nulSeparated = true;
        } else if (arg == "--recursive") {
            options.recursive = true;
        } else if (arg == "--hidden") {
            options.tree.hidden = true;
        } else if (arg == "--max-depth") {
            if (i + 1 == argc) return Usage("--max-depth needs a number");
            char* end = nullptr;
            const long depth = std::strtol(argv[++i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || depth < 0 || depth > 1000000) {
                return Usage("--max-depth needs a number");
            }
            options.tree.maxDepth = static_cast<int>(depth);
        } else if (arg == "--line-breaks" || arg.starts_with("--line-breaks=")) {
            if (arg == "--line-breaks" && i + 1 == argc)
                return Usage("--line-breaks needs crlf or keep");
            const std::string_view mode = arg == "--line-breaks" ? argv[++i] : arg.substr(14);
            if (mode != "crlf" && mode != "keep") return Usage("--line-breaks needs crlf or keep");
            options.run.breaks =
                mode == "keep" ? skorvane::BreakMode::kKeep : skorvane::BreakMode::kCrLf;
        } else if (arg == "--dry-run") {
            options.preview = skorvane::batch::PreviewForm::kLines;
        } else if (arg == "--diff") {
            options.preview = skorvane::batch::PreviewForm::kDiff;
        } else if (arg == "--json") {
            options.preview = skorvane::batch::PreviewForm::kJson;
        } else if (arg == "--no-undo") {
            options.noUndo = true;
        } else if (arg == "--history") {
            options.history = true;
        } else if (arg == "--undo") {
            const bool named = i + 1 < argc && argv[i + 1][0] != '-';
            options.undo = named ? argv[++i] : "";
        } else if (arg == "--files-from") {
            if (i + 1 == argc) return Usage("--files-from needs a list");
            options.filesFrom = argv[++i];
        } else if (arg == "--codepage" || arg.starts_with("--codepage=")) {
            if (arg == "--codepage" && i + 1 == argc) return Usage("--codepage needs a name");
            options.codePage = arg == "--codepage" ? argv[++i] : std::string(arg.substr(11));
            if (options.codePage != skorvane::kAutoCodePage &&
                !skorvane::ToUtf8("", options.codePage)) {
                return Usage(("unknown code page " + options.codePage).c_str());
            }
        } else if (arg == "--") {
            for (++i; i < argc; ++i) options.operands.push_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage(("unknown option " + std::string(arg)).c_str());
        } else {
            options.operands.push_back(argv[i]);
        }
    }
    const std::string journal = skorvane::JournalPath();
    if (!journal.empty()) skorvane::batch::RepairCutOffRuns(journal);
    if (options.history || options.undo) {
        if (!options.operands.empty()) return Usage("--history and --undo take no operands");
        if (options.history) return skorvane::batch::PrintHistory(journal);
        BatchObserver observer(0);
        const int code = skorvane::batch::UndoFromJournal(journal, *options.undo, &observer);
        return stopSignal != 0 ? StoppedBy(stopSignal) : code;
    }
    if (options.operands.size() != 4) return Usage(nullptr);
    const auto& operand = options.operands;
    // The texts first: their paths are relative to the caller's directory.
    skorvane::TMemoStrings search, replacement, work;
    for (const auto& [path, box] : {std::pair{operand[2], &search}, {operand[3], &replacement}}) {
        LoadBox(path, options.codePage, *box);
    }
    const skorvane::EncodedBlocks blocks = skorvane::EncodedBlocks::For(
        skorvane::ReplaceBlocks::Of(search, replacement), options.codePage);
    std::optional<std::vector<std::string>> listed;  // from --files-from
    if (options.filesFrom) {
        const std::string from =
            std::string_view(options.filesFrom) == "-" ? "/dev/stdin" : options.filesFrom;
        listed = NamesOfList(skorvane::ReadWholeFile(from), options.nulSeparated, operand[1]);
    }
    EnterFolder(operand[0]);
    skorvane::FileList list(operand[1]);  // its folder: the one just made current
    if (options.recursive && !listed) {
        const skorvane::batch::GitIgnores git(list.Directory());
        skorvane::TreeRules rules = options.tree;
        if (git.InWorkTree()) {
            rules.ignored = [&git](const std::string& relative) { return git.Ignored(relative); };
        }
        listed = skorvane::ListTree(list.Directory(), operand[1], rules);
    }
    if (!listed) list.Created();
    const std::vector<std::string>& names = listed ? *listed : list.Items();
    if (options.preview) {
        BatchObserver observer(names.size());
        const int code = skorvane::batch::PrintPreview(
            list.Directory(), names, blocks, work, options.run.breaks, *options.preview, observer);
        if (code < 0 || stopSignal != 0) return StoppedBy(stopSignal);
        return code;
    }
    ChooseJournal(options, list.Directory(), names);
    options.run.header.masks = operand[1];
    options.run.header.search = search.Text();
    options.run.header.replacement = replacement.Text();
    RunCounts counts;
    skorvane::RunEnd end;
    {
        BatchObserver observer(names.size());
        const auto result =
            skorvane::RunReplace(list.Directory(), names, blocks, work, &observer, options.run);
        end = result.end;
        counts = result.counts;
    }
    TellWhatWasLeftAlone(counts);
    if (end == skorvane::RunEnd::kStopped || stopSignal != 0) return StoppedBy(stopSignal);
    if (options.stats) PrintStats(counts);
    if (options.mustMatch && counts.changed == 0) {
        std::cerr << "mulzo-batch: no file changed\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    skorvane::batch::AnswerUnraisableOutOfMemory();
    std::setlocale(LC_ALL, "");
    skorvane::LetFileSizeLimitFailWrites();
    StopOnSignals();
    try {
        return skorvane::WithinMemory([&] { return Run(argc, argv); });
    } catch (const skorvane::EAbort&) {
        return 1;
    } catch (const skorvane::Exception& e) {
        std::cerr << skorvane::batch::ForTerminal(skorvane::ErrorBoxText(e.Message())) << "\n";
        return 1;
    }
}
