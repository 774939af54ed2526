#include "batch/change_display.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "batch/terminal_text.h"

namespace skorvane::batch {
namespace {

constexpr const char* kReset = "\033[m";
constexpr const char* kBold = "\033[1m";
constexpr const char* kRed = "\033[31m";
constexpr const char* kGreen = "\033[32m";
constexpr const char* kReverse = "\033[7m";
constexpr const char* kNoReverse = "\033[27m";

// One side of a change: its bytes, and which of them the change replaces or puts in.
struct Side {
    std::string bytes;
    std::vector<bool> changed;

    void Add(std::string_view part, bool isChange) {
        bytes += part;
        changed.insert(changed.end(), part.size(), isChange);
    }
};

// One line of a side, from `begin` to `end`, its changed runs marked.
std::string ShownLine(const Side& side, std::size_t begin, std::size_t end, bool colours) {
    std::string shown;
    for (std::size_t run = begin; run < end;) {
        std::size_t runEnd = run;
        while (runEnd < end && side.changed[runEnd] == side.changed[run]) ++runEnd;
        const std::string text =
            VisibleText(std::string_view(side.bytes).substr(run, runEnd - run));
        shown += colours && side.changed[run] ? kReverse + text + kNoReverse : text;
        run = runEnd;
    }
    return shown;
}

// The side split at its CR LF breaks, each line under `sign`; a break that ends the side
// opens no line of its own.
std::string ShownLines(const Side& side, char sign, const ChangeView& view, bool colours) {
    const std::string_view bytes = side.bytes;
    std::vector<std::size_t> starts{0};
    for (std::size_t at = bytes.find("\r\n"); at != std::string_view::npos;
         at = bytes.find("\r\n", at + 2)) {
        starts.push_back(at + 2);
    }
    if (starts.size() > 1 && starts.back() == bytes.size()) starts.pop_back();
    std::string shown;
    for (std::size_t n = 0; n < starts.size(); ++n) {
        const std::size_t end = n + 1 < starts.size()
                                    ? starts[n + 1] - 2
                                    : std::min(bytes.find("\r\n", starts[n]), bytes.size());
        if (colours) shown += sign == '-' ? kRed : kGreen;
        shown += sign;
        if (n == 0 && view.leadCut) shown += "...";
        shown += ShownLine(side, starts[n], end, colours);
        if (n + 1 == starts.size() && view.tailCut) shown += "...";
        if (colours) shown += kReset;
        shown += '\n';
    }
    return shown;
}

Side SideOf(const ChangeView& view, std::string_view middle) {
    Side side;
    side.Add(view.lead, false);
    side.Add(middle, true);
    side.Add(view.tail, false);
    return side;
}

}  // namespace

bool ColoursOnStdout() {
    const char* noColour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    return ::isatty(1) == 1 && (!noColour || !*noColour) && term && *term &&
           std::string_view(term) != "dumb";
}

std::string ShownChange(const std::string& name, const ChangeView& change, bool colours) {
    std::string shown = colours ? kBold : "";
    shown += VisibleText(name) + ":" + std::to_string(change.line);
    shown += colours ? std::string(kReset) + "\n" : "\n";
    shown += ShownLines(SideOf(change, change.taken), '-', change, colours);
    shown += ShownLines(SideOf(change, change.put), '+', change, colours);
    return shown;
}

}  // namespace skorvane::batch
