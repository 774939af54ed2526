#pragma once
// The answers to "Replace?", as git add -p takes them: a letter and Enter.

#include <optional>
#include <string_view>

namespace skorvane::batch {

enum class Answer {
    kYes,         // y, or Enter alone
    kNo,          // n
    kRestOfFile,  // a: this one and the rest of its file
    kNoneOfFile,  // d: neither this one nor the rest of its file
    kAllOfRun,    // A: this one and every one after it, asking no more
    kQuit,        // q, and the end of input: none from here on, the answers so far kept
    kHelp,        // ?
};

// The answer a typed line gives, blanks around it aside; nothing for a line that is none.
std::optional<Answer> AnswerOf(std::string_view line);

// What the letters mean, one a line, for "?".
extern const char* const kAnswersHelp;

}  // namespace skorvane::batch
