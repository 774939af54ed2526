/*
 * Builds the text shown for one change before the terminal asks about it: a bold "NAME:LINE"
 * header, then the removed side under "-" and the added side under "+". PartsOf first brings the
 * change's four parts into UTF-8, decoding them from the legacy page only when together they do
 * not look like UTF-8 and every one of them decodes. SideOf joins lead, middle and tail into a
 * Side that flags which bytes belong to the change, ShownLines splits that Side at its CR LF
 * breaks, and ShownLine wraps each changed run in reverse video. ColoursOnStdout decides whether
 * any escape codes are written.
 */
#include "batch/change_display.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/terminal_text.h"
#include "core/text/code_page.h"

namespace skorvane::batch {
namespace {

// Ends every attribute at once, so it closes both a line's colour and any reverse video left open.
constexpr const char* kReset = "\033[m";
constexpr const char* kBold = "\033[1m";
constexpr const char* kRed = "\033[31m";
constexpr const char* kGreen = "\033[32m";
constexpr const char* kReverse = "\033[7m";
// Ends reverse video alone, so the red or green of the line stays on after a changed run.
constexpr const char* kNoReverse = "\033[27m";

// One side of a change: its bytes, and which of them the change replaces or puts in.
struct Side {
    std::string bytes;
    // One flag per byte of `bytes`; Add keeps the two the same size.
    std::vector<bool> changed;

    void Add(std::string_view part, bool isChange) {
        bytes += part;
        // Inserts `part.size()` copies of the flag, one for each byte just appended.
        changed.insert(changed.end(), part.size(), isChange);
    }
};

// One line of a side, from `begin` to `end`, its changed runs marked.
std::string ShownLine(const Side& side, std::size_t begin, std::size_t end, bool colours) {
    std::string shown;
    // Each pass takes the longest run of bytes sharing one flag: flags 0,0,1,1,0 give the runs
    // [0,2), [2,4) and [4,5).
    for (std::size_t run = begin; run < end;) {
        std::size_t runEnd = run;
        while (runEnd < end && side.changed[runEnd] == side.changed[run]) ++runEnd;
        // Each run goes through VisibleText on its own, so the escape codes added around it stay
        // outside what VisibleText handles.
        const std::string text =
            VisibleText(std::string_view(side.bytes).substr(run, runEnd - run));
        // Parsed as (colours && changed) ? marked : plain, so without colours a changed run shows
        // as plain text.
        shown += colours && side.changed[run] ? kReverse + text + kNoReverse : text;
        run = runEnd;
    }
    return shown;
}

// The side split at its CR LF breaks, each line under `sign`; a break that ends the side
// opens no line of its own.
std::string ShownLines(const Side& side, char sign, const ChangeView& view, bool colours) {
    const std::string_view bytes = side.bytes;
    // Byte offsets where lines start; the first line always starts at 0.
    std::vector<std::size_t> starts{0};
    for (std::size_t at = bytes.find("\r\n"); at != std::string_view::npos;
         at = bytes.find("\r\n", at + 2)) {
        starts.push_back(at + 2);
    }
    // A break at the very end opens no line: "ab\r\n" gives starts {0, 4}, and 4 equals the size,
    // so only {0} stays. An empty side keeps its one start and still shows one line holding only
    // its sign.
    if (starts.size() > 1 && starts.back() == bytes.size()) starts.pop_back();
    std::string shown;
    for (std::size_t n = 0; n < starts.size(); ++n) {
        // A line ends just before the CR LF that opens the next; the last line ends at the next CR
        // LF or, where none is left, at the end of the bytes. For "ab\r\n" the last line ends at
        // offset 2.
        const std::size_t end = n + 1 < starts.size()
                                    ? starts[n + 1] - 2
                                    : std::min(bytes.find("\r\n", starts[n]), bytes.size());
        // The colour goes on before the sign, so the sign is coloured too.
        if (colours) shown += sign == '-' ? kRed : kGreen;
        shown += sign;
        // The cut marks go on the first line for a cut lead and on the last line for a cut tail,
        // outside any reverse video.
        if (n == 0 && view.leadCut) shown += "...";
        shown += ShownLine(side, starts[n], end, colours);
        if (n + 1 == starts.size() && view.tailCut) shown += "...";
        if (colours) shown += kReset;
        shown += '\n';
    }
    return shown;
}

// A change's parts as they are shown: in UTF-8.
struct ShownParts {
    std::string lead, taken, put, tail;
};

// Lines in a legacy page decoded from it; any other bytes as they are.
ShownParts PartsOf(const ChangeView& view, const std::string& legacyPage) {
    ShownParts parts{std::string(view.lead), std::string(view.taken), std::string(view.put),
                     std::string(view.tail)};
    Utf8Census census;
    for (const std::string* part : {&parts.lead, &parts.taken, &parts.put, &parts.tail}) {
        census.Add(*part);
    }
    // One census over all four parts makes one decision for the whole change. With no legacy page
    // given, the raw bytes are shown.
    if (census.LooksLikeUtf8() || legacyPage.empty()) return parts;
    ShownParts decoded;
    const std::pair<const std::string*, std::string*> each[] = {{&parts.lead, &decoded.lead},
                                                                {&parts.taken, &decoded.taken},
                                                                {&parts.put, &decoded.put},
                                                                {&parts.tail, &decoded.tail}};
    for (const auto& [bytes, text] : each) {
        std::optional<std::string> utf8 = ToUtf8(*bytes, legacyPage);
        // Where any one part fails to decode, every part is shown as raw bytes, so decoded and
        // undecoded parts are never mixed.
        if (!utf8) return parts;
        *text = std::move(*utf8);
    }
    return decoded;
}

// The lead and tail are context and stay unmarked; only `middle` (the taken text for "-", the put
// text for "+") is flagged as changed.
Side SideOf(const ShownParts& parts, std::string_view middle) {
    Side side;
    side.Add(parts.lead, false);
    side.Add(middle, true);
    side.Add(parts.tail, false);
    return side;
}

}  // namespace

// Descriptor 1 is stdout. A NO_COLOR set to the empty string counts as unset, and TERM must be
// set, not empty, and not "dumb".
bool ColoursOnStdout() {
    const char* noColour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    return ::isatty(1) == 1 && (!noColour || !*noColour) && term && *term &&
           std::string_view(term) != "dumb";
}

std::string ShownChange(const std::string& name, const ChangeView& change,
                        const std::string& legacyPage, bool colours) {
    std::string shown = colours ? kBold : "";
    shown += VisibleText(name) + ":" + std::to_string(change.line);
    // The reset goes before the newline, so the bold ends with the header line.
    shown += colours ? std::string(kReset) + "\n" : "\n";
    const ShownParts parts = PartsOf(change, legacyPage);
    shown += ShownLines(SideOf(parts, parts.taken), '-', change, colours);
    shown += ShownLines(SideOf(parts, parts.put), '+', change, colours);
    return shown;
}

}  // namespace skorvane::batch
