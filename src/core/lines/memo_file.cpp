#include "core/lines/memo_file.h"

#include <cstring>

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

// Whether the text's final CR LF is left out, so that the text ends as the file did: it is
// then no line's own break but the one that a delete of the last line left standing.
// Before a last line that a replacement emptied it is the break of the line before, which
// stays.
bool DropsLastBreak(const TMemoStrings& lines, const KeptBreaks& kept) {
    return lines.EndsWithBreak() && !lines.EndsWithEmptiedLine() && !kept.EndedWithBreak();
}
// Whether a break is added at the end, so that the text ends as the file did.
bool AddsLastBreak(const TMemoStrings& lines, const KeptBreaks& kept) {
    return !lines.EndsWithBreak() && kept.EndedWithBreak() && lines.TextSize() > 0;
}

// The text with each CR LF written as the break kept for it; the last break left out, or
// one added, so that the text ends as the file did.
ByteBuffer WithKeptBreaks(const TMemoStrings& lines, const KeptBreaks& kept) {
    const std::size_t breaks = lines.BreakCount();
    const bool dropLast = DropsLastBreak(lines, kept);
    const bool addLast = AddsLastBreak(lines, kept);
    const std::size_t written = breaks - (dropLast ? 1 : 0);
    const std::string_view last = KeptBreaks::Bytes(kept.At(breaks > 0 ? breaks - 1 : 0));
    ByteBuffer out(lines.TextSize() - 2 * breaks + kept.BytesOfFirst(written) +
                   (addLast ? last.size() : 0));
    char* to = out.data();
    const auto put = [&](std::string_view bytes) {
        if (!bytes.empty()) std::memcpy(to, bytes.data(), bytes.size());
        to += bytes.size();
    };
    std::size_t next = 0;    // the next break
    bool pendingCr = false;  // a run ended with a CR that the next run's LF may pair
    const auto putBreak = [&] {
        if (next < written) put(KeptBreaks::Bytes(kept.At(next)));
        ++next;
    };
    lines.ForEachRun([&](std::string_view run) {
        std::size_t from = 0;
        if (pendingCr) {
            pendingCr = false;
            if (run.starts_with('\n')) {
                putBreak();
                from = 1;
            } else {
                put("\r");
            }
        }
        for (std::size_t at; (at = FindCrLf(run, from)) != std::string_view::npos; from = at + 2) {
            put(run.substr(from, at - from));
            putBreak();
        }
        std::string_view tail = run.substr(from);
        if (tail.ends_with('\r')) {
            pendingCr = true;
            tail.remove_suffix(1);
        }
        put(tail);
    });
    if (pendingCr) put("\r");
    if (addLast) put(last);
    out.Truncate(static_cast<std::size_t>(to - out.data()));
    return out;
}

}  // namespace

std::optional<LoadedLines> LoadLines(TMemoStrings& lines, FolderEntry entry,
                                     const std::string& path, BreakMode breaks, Lease lease) {
    LoadedText loaded = LoadFile(std::move(entry), path, lease);
    const TextFacts facts = ScanText(loaded.bytes);
    if (facts.hasNul) return std::nullopt;
    try {
        WithinMemory([&] {
            std::optional<KeptBreaks> kept;
            if (breaks == BreakMode::kKeep)
                kept = KeptBreaks::Of(loaded.bytes, facts.onlyCrLfBreaks);
            if (facts.onlyCrLfBreaks) {
                lines.SetLoaded(std::move(loaded.bytes), facts.lineFeeds, std::move(kept));
                return;
            }
            ByteBuffer converted = ToCrLfBuffer(loaded.bytes);
            loaded.bytes = ByteBuffer();
            const std::size_t pairs = CountCrLf(converted);
            lines.SetLoaded(std::move(converted), pairs, std::move(kept));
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

namespace {

bool Unchanged(const TMemoStrings& lines, const LoadedLines& loaded) {
    return (loaded.bytesAsRead || lines.Breaks()) && lines.TextIsAsSet();
}

// Whether the list's text is what is to be written, without its breaks put back.
bool WrittenAsItStands(const TMemoStrings& lines) {
    const KeptBreaks* kept = lines.Breaks();
    return !kept ||
           (kept->Uniform() && kept->UniformKind() == KeptBreaks::Kind::kCrLf &&
            !DropsLastBreak(lines, *kept) && (lines.EndsWithBreak() || !kept->EndedWithBreak()));
}

}  // namespace

bool LinesWouldChange(const TMemoStrings& lines, const LoadedLines& loaded) {
    return !Unchanged(lines, loaded);
}

ByteBuffer BytesToSave(const TMemoStrings& lines) {
    return WithinMemory([&] {
        if (!WrittenAsItStands(lines)) return WithKeptBreaks(lines, *lines.Breaks());
        ByteBuffer text(lines.TextSize());
        std::size_t at = 0;
        lines.ForEachRun([&](std::string_view run) {
            if (!run.empty()) std::memcpy(text.data() + at, run.data(), run.size());
            at += run.size();
        });
        return text;
    });
}

SavedLines SaveLines(const TMemoStrings& lines, LoadedLines loaded, SaveBatch& batch) {
    const KeptBreaks* kept = lines.Breaks();
    const bool unchanged = Unchanged(lines, loaded);
    const bool asItStands = WrittenAsItStands(lines);
    if (unchanged || asItStands) {
        const FileIdentity file =
            SaveLoadedFile(std::move(loaded.file), LinesText(lines), unchanged, batch);
        return {unchanged ? std::nullopt : std::optional(lines.TextSize()), file};
    }
    const ByteBuffer text = WithinMemory([&] { return WithKeptBreaks(lines, *kept); });
    return {text.size(), SaveLoadedFile(std::move(loaded.file), BytesSource(text), false, batch)};
}

void SaveLinesToPath(const TMemoStrings& lines, const std::string& path) {
    SaveBatch batch;
    SaveToPath(path, LinesText(lines), batch);
    batch.Flush();
}

}  // namespace skorvane
