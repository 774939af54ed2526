/*
 * Adds one file's outcome to a run's totals: its kind picks the single counter that goes up, while
 * its replacements and byte counts are added whatever its kind.
 */
#include "core/replace/run_outcome.h"

namespace skorvane {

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
        // Both kinds share one counter, so changedSincePreview counts files that changed and files
        // that are gone alike.
        case Kind::kChangedSincePreview:
        case Kind::kGoneSincePreview:
            ++changedSincePreview;
            break;
    }
    replaced += file.replaced;
    bytesRead += file.bytesRead;
    bytesWritten += file.bytesWritten;
}

}  // namespace skorvane
