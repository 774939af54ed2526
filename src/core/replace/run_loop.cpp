#include "core/replace/run_loop.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>

#include "core/disk/loaded_file.h"
#include "core/errors.h"
#include "core/lines/memo_file.h"
#include "core/paths.h"
#include "core/replace/read_ahead.h"
#include "core/replace/scan.h"
#include "core/replace/scan_ahead.h"

namespace skorvane {

std::string ListedFilePath(const std::string& folder, const std::string& name) {
    if (name.starts_with('/')) return name;
    return JoinPath(folder, name, Separator::kAlways);
}

std::vector<ListedSize> ListedSizes(const Fd& at, std::span<const std::string> names) {
    std::vector<ListedSize> sizes;
    if (!at.valid()) return sizes;
    sizes.reserve(names.size());
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(at.get(), name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode)) {
            sizes.push_back(
                {{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
                 static_cast<std::uint64_t>(st.st_size)});
        }
    }
    return sizes;
}

std::uint64_t BytesOfDistinct(std::vector<ListedSize> sizes) {
    std::sort(sizes.begin(), sizes.end(),
              [](const ListedSize& a, const ListedSize& b) { return a.file < b.file; });
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        if (k == 0 || sizes[k].file != sizes[k - 1].file) total += sizes[k].bytes;
    }
    return total;
}

std::uint64_t ListedBytes(const std::string& folder, std::span<const std::string> names) {
    return BytesOfDistinct(ListedSizes(OpenFolderPath(folder), names));
}

namespace {

// A file larger than this is loaded by the run itself, so that the files held ahead of it
// stay few bytes beside it.
constexpr std::int64_t kMostBytesAhead = 4 << 20;

// A file read and scanned ahead of the run, in a line list of its own. Its descriptor is
// closed at once, so that nothing of the run holds it open, or leased, while the files
// before it are saved; the run opens it again at its turn and takes the work where the
// file's stamp is still the one read.
struct Ahead {
    std::unique_ptr<TMemoStrings> work = std::make_unique<TMemoStrings>();
    FileStamp read;
    bool bytesAsRead = false;
    bool cold = false;
    ScanOutcome scan;
};

// One run over the list, in its order. Each file is taken once, by its identity, where it
// is first met.
class Run {
  public:
    Run(const RunList& list, const EncodedBlocks& blocks, BreakMode breaks, TMemoStrings& work,
        FileSink& sink, RunMonitor* monitor)
        : list_(list),
          blocks_(blocks),
          breaks_(breaks),
          work_(work),
          sink_(sink),
          monitor_(monitor),
          stop_(monitor ? StopCheck([monitor] { return monitor->StopRequested(); }) : StopCheck()) {
    }

    RunResult ProcessAll();

  private:
    std::optional<FileOutcome> Process(const ListedFile& file, const FolderRef& folder, bool& cold);
    std::optional<FileOutcome> Load(const ListedFile& file, const FolderEntry& entry,
                                    std::optional<LoadedLines>& loaded);
    std::optional<FileOutcome> Met(const ListedFile& file, std::optional<LoadedLines>& loaded);
    FolderEntry EntryFor(const FolderRef& folder, const std::string& name);
    ScanOutcome Scan(const ListedFile& file, TMemoStrings& work);
    bool MayGoAhead(const FolderRef& folder, std::size_t place);
    std::optional<Ahead> DoAhead(const FolderRef& folder, std::size_t place);
    void StartAhead(const FolderRef& folder, std::size_t first);
    std::optional<LoadedLines> Reopened(const ListedFile& file, const FolderRef& folder,
                                        const Ahead& ahead);
    template <typename Work>
    auto Retried(Work work) -> decltype(work());

    const RunList& list_;
    const EncodedBlocks& blocks_;
    BreakMode breaks_;
    TMemoStrings& work_;
    FileSink& sink_;
    RunMonitor* monitor_;
    const StopCheck stop_;
    // The files met so far, and the new files that took their places: a name that leads
    // to one once its new text is in place is another name of a file met before.
    std::set<FileIdentity> taken_;
    // The folders of names that hold a "/" (from a list of files, a tree), the last few
    // opened, so that the names of one folder open it once and a tree of many folders holds
    // no descriptor for each; guarded by `subfoldersMutex_`, for the threads ahead ask for
    // them too. A file's own load holds its folder for as long as it needs it.
    std::map<std::string, FolderRef> subfolders_;
    std::mutex subfoldersMutex_;
    // What the threads ahead know of the files, in list order, asked one at a time: the
    // identity found at each place, and those found so far.
    std::vector<FileIdentity> identities_;
    std::set<FileIdentity> seen_;
    ScanThreadCount threads_;
    ScanPace pace_;
    std::unique_ptr<ScanAhead<Ahead>> ahead_;  // last, so that its threads end first
};

// What the run does itself where threads ahead hold files: an error there may come of what
// they hold (memory, descriptors), so they are let go and it is tried once more alone.
template <typename Work>
auto Run::Retried(Work work) -> decltype(work()) {
    if (!ahead_) return work();
    try {
        return work();
    } catch (const ESearchTooComplex&) {
        throw;
    } catch (const Exception&) {
    } catch (const std::bad_alloc&) {
    }
    ahead_.reset();
    return work();
}

FolderEntry Run::EntryFor(const FolderRef& folder, const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return {folder, name};
    std::lock_guard lock(subfoldersMutex_);
    const std::string part = slash == 0 ? std::string("/") : name.substr(0, slash);
    constexpr std::size_t kFoldersKept = 4;
    if (subfolders_.size() >= kFoldersKept && !subfolders_.contains(part)) subfolders_.clear();
    auto [at, added] = subfolders_.try_emplace(part);
    if (added) at->second = OpenFolderRefAt(folder, part);
    return {at->second, name.substr(slash + 1)};
}

// Loads the file; the outcome where that is all there is to it: a file that the sink
// leaves unread or unscanned, one holding a NUL byte, a file met before.
std::optional<FileOutcome> Run::Load(const ListedFile& file, const FolderEntry& entry,
                                     std::optional<LoadedLines>& loaded) {
    try {
        loaded = Retried([&] { return LoadLines(work_, entry, file.path, breaks_); });
    } catch (const Exception& e) {
        const std::optional<FileOutcome::Kind> left = sink_.LeaveUnloadable(file, e);
        if (!left) throw;
        FileOutcome outcome;
        outcome.kind = *left;
        return outcome;
    }
    return Met(file, loaded);
}

// A file loaded: the outcome where it is not to be scanned (it holds a NUL byte, it was met
// before, the sink leaves it).
std::optional<FileOutcome> Run::Met(const ListedFile& file, std::optional<LoadedLines>& loaded) {
    FileOutcome outcome;
    if (!loaded) {
        outcome.kind = sink_.LeaveHoldingNul(file);
        return outcome;
    }
    if (!taken_.insert(loaded->file.Stamp().Identity()).second) {
        loaded.reset();
        return outcome;  // unchanged: its text is what its first name made it
    }
    if (const auto left = sink_.LeaveUnscanned(file, loaded->file)) {
        outcome.kind = *left;
        return outcome;
    }
    return std::nullopt;
}

// The file just loaded, searched as its encoding asks. A pattern too complex for it is the
// run's error, named by the file.
ScanOutcome Run::Scan(const ListedFile& file, TMemoStrings& work) {
    try {
        if (blocks_.IsList()) {
            const ListFileBlocks rows = ListBlocksFor(work, blocks_);
            if (rows.pageCannotHold) return {0, false, true};
            const std::unique_ptr<MatchChoice> choice = sink_.ChoiceFor(file);
            return ScanWorkingText(work, rows, blocks_.onePass, stop_, choice.get());
        }
        const FileBlocks blocks = BlocksFor(work, blocks_);
        if (blocks.pageCannotHold) return {0, false, true};
        if (!blocks.blocks) return {};
        const std::unique_ptr<MatchChoice> choice = sink_.ChoiceFor(file);
        return ScanWorkingText(work, *blocks.blocks, stop_, blocks.keepUtf8, blocks.decode,
                               choice.get());
    } catch (const ESearchTooComplex&) {
        throw ESearchTooComplex(FormatMessage(kPatternTooComplex, file.path));
    }
}

// One file: loaded, scanned and handed to the sink. Nothing when a stop came during its
// scan.
std::optional<FileOutcome> Run::Process(const ListedFile& file, const FolderRef& folder,
                                        bool& cold) {
    std::optional<Ahead> ahead = ahead_ ? ahead_->Take(file.place) : std::nullopt;
    std::optional<LoadedLines> loaded;
    if (ahead) {
        loaded = Reopened(file, folder, *ahead);
        if (!loaded) ahead.reset();
    }
    TMemoStrings& work = ahead ? *ahead->work : work_;
    if (auto early = ahead ? Met(file, loaded)
                           : Load(file, EntryFor(folder, list_.names[file.place]), loaded)) {
        return early;
    }
    FileOutcome outcome;
    cold = ahead ? ahead->cold : loaded->file.WasCold();
    outcome.bytesRead = static_cast<std::uint64_t>(loaded->file.Status().st_size);
    ScanOutcome scan;
    if (ahead) {
        scan = ahead->scan;
    } else {
        const auto began = std::chrono::steady_clock::now();
        scan = Retried([&] { return Scan(file, work); });
        pace_.Add(outcome.bytesRead, std::chrono::steady_clock::now() - began);
    }
    if (scan.stopped) return std::nullopt;
    if (scan.pageCannotHold) {
        outcome.kind = FileOutcome::Kind::kPageCannotHold;
        return outcome;  // not saved: its breaks stay as they are too
    }
    outcome.replaced = scan.replaced;
    const Taken taken = sink_.Take({file, *loaded, work, scan.replaced, scan.changes});
    if (taken.holder) taken_.insert(*taken.holder);
    if (taken.changed) {
        outcome.kind = FileOutcome::Kind::kChanged;
        outcome.bytesWritten = taken.bytesWritten;
    }
    return outcome;
}

// Asked of each place in list order, one at a time: a file goes ahead only where it is a
// plain file of one name, not too large, that no place before it leads to. Any other (a
// link, a file of several names, a name met before) is the run's own, so that no file the
// run saves is ever held open by a thread ahead.
bool Run::MayGoAhead(const FolderRef& folder, std::size_t place) {
    const FolderEntry entry = EntryFor(folder, list_.names[place]);
    struct stat named {
    }, st{};
    if (!entry.folder) return false;
    const int at = entry.folder->get();
    if (::fstatat(at, entry.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(named.st_mode) && ::fstatat(at, entry.name.c_str(), &st, 0) != 0) return false;
    if (!S_ISLNK(named.st_mode)) st = named;
    const FileIdentity identity{static_cast<std::uint64_t>(st.st_dev),
                                static_cast<std::uint64_t>(st.st_ino)};
    identities_[place] = identity;
    const bool first = seen_.insert(identity).second;
    return first && S_ISREG(named.st_mode) && named.st_nlink == 1 &&
           named.st_size <= kMostBytesAhead;
}

// On a thread ahead: the file read, unleased, and scanned as the run would; nothing where the
// run is to do it itself.
std::optional<Ahead> Run::DoAhead(const FolderRef& folder, std::size_t place) {
    const std::string& name = list_.names[place];
    const std::string path = ListedFilePath(list_.folder, name);
    const ListedFile file{place, list_.IndexOf(place), path};
    Ahead ahead;
    std::optional<LoadedLines> loaded =
        LoadLines(*ahead.work, EntryFor(folder, name), path, breaks_, Lease::kNone);
    if (!loaded || loaded->file.Stamp().Identity() != identities_[place]) return std::nullopt;
    ahead.read = loaded->file.Stamp();
    ahead.bytesAsRead = loaded->bytesAsRead;
    ahead.cold = loaded->file.WasCold();
    loaded.reset();  // closed
    ahead.scan = Scan(file, *ahead.work);
    return ahead;
}

// At the file's turn: the file opened again, leased, as a load opens it; nothing where it is
// no longer what was read ahead (or cannot be opened now), and the run does it all itself.
std::optional<LoadedLines> Run::Reopened(const ListedFile& file, const FolderRef& folder,
                                         const Ahead& ahead) {
    try {
        LoadedFile opened = OpenFile(EntryFor(folder, list_.names[file.place]), file.path);
        if (opened.Stamp() != ahead.read) return std::nullopt;
        return LoadedLines{std::move(opened), ahead.bytesAsRead};
    } catch (const Exception&) {
        return std::nullopt;
    }
}

RunResult Run::ProcessAll() {
    const std::vector<std::string>& names = list_.names;
    RunResult result;
    result.counts.listed = names.size();
    if (names.empty()) return result;
    // The folder is found once; every file is reached from it, so that a folder renamed or
    // a name swapped for a link during the run cannot lead a save elsewhere.
    const FolderRef folder = OpenFolderRef(list_.folder);
    // A scan that the processor bounds goes ahead on every core; a literal one is bound by
    // the reads and the saves, which threads would only add to. A list's scan is the run's.
    if (names.size() > 1 && folder && !blocks_.utf8.Literal() && !blocks_.IsList()) {
        threads_ = ScanThreads();
    }
    if (threads_.fromTheStart) StartAhead(folder, 0);
    std::optional<ReadAhead> readAhead;  // once a file had to come from disk
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (readAhead) readAhead->Reached(i);
        if (monitor_ && monitor_->StopRequested()) {
            result.end = RunEnd::kStopped;
            return result;
        }
        const std::string path = ListedFilePath(list_.folder, names[i]);
        const ListedFile file{i, list_.IndexOf(i), path};
        if (monitor_) monitor_->FileStarted(i, path);
        bool cold = false;
        const auto outcome = Process(file, folder, cold);
        // Files that come from disk: the next ones are asked for while this one is handled.
        if (cold && !readAhead) readAhead.emplace(folder, names, i + 1);
        if (!outcome) {
            result.end = RunEnd::kStopped;
            return result;
        }
        result.counts.Add(*outcome);
        if (monitor_) monitor_->FileDone(i, path, *outcome);
        sink_.FileDone(file, *outcome);
        if (!ahead_ && threads_.threads > 0 && pace_.BoundByProcessor()) {
            StartAhead(folder, i + 1);
        }
    }
    return result;
}

void Run::StartAhead(const FolderRef& folder, std::size_t first) {
    const std::size_t places = list_.names.size();
    if (threads_.threads == 0 || first >= places) return;
    try {
        identities_.resize(places);  // before any thread: never moved while they work
        ahead_ = std::make_unique<ScanAhead<Ahead>>(
            places, first, [this, folder](std::size_t place) { return MayGoAhead(folder, place); },
            [this, folder](std::size_t place) { return DoAhead(folder, place); }, threads_.threads);
    } catch (const std::bad_alloc&) {
        ahead_.reset();  // the run goes alone
    }
    threads_.threads = 0;  // once
}

}  // namespace

RunResult RunOver(const RunList& list, const EncodedBlocks& blocks, BreakMode breaks,
                  TMemoStrings& work, FileSink& sink, RunMonitor* monitor) {
    RunResult result;
    try {
        WithinMemory([&] { result = Run(list, blocks, breaks, work, sink, monitor).ProcessAll(); });
    } catch (...) {
        sink.RunFailed();
        throw;
    }
    sink.RunEnded();
    return result;
}

}  // namespace skorvane
