#include "core/replace/replace_run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "core/disk/file_size_limit.h"
#include "core/disk/loaded_file.h"
#include "core/disk/save_batch.h"
#include "core/errors.h"
#include "core/journal/run_journal.h"
#include "core/lines/memo_file.h"
#include "core/paths.h"
#include "core/replace/read_ahead.h"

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

void RunCounts::Add(const FileOutcome& file) {
    using Kind = FileOutcome::Kind;
    switch (file.kind) {
        case Kind::kChanged:
            ++changed;
            break;
        case Kind::kUnchanged:
            ++unchanged;
            break;
        case Kind::kHoldsNul:
            ++skipped;
            break;
        case Kind::kPageCannotHold:
            ++pageCannotHold;
            break;
        case Kind::kUnreadable:
            ++unreadable;
            break;
        case Kind::kChangedSincePreview:
        case Kind::kGoneSincePreview:
            ++changedSincePreview;
            break;
    }
    replaced += file.replaced;
    bytesRead += file.bytesRead;
    bytesWritten += file.bytesWritten;
}

namespace {

// One run over the listed files, in list order. Each file is taken once, by its identity,
// where it is first met: a name listed twice or another name of a file met before (a hard
// or symbolic link, "./a" beside "a") is passed by, in a preview and in a run alike, since
// a second pass would replace in what the first one wrote.
class Run {
  public:
    Run(const std::string& folderPath, const std::vector<std::string>& names,
        const EncodedBlocks& blocks, TMemoStrings& work, RunObserver* observer,
        const RunOptions& options)
        : folderPath_(folderPath),
          names_(names),
          blocks_(blocks),
          work_(work),
          observer_(observer),
          options_(options) {}

    RunEnd ProcessAll(SaveBatch& batch, RunCounts& counts);

  private:
    std::optional<FileOutcome> Process(std::size_t index, const std::string& path,
                                       const FolderRef& folder, SaveBatch& batch, bool& cold);
    std::optional<FileOutcome> Load(std::size_t index, const FolderEntry& entry,
                                    const std::string& path, std::optional<LoadedLines>& loaded);
    void Preview(std::size_t index, const std::string& path, const LoadedLines& loaded,
                 FileOutcome& outcome);

    const std::string& folderPath_;
    const std::vector<std::string>& names_;
    const EncodedBlocks& blocks_;
    TMemoStrings& work_;
    RunObserver* observer_;
    const RunOptions& options_;
    // The files met so far, and the new files that took their places: a name that leads
    // to one once its new text is in place is another name of a file met before.
    std::set<FileIdentity> taken_;
    // The folders of names that hold a "/" (from a list of files), each opened once.
    FolderEntry EntryFor(const FolderRef& folder, const std::string& name);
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

// Loads the file; the outcome where that is all there is to it: a file holding a NUL byte,
// one that a preview cannot read, a file met before, one no longer as the preview read it.
std::optional<FileOutcome> Run::Load(std::size_t index, const FolderEntry& entry,
                                     const std::string& path, std::optional<LoadedLines>& loaded) {
    FileOutcome outcome;
    try {
        loaded = LoadLines(work_, entry, path, options_.breaks);
    } catch (const EFOpenError& e) {
        if (options_.expected) {  // removed since the preview, or out of reach now
            outcome.kind = FileOutcome::Kind::kGoneSincePreview;
            return outcome;
        }
        if (!options_.preview) throw;
        if (observer_) observer_->Unreadable(index, path, e.Message());
        outcome.kind = FileOutcome::Kind::kUnreadable;
        return outcome;
    } catch (const Exception& e) {
        if (!options_.preview) throw;
        if (observer_) observer_->Unreadable(index, path, e.Message());
        outcome.kind = FileOutcome::Kind::kUnreadable;
        return outcome;
    }
    if (!loaded) {
        // The preview planned it, so it held no NUL byte then.
        outcome.kind = options_.expected ? FileOutcome::Kind::kChangedSincePreview
                                         : FileOutcome::Kind::kHoldsNul;
        return outcome;
    }
    if (!taken_.insert(loaded->file.Stamp().Identity()).second) {
        loaded.reset();
        return outcome;  // unchanged: its text is what its first name made it
    }
    if (options_.expected && (*options_.expected)[index] != loaded->file.Stamp()) {
        outcome.kind = FileOutcome::Kind::kChangedSincePreview;
        return outcome;
    }
    return std::nullopt;
}

// A preview's file, scanned: planned where a run would write it.
void Run::Preview(std::size_t index, const std::string& path, const LoadedLines& loaded,
                  FileOutcome& outcome) {
    if (!LinesWouldChange(work_, loaded)) return;
    outcome.kind = FileOutcome::Kind::kChanged;
    options_.preview->changes.push_back({index, outcome.replaced, loaded.file.Stamp()});
    if (options_.previewTexts && observer_) {
        const ByteBuffer before = ReadAgain(loaded.file);
        const ByteBuffer after = BytesToSave(work_);
        observer_->WouldChange(index, path, before.view(), after.view());
    }
}

// One file: loaded, scanned and saved. Nothing when a stop came during its scan.
std::optional<FileOutcome> Run::Process(std::size_t index, const std::string& path,
                                        const FolderRef& folder, SaveBatch& batch, bool& cold) {
    std::optional<LoadedLines> loaded;
    if (auto early = Load(index, EntryFor(folder, names_[index]), path, loaded)) {
        return early;
    }
    FileOutcome outcome;
    const LoadedFile& file = loaded->file;
    cold = file.WasCold();
    outcome.bytesRead = static_cast<std::uint64_t>(file.Status().st_size);
    if (observer_) observer_->FileLoaded(path);
    const StopCheck stop = [this] { return observer_->StopRequested(); };
    const FileBlocks blocks = BlocksFor(work_, blocks_);
    if (blocks.pageCannotHold) {
        outcome.kind = FileOutcome::Kind::kPageCannotHold;
        return outcome;  // not saved: its breaks stay as they are too
    }
    const ScanOutcome scan = blocks.blocks
                                 ? ScanWorkingText(work_, *blocks.blocks,
                                                   observer_ ? stop : StopCheck(), blocks.keepUtf8)
                                 : ScanOutcome{};
    if (scan.stopped) return std::nullopt;
    outcome.replaced = scan.replaced;
    if (options_.preview) {
        Preview(index, path, *loaded, outcome);
        return outcome;
    }
    const SavedLines saved = SaveLines(work_, std::move(*loaded), batch);
    taken_.insert(saved.file);
    if (saved.written) {
        outcome.kind = FileOutcome::Kind::kChanged;
        outcome.bytesWritten = *saved.written;
    }
    return outcome;
}

RunEnd Run::ProcessAll(SaveBatch& batch, RunCounts& counts) {
    counts.listed = names_.size();
    if (names_.empty()) return RunEnd::kDone;
    // The folder is found once; every file is reached from it, so that a folder renamed or
    // a name swapped for a link during the run cannot lead a save elsewhere.
    const FolderRef folder = OpenFolderRef(folderPath_);
    std::optional<ReadAhead> readAhead;  // once a file had to come from disk
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (readAhead) readAhead->Reached(i);
        if (observer_ && observer_->StopRequested()) return RunEnd::kStopped;
        const std::string path = ListedFilePath(folderPath_, names_[i]);
        if (observer_) observer_->FileStarted(i, path);
        bool cold = false;
        const auto outcome = Process(i, path, folder, batch, cold);
        // Files that come from disk: the next ones are asked for while this one is handled.
        if (cold && !readAhead) readAhead.emplace(folder, names_, i + 1);
        if (!outcome) return RunEnd::kStopped;
        counts.Add(*outcome);
        if (observer_) observer_->FileDone(i, path, *outcome);
    }
    return RunEnd::kDone;
}

}  // namespace

RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const ReplaceBlocks& blocks, TMemoStrings& work, RunObserver* observer) {
    return RunReplace(folder, names, EncodedBlocks::Bytes(blocks), work, observer);
}

RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const EncodedBlocks& blocks, TMemoStrings& work, RunObserver* observer,
                     const RunOptions& options) {
    LetFileSizeLimitFailWrites();  // for a caller that did not at its start
    std::optional<RunJournal> journal;
    if (!options.journal.empty() && !options.preview && !names.empty()) {
        RunHeader header = options.header;
        header.folder = folder;
        journal.emplace(options.journal, std::move(header));
    }
    SaveBatch batch;
    if (journal) batch.SetLog(&*journal);
    RunResult result;
    try {
        WithinMemory([&] {
            result.end = Run(folder, names, blocks, work, observer, options)
                             .ProcessAll(batch, result.counts);
        });
    } catch (...) {
        batch.Flush();  // the files before the error get their new text; then the error
        if (journal) {
            try {
                journal->Close();  // what they had stays in the journal; the first error counts
            } catch (const Exception&) {
            }
        }
        throw;
    }
    batch.Flush();
    if (journal) {
        journal->Close();
        if (journal->Files() > 0) result.journalRun = journal->Id();
    }
    return result;
}

RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const TMemoStrings& search, const TMemoStrings& replacement,
                     TMemoStrings& work, RunObserver* observer) {
    return RunReplace(folder, names, ReplaceBlocks::Of(search, replacement), work, observer);
}

namespace {

// Tells the caller's observer of the plan's files by their places in the whole list.
class PlanObserver : public RunObserver {
  public:
    PlanObserver(RunObserver* caller, const RunPlan& plan) : caller_(caller), plan_(plan) {}
    void FileStarted(std::size_t index, const std::string& path) override {
        if (caller_) caller_->FileStarted(plan_.changes[index].index, path);
    }
    void FileLoaded(const std::string& path) override {
        if (caller_) caller_->FileLoaded(path);
    }
    void FileDone(std::size_t index, const std::string& path, const FileOutcome& file) override {
        if (caller_) caller_->FileDone(plan_.changes[index].index, path, file);
    }
    bool StopRequested() override { return caller_ && caller_->StopRequested(); }

  private:
    RunObserver* caller_;
    const RunPlan& plan_;
};

}  // namespace

RunResult ApplyPlan(const std::string& folder, const std::vector<std::string>& names,
                    const RunPlan& plan, const EncodedBlocks& blocks, TMemoStrings& work,
                    RunObserver* observer, RunOptions options) {
    std::vector<std::string> planned;
    std::vector<FileStamp> expected;
    for (const PlannedFile& file : plan.changes) {
        planned.push_back(names[file.index]);
        expected.push_back(file.read);
    }
    options.preview = nullptr;
    options.expected = &expected;
    PlanObserver told(observer, plan);
    return RunReplace(folder, planned, blocks, work, &told, options);
}

}  // namespace skorvane
