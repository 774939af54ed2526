/*
 * Runs one left-to-right pass of a matcher over the working text inside Rewrite. Each match is
 * either skipped by the choice or applied in place. A match of whole lines ends the pass and is
 * applied afterwards through ReplaceLines.
 */
#include "core/search/apply_matches.h"

#include <optional>

namespace skorvane {
namespace {

// A last match of whole lines, made on the line list once the pass has built it.
struct LastLines {
    TMemoStrings::Index first;
    std::size_t count;
    const std::vector<std::string>* lines;
};

}  // namespace

AppliedMatches ApplyMatches(TMemoStrings& work, Matcher& matcher, const std::function<bool()>& stop,
                            MatchChoice* choice) {
    AppliedMatches applied;
    StopPoller poller(stop);
    std::optional<LastLines> last;
    matcher.Reset();
    work.Rewrite([&](TMemoStrings::Rewriter& out) {
        const std::string_view text = out.Text();
        // number counts every match offered, kept or not, so the choice sees each match's position
        // in the sequence.
        for (std::size_t from = 0, number = 0;; ++number) {
            const std::optional<Match> match = matcher.Next(text, from, poller);
            // Checked before the match is used: once stopped, the match is dropped and the text
            // keeps only the earlier replacements.
            if (poller.Stopped()) {
                applied.stopped = true;
                return;
            }
            if (!match) return;
            if (choice && !choice->Keep(number, text, *match)) {
                // A refused match of lines ends the pass, as a kept one does.
                if (match->lines) return;
                from = match->next;
                continue;
            }
            applied.replaced += match->occurrences;
            ++applied.made;
            if (match->lines) {
                // The pass ends here; the lines are replaced only after Rewrite returns, on its
                // line list.
                last = LastLines{out.LineIndexOf(match->begin), match->lineCount, match->lines};
                return;
            }
            out.Replace(match->begin, match->end, match->with, match->facts);
            from = match->next;
        }
    });
    if (last) {
        work.ReplaceLines(last->first, static_cast<TMemoStrings::Index>(last->count), *last->lines);
    }
    return applied;
}

}  // namespace skorvane
