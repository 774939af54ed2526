// mulzo-batch [options] FOLDER MASKS SEARCH_FILE REPLACE_FILE
// mulzo-batch [options] --search TEXT --replace TEXT [PATH...]
//
// Does what the window does when its file list shows FOLDER with the masks MASKS, and the
// search and replacement boxes hold the texts of the two files: every listed file is
// loaded, scanned and written back where its text changed. Prints nothing on success; the
// first error is printed as the error box shows it, with exit code 1; wrong usage gives
// exit code 2. SIGINT and SIGTERM end the run with exit code 130 or 143: the files before
// the one at hand keep their new text, and that one is finished, or, where the signal came
// during its scan, left with its old text. The path form takes the texts by option and the
// files as sd and rg take them: files named, folders walked, globs choosing among them.
// With --interactive, each change is shown and asked of at the terminal first, and the
// changes chosen alone are written.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "batch/change_choice.h"
#include "batch/choice_plan.h"
#include "batch/command_line.h"
#include "batch/git_ignores.h"
#include "batch/journal_commands.h"
#include "batch/listed_bytes_count.h"
#include "batch/memory_exhausted.h"
#include "batch/path_operands.h"
#include "batch/preview_commands.h"
#include "batch/terminal_text.h"
#include "core/address_space.h"
#include "core/disk/dir_listing.h"
#include "core/disk/fd.h"
#include "core/disk/file_size_limit.h"
#include "core/disk/loaded_file.h"
#include "core/errors.h"
#include "core/files/file_list.h"
#include "core/files/name_order.h"
#include "core/files/tree_listing.h"
#include "core/files/wildcard.h"
#include "core/journal/journal_folder.h"
#include "core/lines/break_conversion.h"
#include "core/lines/memo_strings.h"
#include "core/replace/pair_list.h"
#include "core/replace/replace_run.h"
#include "core/search/joined_lines.h"
#include "core/text/code_page.h"
#include "core/version.h"

namespace {

using skorvane::RunCounts;

constexpr int kUsageError = 2;

// Set in the signal handler, which may run on any of the run's threads; lock-free, so safe
// there.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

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
    std::cerr << skorvane::batch::HelpText();
    return kUsageError;
}

// A box's text as typed, in UTF-8, its breaks as CR LF: the file's bytes where they are
// UTF-8 (a byte order mark at the start dropped), else decoded from the code page given,
// or the locale's.
void BoxFromText(std::string text, const std::string& where, const std::string& codePage,
                 skorvane::TMemoStrings& box) {
    if (skorvane::IsValidUtf8(text)) {
        if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    } else {
        const std::string page = skorvane::PageForReading(codePage);
        std::optional<std::string> decoded =
            page.empty() ? std::nullopt : skorvane::ToUtf8(text, page);
        if (!decoded) {
            throw skorvane::EInvalidOperation(
                skorvane::FormatMessage(skorvane::kNotInCodePage, where));
        }
        text = std::move(*decoded);
    }
    box.SetText(skorvane::ToCrLfBreaks(text));
}

// The bytes of a text file: a NUL byte in them is an error.
std::string TextFileBytes(const std::string& path) {
    const skorvane::ByteBuffer bytes = skorvane::ReadWholeFile(path);
    if (bytes.size() > 0 && std::memchr(bytes.data(), 0, bytes.size())) {
        throw skorvane::EInvalidOperation(skorvane::FormatMessage(skorvane::kTextHoldsNul, path));
    }
    return std::string(bytes.view());
}

void LoadBox(const std::string& path, const std::string& codePage, skorvane::TMemoStrings& box) {
    BoxFromText(TextFileBytes(path), path, codePage, box);
}

// Makes FOLDER the current directory, as the file list takes it, and makes sure that it can
// be listed: a folder that lists nothing because it may not be read is an error, not an
// empty list.
void EnterFolder(const std::string& folder) {
    if (!skorvane::MakeCurrentDirectory(folder) ||
        !skorvane::Fd(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)).valid()) {
        throw skorvane::EFOpenError(skorvane::FormatMessage(skorvane::kCannotOpenFolder, folder),
                                    errno);
    }
}

void PrintStats(const RunCounts& c) {
    std::cout << "listed " << c.listed << ", changed " << c.changed << ", unchanged " << c.unchanged
              << ", skipped " << c.skipped << ", replaced " << c.replaced << ", read "
              << c.bytesRead << " bytes, written " << c.bytesWritten << " bytes\n";
}

const char* SignalName(int signal) {
    return signal == SIGINT ? "SIGINT" : "SIGTERM";
}

int StoppedBy(int signal) {
    std::cerr << "mulzo-batch: stopped by " << SignalName(signal)
              << "; the files before the one at hand have their new text\n";
    return 128 + signal;
}

int StoppedBeforeWriting(int signal) {
    std::cerr << "mulzo-batch: stopped by " << SignalName(signal) << "; nothing written\n";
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

using skorvane::batch::Options;

// The journal for the run, where one is to be kept and it can hold the run; `counted`, where
// given, counts the files' bytes (or has begun to).
void ChooseJournal(Options& options, const std::string& folder,
                   const std::vector<std::string>& names,
                   skorvane::batch::ListedBytesCount* counted = nullptr) {
    if (options.noUndo) return;
    const std::string journal = skorvane::JournalPathForRun();
    const std::uint64_t bytes =
        counted ? counted->Total(folder, names) : skorvane::ListedBytes(folder, names);
    if (!skorvane::batch::JournalCanHold(journal, bytes)) return;
    options.run.journal = journal;
}

// The search and replacement boxes, as the window would hold them, and the run's header.
struct Texts {
    skorvane::TMemoStrings search, replacement;
};

// The list of --pairs as its rows go: in UTF-8 (a file that is not is read in the code page
// given), each row's options with the run's. A list that cannot be read is an error before
// any file is read.
skorvane::ReplaceList ReadPairs(const Options& options) {
    const std::string& given = *options.pairs;
    const std::string path = given == "-" ? "/dev/stdin" : given;
    std::string csv = TextFileBytes(path);
    if (!skorvane::IsValidUtf8(csv)) {
        const std::string page = skorvane::PageForReading(options.codePage);
        std::optional<std::string> decoded =
            page.empty() ? std::nullopt : skorvane::ToUtf8(csv, page);
        if (!decoded) {
            throw skorvane::EInvalidOperation(
                skorvane::FormatMessage(skorvane::kNotInCodePage, given));
        }
        csv = std::move(*decoded);
    }
    skorvane::PairListReading reading = skorvane::ReadPairList(csv, options.searchOptions);
    if (reading.error) {
        throw skorvane::EInvalidOperation(skorvane::PairListErrorText(*reading.error));
    }
    reading.list.onePass = options.onePass;
    return std::move(reading.list);
}

// A list's first row as the journal's header names the run, for a version that knows no
// list.
void FirstRowAsTexts(const skorvane::ReplaceList& list, Texts& texts) {
    const skorvane::ReplaceBlocks& first = list.rows.front();
    texts.search.SetText(skorvane::JoinedLines(first.search));
    texts.replacement.SetText(skorvane::JoinedLines(first.replacement));
}

// The texts as each file is searched with them, compiled before any file is read; a usage
// error where the options do not go with the search text.
std::optional<skorvane::EncodedBlocks> BlocksOf(Texts& texts, const Options& options) {
    if (options.pairs) {
        const skorvane::ReplaceList list = ReadPairs(options);
        FirstRowAsTexts(list, texts);
        return skorvane::EncodedBlocks::ForList(list, options.codePage);
    }
    const skorvane::ReplaceBlocks typed =
        skorvane::ReplaceBlocks::Of(texts.search, texts.replacement, options.searchOptions);
    if (const char* misfit = skorvane::OptionsMisfit(typed.search, typed.options)) {
        Usage(misfit);
        return std::nullopt;
    }
    return skorvane::EncodedBlocks::For(typed, options.codePage);
}

// The end of a run that writes, told as every run tells it: the exit code.
int Reported(const RunCounts& counts, skorvane::RunEnd end, const Options& options) {
    TellWhatWasLeftAlone(counts);
    if (end == skorvane::RunEnd::kStopped || stopSignal != 0) return StoppedBy(stopSignal);
    if (options.stats) PrintStats(counts);
    if (options.mustMatch && counts.changed == 0) {
        std::cerr << "mulzo-batch: no file changed\n";
        return 1;
    }
    return 0;
}

bool StopAsked() {
    return stopSignal != 0;
}

void TellLeftSinceRead(const std::vector<skorvane::LeftUnapplied>& left,
                       const std::vector<std::string>& names) {
    for (const skorvane::LeftUnapplied& file : left) {
        std::cerr << "mulzo-batch: " << skorvane::batch::ForTerminal(names[file.index])
                  << (file.why == skorvane::FileOutcome::Kind::kGoneSincePreview
                          ? " is gone or out of reach"
                          : " has changed")
                  << " since it was read; left as it is\n";
    }
}

// --interactive: the run planned, its changes chosen at the terminal, then those alone
// written as one run.
int ReplaceChosen(const std::string& folder, const std::vector<std::string>& names,
                  const skorvane::EncodedBlocks& blocks, skorvane::TMemoStrings& work,
                  Options& options) {
    skorvane::batch::ChoicePlan planned;
    {
        BatchObserver observer(names.size());
        planned = skorvane::batch::PlanForChoosing(folder, names, blocks, work, options.run.breaks,
                                                   observer);
    }
    if (planned.end == skorvane::RunEnd::kStopped || stopSignal != 0) {
        return StoppedBeforeWriting(stopSignal);
    }
    std::vector<std::string> texts = blocks.utf8.search;
    texts.insert(texts.end(), blocks.utf8.replacement.begin(), blocks.utf8.replacement.end());
    const skorvane::batch::ChoosingRun run{folder, names,
                                           blocks, options.run.breaks,
                                           work,   skorvane::PageForTexts(options.codePage, texts)};
    // A signal held after the last answer is heard once the questions end: still before
    // the first write.
    if (skorvane::batch::ChooseAtTerminal(run, planned.plan, StopAsked) ==
            skorvane::batch::Chosen::kStopped ||
        stopSignal != 0) {
        return StoppedBeforeWriting(stopSignal);
    }
    ChooseJournal(options, folder, names);
    skorvane::AppliedPlan applied;
    {
        BatchObserver observer(planned.plan.changes.size());
        applied =
            skorvane::ApplyPlan(folder, names, planned.plan, blocks, work, &observer, options.run);
    }
    TellLeftSinceRead(applied.left, names);
    if (planned.error) std::rethrow_exception(planned.error);
    return Reported(skorvane::batch::CountsOfChosenRun(planned.counts, applied.result.counts),
                    applied.result.end, options);
}

// A run or a preview of `names` in `folder`: the exit code.
int ReplaceIn(const std::string& folder, const std::vector<std::string>& names, Texts& texts,
              const skorvane::EncodedBlocks& blocks, Options& options,
              skorvane::batch::ListedBytesCount* counted = nullptr) {
    skorvane::TMemoStrings work;
    if (options.preview) {
        BatchObserver observer(names.size());
        const int code = skorvane::batch::PrintPreview(
            folder, names, blocks, work, options.run.breaks, *options.preview, observer);
        if (code < 0 || stopSignal != 0) return StoppedBy(stopSignal);
        return code;
    }
    options.run.header.search = texts.search.Text();
    options.run.header.replacement = texts.replacement.Text();
    if (options.interactive) return ReplaceChosen(folder, names, blocks, work, options);
    ChooseJournal(options, folder, names, counted);
    skorvane::RunResult result;
    {
        BatchObserver observer(names.size());
        result = skorvane::RunReplace(folder, names, blocks, work, &observer, options.run);
    }
    return Reported(result.counts, result.end, options);
}

// The names of --files-from's LIST, those matching `mask`.
std::vector<std::string> NamesFrom(const Options& options, const std::string& mask) {
    const std::string from =
        std::string_view(options.filesFrom) == "-" ? "/dev/stdin" : options.filesFrom;
    return NamesOfList(skorvane::ReadWholeFile(from), options.nulSeparated, mask);
}

// A thread that loads what the file list's order needs (the collation library) beside the
// rest of a run's start; none where it would not help or no thread can be had: the order
// then loads when first asked for.
std::optional<std::jthread> PreparingNameOrder() {
    if (std::thread::hardware_concurrency() < 2 || !skorvane::AddressSpaceUnlimited()) {
        return std::nullopt;
    }
    try {
        return std::jthread(skorvane::PrepareNameOrder);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
}

// FOLDER MASKS SEARCH_FILE REPLACE_FILE, as the window's file list and boxes take them.
int RunFourOperandForm(Options& options) {
    if (!options.globs.empty()) return Usage("--glob takes PATHs, with --search or --search-file");
    if (options.operands.size() != (options.pairs ? 2u : 4u)) return Usage(nullptr);
    const auto& operand = options.operands;
    // The texts first: their paths are relative to the caller's directory.
    Texts texts;
    if (!options.pairs) {
        LoadBox(operand[2], options.codePage, texts.search);
        LoadBox(operand[3], options.codePage, texts.replacement);
    }
    const std::optional<skorvane::EncodedBlocks> blocks = BlocksOf(texts, options);
    if (!blocks) return kUsageError;
    std::optional<std::vector<std::string>> listed;  // from --files-from
    if (options.filesFrom) listed = NamesFrom(options, operand[1]);
    EnterFolder(operand[0]);
    skorvane::FileList list(operand[1]);  // its folder: the one just made current
    // A tree's walk orders each folder's names as it goes, and the collation library, which
    // names beyond ASCII need, loads on a thread beside it. (A folder's names are ordered
    // once all are found, most often without the library; it loads there where they need
    // it.) It begins after the search is compiled: a legacy page's table loads a library
    // too, and one load would wait for the other.
    std::optional<std::jthread> ordering;
    if (options.recursive && !listed) {
        ordering = PreparingNameOrder();
        const skorvane::batch::GitIgnores git(list.Directory());
        skorvane::TreeRules rules = options.tree;
        if (git.InWorkTree()) {
            rules.ignored = [&git](const std::string& relative) { return git.Ignored(relative); };
        }
        listed = skorvane::ListTree(list.Directory(), operand[1], rules);
    }
    // The journal's check counts the files' bytes while the list is put in order.
    skorvane::batch::ListedBytesCount counted;
    if (!options.noUndo && !options.preview && !options.interactive) {
        list.SetOnFound(
            [&](const std::vector<std::string>& names) { counted.Begin(list.Directory(), names); });
    }
    if (!listed) list.Created();
    options.run.header.masks = operand[1];
    return ReplaceIn(list.Directory(), listed ? *listed : list.Items(), texts, *blocks, options,
                     listed ? nullptr : &counted);
}

// One box's text in the path form: typed, or from a file; a usage error where it is given
// neither way or both.
std::optional<std::string> TakeText(const std::optional<std::string>& typed,
                                    const std::optional<std::string>& file, const char* what,
                                    const std::string& codePage, skorvane::TMemoStrings& box) {
    const std::string option = std::string("--") + what;
    if (typed && file) return option + " and " + option + "-file exclude each other";
    if (!typed && !file)
        return "the path form needs " + option + " TEXT or " + option + "-file FILE";
    if (file) {
        LoadBox(*file, codePage, box);
    } else {
        BoxFromText(*typed, option, codePage, box);
    }
    return std::nullopt;
}

// [options] --search TEXT --replace TEXT [PATH...], as sd, fastmod and rg take them: the
// names relative to the current directory.
int RunPathForm(Options& options) {
    // As sd and sed leave them: the lines of a file keep their breaks unless asked.
    if (!options.breaksGiven) options.run.breaks = skorvane::BreakMode::kKeep;
    Texts texts;
    if (options.pairs) {
        if (options.search || options.searchFile || options.replacement ||
            options.replacementFile) {
            return Usage("--pairs takes the place of the search and the replacement");
        }
    } else {
        for (const auto& wrong : {TakeText(options.search, options.searchFile, "search",
                                           options.codePage, texts.search),
                                  TakeText(options.replacement, options.replacementFile, "replace",
                                           options.codePage, texts.replacement)}) {
            if (wrong) return Usage(wrong->c_str());
        }
    }
    const std::optional<skorvane::EncodedBlocks> blocks = BlocksOf(texts, options);
    if (!blocks) return kUsageError;
    std::vector<std::string> paths = options.operands;
    if (options.filesFrom) {
        for (std::string& name : NamesFrom(options, "*")) paths.push_back(std::move(name));
    } else if (paths.empty()) {
        paths.push_back(".");
    }
    const std::string here = skorvane::CurrentDirectory();
    if (here.empty()) {
        throw skorvane::EFOpenError(skorvane::FormatMessage(skorvane::kCannotOpenFolder, "."),
                                    errno);
    }
    const std::vector<std::string> names = skorvane::batch::FilesOfPaths(
        paths, options.tree, skorvane::batch::PathGlobs(options.globs));
    std::string globs;
    for (const std::string& glob : options.globs) globs += (globs.empty() ? "" : ";") + glob;
    options.run.header.masks = globs.empty() ? "*" : globs;
    return ReplaceIn(here, names, texts, *blocks, options);
}

// Why --interactive cannot be asked for as given; nothing where it can.
const char* InteractiveMisuse(const Options& options) {
    if (!options.interactive) return nullptr;
    if (options.preview)
        return "--interactive writes what is chosen: no --dry-run, --diff or --json";
    if (options.history || options.undo || options.undoGroup) {
        return "--interactive asks of a run's changes: no --history or --undo";
    }
    if (options.filesFrom && std::string_view(options.filesFrom) == "-") {
        return "--interactive reads the answers from standard input: no --files-from -";
    }
    if (::isatty(0) != 1) {
        return "--interactive reads the answers from a terminal on standard input";
    }
    return nullptr;
}

int Run(int argc, char** argv) {
    skorvane::batch::ParsedCommandLine parsed = skorvane::batch::ParseCommandLine(argc, argv);
    if (parsed.usageError) return Usage(parsed.usageError->c_str());
    Options& options = parsed.options;
    if (options.help) {
        std::cout << skorvane::batch::HelpText();
        return 0;
    }
    if (options.version) {
        std::cout << "mulzo-batch " << skorvane::kVersion << "\n";
        return 0;
    }
    if (const char* misuse = InteractiveMisuse(options)) return Usage(misuse);
    if (options.onePass && !options.pairs) return Usage("--one-pass goes with --pairs");
    const std::string journal = skorvane::JournalPath();
    if (!journal.empty()) skorvane::batch::RepairCutOffRuns(journal);
    if (options.history || options.undo || options.undoGroup) {
        if (!options.operands.empty()) return Usage("--history and --undo take no operands");
        if (options.history) return skorvane::batch::PrintHistory(journal);
        BatchObserver observer(0);
        const int code =
            options.undo
                ? skorvane::batch::UndoFromJournal(journal, *options.undo, &observer)
                : skorvane::batch::UndoGroupFromJournal(journal, *options.undoGroup, &observer);
        return stopSignal != 0 ? StoppedBy(stopSignal) : code;
    }
    return options.PathForm() ? RunPathForm(options) : RunFourOperandForm(options);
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
