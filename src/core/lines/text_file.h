#pragma once
// Reading and writing whole text files on POSIX, so that a user's file is never lost:
// a file is replaced by a new one renamed over it, or overwritten in place after its space
// has been reserved, and is left whole when anything fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/lines/byte_buffer.h"
#include "core/lines/save_batch.h"

namespace skorvane {

struct LoadedBytes {
    ByteBuffer bytes;
    FileStamp stamp;
};

// Reads the whole file. Throws EFOpenError ("Cannot open file %s") when it cannot be opened
// or is no regular file, EReadError on a failed read, EInvalidOperation ("Text exceeds memo
// capacity") when memory cannot hold it.
LoadedBytes ReadWholeFile(const std::string& path);

// Writes `bytes` as the whole new content of the file at `path` (following symbolic links).
// With a batch, a file replaced by a new one gets its new content when the batch is flushed.
// When `unchangedSince` is given and the file still carries that stamp, its content already
// is `bytes` and nothing is written. Throws EFCreateError ("Cannot create file %s") when the
// file may not be written, EWriteError ("Stream write error") when writing fails; in both
// cases the file keeps its old content.
void WriteTextFile(const std::string& path, std::string_view bytes,
                   const std::optional<FileStamp>& unchangedSince, SaveBatch* batch);

}  // namespace skorvane
