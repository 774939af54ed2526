#pragma once
// Writing whole text files on POSIX, so that a user's file is never lost: a file is
// replaced by a new one renamed over it, or overwritten in place after its space has been
// reserved, only while it is still the file that was loaded, and is left whole when
// anything fails.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/disk/loaded_file.h"
#include "core/disk/save_batch.h"

namespace skorvane {

// A text to write, as runs of bytes in order; it may be walked more than once.
class TextSource {
  public:
    virtual ~TextSource() = default;
    virtual std::size_t Size() const = 0;
    virtual void ForEachRun(const std::function<void(std::string_view)>& take) const = 0;
};

class BytesSource : public TextSource {
  public:
    explicit BytesSource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Size() const override { return bytes_.size(); }
    void ForEachRun(const std::function<void(std::string_view)>& take) const override {
        if (!bytes_.empty()) take(bytes_);
    }

  private:
    std::string_view bytes_;
};

// Writes `text` as the whole new content of the loaded file, which it takes. A file
// replaced by a new one gets its new content when the batch is flushed. `unchanged`: the
// text is what was read, so nothing is written. Throws EFCreateError ("Cannot create file
// %s") when the file may not be written or is no longer the file that was loaded,
// EWriteError ("Stream write error") when writing fails; in both cases the file keeps its
// content. Returns the identity of the file that holds the text once the save is done: the
// loaded file's where it is kept or written in place, else the new file's.
FileIdentity SaveLoadedFile(LoadedFile file, const TextSource& text, bool unchanged,
                            SaveBatch& batch);

// Writes `text` over whatever the path names now, creating the file where none is.
void SaveToPath(const std::string& path, const TextSource& text, SaveBatch& batch);

}  // namespace skorvane
