#include "core/replace/save_sink.h"

#include <utility>

#include "core/disk/file_size_limit.h"

namespace skorvane {

SaveSink::SaveSink(const std::string& folder, std::size_t files, const RunOptions& options) {
    LetFileSizeLimitFailWrites();  // for a caller that did not at its start
    if (!options.journal.empty() && files > 0) {
        RunHeader header = options.header;
        header.folder = folder;
        journal_.emplace(options.journal, std::move(header));
        batch_.SetLog(&*journal_);
    }
}

SaveSink::SaveSink(const std::string& folder, std::size_t files, const RunOptions& options,
                   std::vector<FileStamp> read, std::vector<std::vector<bool>> kept)
    : SaveSink(folder, files, options) {
    read_ = std::move(read);
    kept_ = std::move(kept);
}

std::unique_ptr<MatchChoice> SaveSink::ChoiceFor(const ListedFile& file) {
    if (file.place >= kept_.size() || kept_[file.place].empty()) return nullptr;
    return std::make_unique<KeptNumbers>(kept_[file.place]);
}

FileOutcome::Kind SaveSink::Leave(const ListedFile& file, FileOutcome::Kind why) {
    left_.push_back({file.index, why});
    return why;
}

std::optional<FileOutcome::Kind> SaveSink::LeaveUnloadable(const ListedFile& file,
                                                           const Exception& error) {
    // Removed since the preview, or out of reach now.
    if (read_ && dynamic_cast<const EFOpenError*>(&error)) {
        return Leave(file, FileOutcome::Kind::kGoneSincePreview);
    }
    return std::nullopt;
}

FileOutcome::Kind SaveSink::LeaveHoldingNul(const ListedFile& file) {
    // The preview planned it, so it held no NUL byte then.
    if (read_) return Leave(file, FileOutcome::Kind::kChangedSincePreview);
    return FileOutcome::Kind::kHoldsNul;
}

std::optional<FileOutcome::Kind> SaveSink::LeaveUnscanned(const ListedFile& file,
                                                          const LoadedFile& loaded) {
    if (read_ && (*read_)[file.place] != loaded.Stamp()) {
        return Leave(file, FileOutcome::Kind::kChangedSincePreview);
    }
    return std::nullopt;
}

Taken SaveSink::Take(const ScannedFile& file) {
    const SavedLines saved = SaveLines(file.work, std::move(file.loaded), batch_);
    Taken taken;
    taken.holder = saved.file;
    if (saved.written) {
        taken.changed = true;
        taken.bytesWritten = *saved.written;
    }
    return taken;
}

void SaveSink::RunEnded() {
    batch_.Flush();
    if (journal_) {
        journal_->Close();
        if (journal_->Files() > 0) journalRun_ = journal_->Id();
    }
}

void SaveSink::RunFailed() {
    // What the files had stays in the journal, and a run that touched none leaves no entry,
    // even where the batch fails too; the first error counts.
    struct JournalClosed {
        std::optional<RunJournal>& journal;
        ~JournalClosed() {
            if (!journal) return;
            try {
                journal->Close();
            } catch (const Exception&) {
            }
        }
    } closed{journal_};
    batch_.Flush();  // the files before the error get their new text; then the error
}

}  // namespace skorvane
