/*
 * Passes Changes each changing file's bytes reread from disk and the bytes a save would write.
 */
#include "core/replace/diff_sink.h"

namespace skorvane {

void DiffSink::WouldChange(const ScannedFile& file) {
    const ByteBuffer before = ReadAgain(file.loaded.file);
    const ByteBuffer after = BytesToSave(file.work);
    Changes(file.listed, before.view(), after.view());
}

}  // namespace skorvane
