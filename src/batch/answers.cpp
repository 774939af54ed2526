/*
 * Turns one typed line into an Answer. Spaces, tabs and CR around it are dropped; a blank line
 * counts as yes. Otherwise the line must be exactly one character, and case matters, so 'a' and
 * 'A' are different answers.
 */
#include "batch/answers.h"

namespace skorvane::batch {

const char* const kAnswersHelp =
    "y - replace this one\n"
    "n - leave this one\n"
    "a - replace this one and the rest of this file\n"
    "d - leave this one and the rest of this file\n"
    "A - replace this one and all the rest, without asking\n"
    "q - leave this one and all the rest; what was chosen is written\n"
    "? - this help\n"
    "Enter alone is y, the end of input (Ctrl+D) is q; Ctrl+C stops and writes nothing.\n";

std::optional<Answer> AnswerOf(std::string_view line) {
    constexpr std::string_view kBlanks = " \t\r";
    const std::size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return Answer::kYes;
    // For example, " q\r" gives first = 1 and last non-blank = 1, so substr(1, 1) leaves "q".
    line = line.substr(first, line.find_last_not_of(kBlanks) + 1 - first);
    // Longer input such as "yes" or "y n" gives nothing, and the caller asks again.
    if (line.size() != 1) return std::nullopt;
    switch (line[0]) {
        case 'y':
            return Answer::kYes;
        case 'n':
            return Answer::kNo;
        case 'a':
            return Answer::kRestOfFile;
        case 'd':
            return Answer::kNoneOfFile;
        case 'A':
            return Answer::kAllOfRun;
        case 'q':
            return Answer::kQuit;
        case '?':
            return Answer::kHelp;
        default:
            return std::nullopt;
    }
}

}  // namespace skorvane::batch
