#pragma once
// What the sinks of a preview share: nothing is written, and a file that cannot be read is
// told and counted instead of ending the run.

#include <optional>
#include <string>

#include "core/replace/file_sink.h"

namespace skorvane {

class PreviewSink : public FileSink {
  public:
    std::optional<FileOutcome::Kind> LeaveUnloadable(const ListedFile& file,
                                                     const Exception& error) override;
    // Asks WouldChange of each file that a run would write.
    Taken Take(const ScannedFile& file) override;

  protected:
    // A file that a run would write, before FileDone.
    virtual void WouldChange(const ScannedFile& file) { (void)file; }
    // A file that cannot be read, with the message a run would stop with.
    virtual void Unreadable(const ListedFile& file, const std::string& message) {
        (void)file, (void)message;
    }
};

}  // namespace skorvane
