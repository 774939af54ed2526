/*
 * Reports what a run would do instead of doing it: a file that cannot be loaded is reported and
 * counted, and a file that would change goes to WouldChange.
 */
#include "core/replace/preview_sink.h"

namespace skorvane {

std::optional<FileOutcome::Kind> PreviewSink::LeaveUnloadable(const ListedFile& file,
                                                              const Exception& error) {
    Unreadable(file, error.Message());
    return FileOutcome::Kind::kUnreadable;
}

Taken PreviewSink::Take(const ScannedFile& file) {
    // Text that would not change gives a default Taken, so the run counts the file as unchanged.
    if (!LinesWouldChange(file.work, file.loaded)) return {};
    WouldChange(file);
    Taken taken;
    taken.changed = true;
    return taken;
}

}  // namespace skorvane
