#pragma once
// The sink of a run that writes: each changed file saved in place through the save batch,
// its old text kept in the journal first.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/disk/file_stamp.h"
#include "core/disk/save_batch.h"
#include "core/journal/run_journal.h"
#include "core/journal/run_log.h"
#include "core/lines/kept_breaks.h"
#include "core/replace/file_sink.h"

namespace skorvane {

// How a run treats what it does not search (the files' line breaks), and the journal that
// keeps the old texts of the files it changes (none where `journal` is empty).
struct RunOptions {
    BreakMode breaks = BreakMode::kCrLf;
    std::string journal;
    RunHeader header;  // the masks and the texts; the run puts in the time and the folder
};

// A file that the apply of a preview left because it is no longer as the preview read it.
struct LeftUnapplied {
    std::size_t index = 0;                                            // in the list
    FileOutcome::Kind why = FileOutcome::Kind::kChangedSincePreview;  // or kGoneSincePreview
};

class SaveSink : public FileSink {
  public:
    // For a run over `files` files in `folder`. A journal that cannot be written throws
    // here, before the first save.
    SaveSink(const std::string& folder, std::size_t files, const RunOptions& options);
    // The same, saving each file only while it is still as `read` says (one stamp a file,
    // in the run's order), as a preview read it. One changed, replaced or holding a NUL
    // byte since is left, and so is one that cannot be opened now (removed, or out of
    // reach); any other error still ends the run.
    // `kept`, where given, is the choice of each file's changes (one a file, in the run's
    // order; an empty one for every change).
    SaveSink(const std::string& folder, std::size_t files, const RunOptions& options,
             std::vector<FileStamp> read, std::vector<std::vector<bool>> kept = {});

    std::optional<FileOutcome::Kind> LeaveUnloadable(const ListedFile& file,
                                                     const Exception& error) override;
    FileOutcome::Kind LeaveHoldingNul(const ListedFile& file) override;
    std::optional<FileOutcome::Kind> LeaveUnscanned(const ListedFile& file,
                                                    const LoadedFile& loaded) override;
    std::unique_ptr<MatchChoice> ChoiceFor(const ListedFile& file) override;
    Taken Take(const ScannedFile& file) override;
    void RunEnded() override;
    void RunFailed() override;

    // The run's entry in the journal once the run has ended; empty where it left none.
    const std::string& JournalRun() const { return journalRun_; }
    // The files left because they are no longer as read, in list order.
    const std::vector<LeftUnapplied>& LeftSince() const { return left_; }

  private:
    FileOutcome::Kind Leave(const ListedFile& file, FileOutcome::Kind why);

    std::optional<RunJournal> journal_;
    SaveBatch batch_;  // after the journal it logs to, so that it goes first
    std::optional<std::vector<FileStamp>> read_;
    std::vector<std::vector<bool>> kept_;
    std::vector<LeftUnapplied> left_;
    std::string journalRun_;
};

}  // namespace skorvane
