#pragma once
// Where the journal of runs lies and how much it keeps: a folder of this user's own (mode
// 0700: it holds copies of the user's files), one folder per run in it, named so that
// names sort as the runs were made. What lies there is trusted only once the folders from
// the state folder down are proven to belong to the user and to be writable by no one
// else, as git and ssh check theirs: another user's journal could otherwise make a run
// write, read or remove any file its user may.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/disk/fd.h"
#include "core/journal/run_folder.h"

namespace skorvane {

// $XDG_STATE_HOME/skorvane/runs, by default ~/.local/state/skorvane/runs; empty where
// neither is set, or the home folder does not exist.
std::string JournalPath();
// The same for a run that is to keep a journal: throws EFCreateError ("Cannot write the
// undo journal ...") where there is none.
std::string JournalPathForRun();

// What the journal keeps: the last 20 runs (the runs of a group counted as one, and kept or
// dropped together), in at most 2 GB or a tenth of its file system's
// free space, whichever is less. The bytes of runs dropped and not yet removed count too.
inline constexpr std::size_t kRunsKept = 20;
inline constexpr std::uint64_t kJournalBytes = 2ull << 30;
std::uint64_t JournalByteLimit(const std::string& journal);

class JournalFolder {
  public:
    // The journal at `path`, its folders checked from the state folder down (the folder
    // that holds "skorvane/runs", or else the journal's own parent). Where `create`, what
    // is missing is made, of mode 0700. Nothing where it does not exist and is not to be
    // made. Throws EFCreateError naming the folder where one is another user's or open to
    // others' writing, or cannot be made or opened.
    static std::optional<JournalFolder> Open(const std::string& path, bool create);

    const std::string& Path() const { return path_; }
    int Descriptor() const { return folder_.get(); }

    // The runs' ids, oldest first.
    std::vector<std::string> Runs() const;
    // The run of that id; nothing where the id is none of the journal's (a path, "..") or
    // its folder cannot be opened.
    std::optional<RunFolder> OpenRun(const std::string& id) const;
    // A new run's folder, with an id after every other (UTC, and later than the newest
    // even where the clock was set back).
    RunFolder NewRun() const;
    // Removes a run's folder whole.
    void RemoveRun(const std::string& id) const;

    // Drops the oldest runs, but never `keep` nor a run still at work, until what is kept
    // is within the limits. A dropped run is only renamed out of the list here;
    // RemoveDropped removes its files, later and on another thread while a run works,
    // until asked to stop.
    void Prune(const std::string& keep) const;
    void RemoveDropped(const std::stop_token& stop) const;
    // Whether the runs dropped and not yet removed are more, or more bytes, than the journal
    // keeps.
    bool DroppedBeyondLimits() const;

  private:
    JournalFolder(Fd folder, std::string path)
        : folder_(std::move(folder)), path_(std::move(path)) {}
    std::vector<std::string> Dropped() const;
    Fd folder_;
    std::string path_;
};

}  // namespace skorvane
