/*
 * Chooser walks the plan's files in order. It asks once per change (ChooseChanges), or once for a
 * file whose only change is its line breaks (ChooseBreaks), and writes the answers into the plan's
 * `kept` and `dropped`. Two kinds of state decide what is still asked. rest_, set by A or q,
 * governs every later file. inFile, set by a or d, lasts only for the current file. Ask keeps
 * reading terminal lines until it gets an answer, the input ends, or a stop is seen.
 */
#include "batch/change_choice.h"

#include <iostream>
#include <optional>

#include "batch/answers.h"
#include "batch/change_display.h"
#include "batch/terminal_lines.h"
#include "batch/terminal_text.h"
#include "core/replace/file_changes.h"

namespace skorvane::batch {
namespace {

// These escape sequences are written only when colours_ is set.
constexpr const char* kPromptColour = "\033[1;34m";
constexpr const char* kReset = "\033[m";
constexpr const char* kLetters = " [y,n,a,d,A,q,?] ";

// What the answers so far say of the changes still to come: asked, made, or left.
enum class Rest { kAsk, kTake, kLeave };

class Chooser {
  public:
    Chooser(const ChoosingRun& run, bool (*stopRequested)())
        : run_(run), stopRequested_(stopRequested), colours_(ColoursOnStdout()) {}

    // Once rest_ is kLeave, every later file is dropped; with kTake, files keep their planned
    // changes without asking. A stop returns at once and leaves later files as planned.
    Chosen Choose(RunPlan& plan) {
        for (PlannedFile& file : plan.changes) {
            if (rest_ == Rest::kLeave) file.dropped = true;
            if (rest_ != Rest::kAsk) continue;
            // replaced == 0 marks a file whose text does not change, so only its line breaks are
            // asked about.
            const bool asked = file.replaced == 0 ? ChooseBreaks(file) : ChooseChanges(file);
            if (!asked) return Chosen::kStopped;
        }
        return Chosen::kDone;
    }

  private:
    // Each false where a stop came.
    bool ChooseChanges(PlannedFile& file);
    bool ChooseBreaks(PlannedFile& file);
    std::optional<Answer> Ask(const std::string& question);

    // A reference member: the ChoosingRun must outlive the Chooser.
    const ChoosingRun& run_;
    bool (*stopRequested_)();
    bool colours_;
    TerminalLines lines_;
    Rest rest_ = Rest::kAsk;
};

bool Chooser::ChooseChanges(PlannedFile& file) {
    const std::string& name = run_.names[file.index];
    // The file is searched again so that answers are never applied to text other than what the
    // plan read.
    const std::optional<FileChanges> changes =
        ChangesOf(run_.folder, name, run_.blocks, run_.breaks, run_.work);
    // A mismatch drops the file and moves on to the next one, unless a stop has come.
    if (!changes || changes->read != file.read || changes->changes.size() != file.replaced) {
        // stdout is flushed first so that the warning does not appear ahead of earlier output.
        std::cout << std::flush;
        std::cerr << "mulzo-batch: " << VisibleText(name)
                  << " has changed since it was read; left as it is\n";
        file.dropped = true;
        return !stopRequested_();
    }
    const ChangeViews views(*changes);
    // One flag per change, all false until decided.
    file.kept.assign(views.size(), false);
    Rest inFile = Rest::kAsk;
    for (std::size_t n = 0; n < views.size(); ++n) {
        // A run-wide choice overrides the file's own; for example, after "a" at change 2 of 5,
        // changes 3 to 5 are kept without being shown.
        const Rest decided = rest_ != Rest::kAsk ? rest_ : inFile;
        if (decided != Rest::kAsk) {
            file.kept[n] = decided == Rest::kTake;
            continue;
        }
        std::cout << ShownChange(name, views[n], run_.legacyPage, colours_);
        std::string question = "(";
        question += std::to_string(n + 1) + "/" + std::to_string(views.size()) + ") Replace?";
        const std::optional<Answer> answer = Ask(question);
        if (!answer) return false;
        // y, a and A keep this change; n, d and q leave it.
        file.kept[n] = *answer == Answer::kYes || *answer == Answer::kRestOfFile ||
                       *answer == Answer::kAllOfRun;
        if (*answer == Answer::kRestOfFile) inFile = Rest::kTake;
        if (*answer == Answer::kNoneOfFile) inFile = Rest::kLeave;
        if (*answer == Answer::kAllOfRun) rest_ = Rest::kTake;
        // q leaves this change, and Choose then drops every later file.
        if (*answer == Answer::kQuit) rest_ = Rest::kLeave;
    }
    return true;
}

// Where a search changes nothing of a file but its line breaks would all become CR LF.
bool Chooser::ChooseBreaks(PlannedFile& file) {
    if (colours_) std::cout << "\033[1m";
    std::cout << VisibleText(run_.names[file.index]) << (colours_ ? kReset : "")
              << ": no text changes, its line breaks would become CR LF\n";
    const std::optional<Answer> answer = Ask("Write it with CR LF?");
    if (!answer) return false;
    // y, a and A keep the CR LF rewrite; a here affects only this file.
    file.dropped =
        *answer == Answer::kNo || *answer == Answer::kNoneOfFile || *answer == Answer::kQuit;
    if (*answer == Answer::kAllOfRun) rest_ = Rest::kTake;
    if (*answer == Answer::kQuit) rest_ = Rest::kLeave;
    return true;
}

// The answer; "?" answered and anything else told, asking again. Nothing where a stop came.
std::optional<Answer> Chooser::Ask(const std::string& question) {
    for (;;) {
        // The stop is checked before each prompt, so a signal that arrives while reading is acted
        // on at the next pass of the loop.
        if (stopRequested_()) return std::nullopt;
        std::cout << (colours_ ? kPromptColour : "") << question << kLetters
                  << (colours_ ? kReset : "") << std::flush;
        std::string line;
        const TerminalLines::Got got = lines_.Next(line);
        if (got == TerminalLines::Got::kInterrupted) {
            std::cout << "\n";
            continue;  // a stop is seen above; another signal asks again
        }
        // The end of input counts as q.
        if (got == TerminalLines::Got::kEnd) {
            std::cout << "\n";
            return Answer::kQuit;
        }
        const std::optional<Answer> answer = AnswerOf(line);
        if (answer == Answer::kHelp) {
            std::cout << kAnswersHelp;
        } else if (answer) {
            return answer;
        } else {
            std::cout << "No such answer: \"" << VisibleText(line) << "\" (? for help)\n";
        }
    }
}

}  // namespace

// The plan is changed in place even when kStopped is returned.
Chosen ChooseAtTerminal(const ChoosingRun& run, RunPlan& plan, bool (*stopRequested)()) {
    Chooser chooser(run, stopRequested);
    return chooser.Choose(plan);
}

}  // namespace skorvane::batch
