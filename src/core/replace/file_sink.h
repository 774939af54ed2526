#pragma once
// Where a run's files go once they are scanned: saved, planned, shown as a diff, ... The run
// loads and scans; its sink decides what becomes of each file, and hears how each ended.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/disk/file_stamp.h"
#include "core/errors.h"
#include "core/lines/memo_file.h"
#include "core/replace/run_outcome.h"
#include "core/search/match_choice.h"

namespace skorvane {

// A file as the run takes it.
struct ListedFile {
    std::size_t place;  // among the files the run goes through, as its monitor hears it
    std::size_t index;  // in the list the user sees, as results are told
    const std::string& path;
};

// A file loaded and scanned: `work` holds its text after the replacements, which is what a
// sink that saves writes (a sink may take some of them back first).
struct ScannedFile {
    const ListedFile& listed;
    LoadedLines& loaded;  // as read; a sink that saves takes it over
    TMemoStrings& work;
    std::size_t replaced;
    std::size_t changes;  // as a choice numbers them (see ScanOutcome)
};

// What the sink made of a scanned file.
struct Taken {
    bool changed = false;  // written, or (writing nothing) would be
    std::uint64_t bytesWritten = 0;
    // The file that holds the text once saved, where a new one took the old one's place: a
    // name that leads to it later is another name of a file met before.
    std::optional<FileIdentity> holder;
};

class FileSink {
  public:
    virtual ~FileSink() = default;

    // A file that cannot be loaded: how it is counted where it is left and the run goes
    // on; nothing where the error ends the run (as it does by default).
    virtual std::optional<FileOutcome::Kind> LeaveUnloadable(const ListedFile& file,
                                                             const Exception& error) {
        (void)file, (void)error;
        return std::nullopt;
    }
    // How a file holding a NUL byte, which is never scanned, is counted.
    virtual FileOutcome::Kind LeaveHoldingNul(const ListedFile& file) {
        (void)file;
        return FileOutcome::Kind::kHoldsNul;
    }
    // A file loaded, before its scan: how it is counted where it is to be left as it is
    // unscanned; nothing where it is scanned.
    virtual std::optional<FileOutcome::Kind> LeaveUnscanned(const ListedFile& file,
                                                            const LoadedFile& loaded) {
        (void)file, (void)loaded;
        return std::nullopt;
    }
    // Which of the file's matches its scan makes; nothing for every one. Asked on the thread
    // that scans the file, which may be another than the run's, for several files at once:
    // it reads the sink and changes nothing of it.
    virtual std::unique_ptr<MatchChoice> ChoiceFor(const ListedFile& file) {
        (void)file;
        return nullptr;
    }
    // Every file the scan went through to its end.
    virtual Taken Take(const ScannedFile& file) = 0;
    // How each file ended, the ones left before their scan included; in list order.
    virtual void FileDone(const ListedFile& file, const FileOutcome& outcome) {
        (void)file, (void)outcome;
    }
    // Once the last file is done or a stop ended the run: what the sink keeps waiting is
    // finished (the saves made durable). May throw.
    virtual void RunEnded() {}
    // Where an error ends the run, before the error goes on up: what was done to the files
    // before it is finished.
    virtual void RunFailed() {}
};

}  // namespace skorvane
