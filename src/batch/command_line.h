#pragma once
// mulzo-batch's command line: its options, one row each in a table that also writes the
// help, read by getopt_long ("--opt=value" and "--opt value" alike, "--" ending options).

#include <optional>
#include <string>
#include <vector>

#include "batch/preview_commands.h"
#include "core/files/tree_listing.h"
#include "core/replace/replace_run.h"
#include "core/text/code_page.h"

namespace skorvane::batch {

struct Options {
    bool help = false, version = false;
    bool stats = false;
    bool mustMatch = false;
    const char* filesFrom = nullptr;
    bool nulSeparated = false;
    bool recursive = false;
    TreeRules tree;
    std::string codePage = kAutoCodePage;
    RunOptions run;
    SearchOptions searchOptions;  // --regex, --ignore-case, --word, --all, --preserve-case
    bool breaksGiven = false;     // --line-breaks: else the form's own default
    bool noUndo = false, history = false;
    std::optional<PreviewForm> preview;  // --dry-run, --diff, --json
    bool interactive = false;
    std::optional<std::string> undo;  // the run to take back; empty for the newest
    std::optional<std::string> undoGroup;
    // The path form's texts: typed, or the files that hold them.
    std::optional<std::string> search, replacement;
    std::optional<std::string> searchFile, replacementFile;
    // A list of pairs (CSV; "-": standard input) in place of the two texts, and how its
    // rows go together.
    std::optional<std::string> pairs;
    bool onePass = false;
    std::vector<std::string> globs;
    std::vector<std::string> operands;

    // The path form: the texts given by option, the operands PATHs. A list of pairs with
    // two operands and no glob is the four-operand form's FOLDER MASKS.
    bool PathForm() const {
        return search || replacement || searchFile || replacementFile || !globs.empty() ||
               (pairs && operands.size() != 2);
    }
};

// The options read, or the usage error that stops the program (its message, naming the
// option).
struct ParsedCommandLine {
    Options options;
    std::optional<std::string> usageError;
};
ParsedCommandLine ParseCommandLine(int argc, char** argv);

// The text of --help, written from the options' table.
std::string HelpText();

}  // namespace skorvane::batch
