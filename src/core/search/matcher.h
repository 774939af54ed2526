#pragma once
// What a search is: given the working text of one file, where the next match stands and
// what goes in its place. Every kind of search is a matcher; the pass that applies the
// matches to the text is one for all of them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/lines/replacement_facts.h"
#include "core/lines/stop_poller.h"

namespace skorvane {

struct Match {
    // The bytes replaced, and what takes their place (valid until the next call).
    std::size_t begin = 0, end = 0;
    std::string_view with;
    // Where the search goes on: never before `end`.
    std::size_t next = 0;
    // What the matcher knows of the line that holds `end` and of the breaks replaced, which
    // spares the pass a look at the bytes; handed to the rewrite as it stands.
    ReplacementFacts facts = {};
    // Where set, a block of whole lines that takes in the text's last line (or reads past
    // it): `lineCount` lines from the one that starts at `begin` are replaced by these
    // lines, as the line list replaces lines. Always the last match of a text.
    const std::vector<std::string>* lines = nullptr;
    std::size_t lineCount = 0;
    // The occurrences replaced: more than one where lines that the replacement brought in
    // had their own occurrences replaced with it.
    std::size_t occurrences = 1;
};

class Matcher {
  public:
    virtual ~Matcher() = default;
    // Called before the search of each text.
    virtual void Reset() {}
    // The first match at or after `from` in `text`, the whole working text with its lines
    // joined by CR LF; `from` is the `next` of the match before, or 0 for the first. A
    // search that takes many steps asks `stop` in each, and gives up with nothing.
    virtual std::optional<Match> Next(std::string_view text, std::size_t from,
                                      StopPoller& stop) = 0;
};

}  // namespace skorvane
