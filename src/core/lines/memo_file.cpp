#include "core/lines/memo_file.h"

#include "core/disk/save_file.h"
#include "core/errors.h"
#include "core/lines/break_conversion.h"
#include "core/lines/text_search.h"

namespace skorvane {
namespace {

class LinesText : public TextSource {
  public:
    explicit LinesText(const TMemoStrings& lines) : lines_(lines) {}
    std::size_t Size() const override { return lines_.TextSize(); }
    void ForEachRun(const std::function<void(std::string_view)>& take) const override {
        lines_.ForEachRun(take);
    }

  private:
    const TMemoStrings& lines_;
};

}  // namespace

std::optional<LoadedLines> LoadLines(TMemoStrings& lines, FolderEntry entry,
                                     const std::string& path) {
    LoadedText loaded = LoadFile(std::move(entry), path);
    const TextFacts facts = ScanText(loaded.bytes);
    if (facts.hasNul) return std::nullopt;
    try {
        WithinMemory([&] {
            if (facts.onlyCrLfBreaks) {
                lines.SetLoaded(std::move(loaded.bytes), facts.lineFeeds);
                return;
            }
            ByteBuffer converted = ToCrLfBuffer(loaded.bytes);
            loaded.bytes = ByteBuffer();
            const std::size_t breaks = CountCrLf(converted);
            lines.SetLoaded(std::move(converted), breaks);
        });
    } catch (const EInvalidOperation&) {
        lines.SetText({});
        throw;
    }
    return LoadedLines{std::move(loaded.file), facts.onlyCrLfBreaks};
}

std::optional<LoadedLines> LoadLinesFromFile(TMemoStrings& lines, const std::string& path) {
    return LoadLines(lines, EntryOfPath(path), path);
}

bool SaveLines(const TMemoStrings& lines, LoadedLines loaded, SaveBatch& batch) {
    const bool unchanged = loaded.bytesAsRead && lines.TextIsAsSet();
    SaveLoadedFile(std::move(loaded.file), LinesText(lines), unchanged, batch);
    return !unchanged;
}

void SaveLinesToPath(const TMemoStrings& lines, const std::string& path) {
    SaveBatch batch;
    SaveToPath(path, LinesText(lines), batch);
    batch.Flush();
}

}  // namespace skorvane
