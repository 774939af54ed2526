#include "core/replace/run_loop.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <set>

#include "core/disk/loaded_file.h"
#include "core/errors.h"
#include "core/lines/memo_file.h"
#include "core/paths.h"
#include "core/replace/read_ahead.h"
#include "core/replace/scan.h"

namespace skorvane {

std::string ListedFilePath(const std::string& folder, const std::string& name) {
    if (name.starts_with('/')) return name;
    return JoinPath(folder, name, Separator::kAlways);
}

std::uint64_t ListedBytes(const std::string& folder, const std::vector<std::string>& names) {
    const Fd at = OpenFolderPath(folder);
    std::uint64_t total = 0;
    for (const std::string& name : names) {
        struct stat st {};
        if (at.valid() && ::fstatat(at.get(), name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode)) {
            total += static_cast<std::uint64_t>(st.st_size);
        }
    }
    return total;
}

namespace {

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
    FolderEntry EntryFor(const FolderRef& folder, const std::string& name);
    ScanOutcome Scan(const ListedFile& file, const FileBlocks& blocks);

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
    // The folders of names that hold a "/" (from a list of files), each opened once.
    std::map<std::string, FolderRef> subfolders_;
};

FolderEntry Run::EntryFor(const FolderRef& folder, const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return {folder, name};
    const std::string part = slash == 0 ? std::string("/") : name.substr(0, slash);
    auto [at, added] = subfolders_.try_emplace(part);
    if (added) at->second = OpenFolderRefAt(folder, part);
    return {at->second, name.substr(slash + 1)};
}

// Loads the file; the outcome where that is all there is to it: a file that the sink
// leaves unread or unscanned, one holding a NUL byte, a file met before.
std::optional<FileOutcome> Run::Load(const ListedFile& file, const FolderEntry& entry,
                                     std::optional<LoadedLines>& loaded) {
    FileOutcome outcome;
    try {
        loaded = LoadLines(work_, entry, file.path, breaks_);
    } catch (const Exception& e) {
        const std::optional<FileOutcome::Kind> left = sink_.LeaveUnloadable(file, e);
        if (!left) throw;
        outcome.kind = *left;
        return outcome;
    }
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

// A pattern too complex for this file is the run's error, named by the file.
ScanOutcome Run::Scan(const ListedFile& file, const FileBlocks& blocks) {
    if (!blocks.blocks) return {};
    try {
        return ScanWorkingText(work_, *blocks.blocks, stop_, blocks.keepUtf8, blocks.decode,
                               sink_.ChoiceFor(file));
    } catch (const ESearchTooComplex&) {
        throw ESearchTooComplex(FormatMessage(kPatternTooComplex, file.path));
    }
}

// One file: loaded, scanned and handed to the sink. Nothing when a stop came during its
// scan.
std::optional<FileOutcome> Run::Process(const ListedFile& file, const FolderRef& folder,
                                        bool& cold) {
    std::optional<LoadedLines> loaded;
    if (auto early = Load(file, EntryFor(folder, list_.names[file.place]), loaded)) {
        return early;
    }
    FileOutcome outcome;
    cold = loaded->file.WasCold();
    outcome.bytesRead = static_cast<std::uint64_t>(loaded->file.Status().st_size);
    const FileBlocks blocks = BlocksFor(work_, blocks_);
    if (blocks.pageCannotHold) {
        outcome.kind = FileOutcome::Kind::kPageCannotHold;
        return outcome;  // not saved: its breaks stay as they are too
    }
    const ScanOutcome scan = Scan(file, blocks);
    if (scan.stopped) return std::nullopt;
    if (scan.pageCannotHold) {
        outcome.kind = FileOutcome::Kind::kPageCannotHold;
        return outcome;  // not saved, as a file whose page cannot hold the texts
    }
    outcome.replaced = scan.replaced;
    const Taken taken = sink_.Take({file, *loaded, work_, scan.replaced});
    if (taken.holder) taken_.insert(*taken.holder);
    if (taken.changed) {
        outcome.kind = FileOutcome::Kind::kChanged;
        outcome.bytesWritten = taken.bytesWritten;
    }
    return outcome;
}

RunResult Run::ProcessAll() {
    const std::vector<std::string>& names = list_.names;
    RunResult result;
    result.counts.listed = names.size();
    if (names.empty()) return result;
    // The folder is found once; every file is reached from it, so that a folder renamed or
    // a name swapped for a link during the run cannot lead a save elsewhere.
    const FolderRef folder = OpenFolderRef(list_.folder);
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
    }
    return result;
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
