#pragma once
// A file's new text, written beside the file it is to replace and put in its place in one
// step, only while that place still holds the file as it was loaded.

#include <sys/types.h>

#include <functional>
#include <string>

#include "core/disk/fd.h"
#include "core/disk/loaded_file.h"
#include "core/disk/path_walk.h"
#include "core/disk/save_log.h"

namespace skorvane {

// A file's new content, written but not yet in its place: an unnamed file in the target's
// folder (where the file system has none, a hidden one), removed when dropped, so that a
// run that is killed leaves nothing behind.
class NewFile {
  public:
    // An invalid NewFile (errno set) when the folder can take no new file. It is made with
    // `mode` (the umask applied) and this process as its owner. Where it has to be named
    // from the start, `announce` hears each name before it is given.
    using Announce = std::function<void(const std::string& hidden)>;
    static NewFile Create(const FolderRef& folder, const std::string& forName, mode_t mode,
                          const Announce& announce = {});
    NewFile() = default;
    NewFile(NewFile&&) noexcept = default;
    NewFile& operator=(NewFile&&) noexcept;
    ~NewFile() { Discard(); }

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    // The hidden name the file will have between its naming and the exchange, chosen now
    // so that a log can record it first.
    const std::string& PlanHiddenName(const std::string& forName);
    // Puts the new file in the place of `file`, where that still holds the file as loaded;
    // false, with the place as it was (the new file dropped), where it does not (errno 0) or
    // where a call failed (errno set). The log, where given, keeps the old file.
    bool TakePlaceOf(const LoadedFile& file, SaveLog* log = nullptr);
    void Discard() noexcept;

  private:
    bool GiveHiddenName(const std::string& forName);
    FolderRef folder_;
    Fd fd_;
    std::string hidden_;   // the name it has now; empty while it has none
    std::string planned_;  // the name it is to have
};

}  // namespace skorvane
