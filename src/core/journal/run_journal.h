#pragma once
// The journal entry of one run as its saves go: the log of the files it changes and, for
// each, its old text, kept before the new text takes its place.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "core/disk/fd.h"
#include "core/disk/save_log.h"
#include "core/journal/journal_folder.h"
#include "core/journal/run_log.h"

namespace skorvane {

class RunJournal : public SaveLog {
  public:
    // A new run's folder in the journal, with the log's first record, made where missing.
    // Throws EFCreateError ("Cannot write the undo journal ...", or the message of a
    // journal that is not the user's own) where it cannot be written; nothing of the run is
    // left then.
    RunJournal(const std::string& journal, RunHeader header);
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;
    // Leaves what was logged as it is: every record already written stays, durably where
    // its save needed it.
    ~RunJournal() override;

    const std::string& Id() const { return run_->Id(); }
    std::size_t Files() const { return files_.size(); }
    // The run is over: a run that changed nothing leaves no entry; otherwise the log is
    // made durable and the oldest runs beyond what the journal keeps are dropped. Throws
    // EFCreateError where the log cannot be made durable.
    void Close();

    void RenamesComing(const std::vector<Rename>& renames) override;
    void HiddenNameComing(const LoadedFile& file, const std::string& hidden) override;
    int Fd() const override { return log_.get(); }
    std::uint64_t Device() const override { return device_; }
    int FolderToMakeDurable() const override;
    void MadeDurable() override;
    bool Exchanged(const LoadedFile& file, const std::string& hidden, int placed) override;
    void BeforePlainRename(const LoadedFile& file) override;
    void Renamed(const LoadedFile& file, int placed) override;
    void InPlaceComing(const LoadedFile& file, const TextSource& text) override;
    void InPlaceBegun(const LoadedFile& file) override;
    void InPlaceDone(const LoadedFile& file, int written) override;

  private:
    void Start(RunHeader header);
    std::uint64_t NumberOf(const LoadedFile& file);
    LoggedFile EntryOf(const LoadedFile& file);
    void Append(const std::string& records);
    void Sync();
    // The old text, copied from the loaded file's descriptor into the run's folder and
    // synced where `durable`.
    void CopyOldText(const LoadedFile& file, std::uint64_t number, bool durable);
    void RecordPlaced(std::uint64_t number, int placed);
    // `error`: the errno of the call that failed.
    [[noreturn]] void Fail(int error) const;
    void StartRemovingDropped();
    void FinishRemovingDropped();

    // A path as the run formed it, made absolute: the log holds no path relative to a
    // directory that a later undo may not share.
    std::string Absolute(const std::string& path) const;

    std::optional<JournalFolder> journal_;
    std::optional<RunFolder> run_;
    std::string workingDirectory_;
    RunLogWriter writer_;
    skorvane::Fd log_;
    std::uint64_t device_ = 0;
    std::mutex mutex_;  // the run's thread and the batch's worker both log
    // The files of the run by their stamps as loaded: a file saved twice in one run (a name
    // listed twice) is two entries.
    std::map<FileStamp, std::uint64_t> numbers_;
    std::map<std::uint64_t, bool> files_;  // number: whether its old text is kept
    std::uint64_t keptBytes_ = 0;
    bool closed_ = false;
    // The run's folder, which holds the log, made durable since the log began (by the run's
    // own sync or a batch's); the batch's worker and the run's thread both ask.
    std::atomic<bool> folderDurable_ = false;
    std::atomic<bool> touched_ = false;  // a file of the run may have been changed
    // Removes the runs dropped before while this one works; none where no thread could be
    // had, and the removal then waits for a run that finds them beyond the limits.
    std::jthread pruning_;
    // Set by that thread before it removes anything, where it found what was dropped beyond
    // the limits: all of it is then removed before the run ends.
    std::atomic<bool> droppedBeyondLimits_ = false;
};

}  // namespace skorvane
