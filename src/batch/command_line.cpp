/*
 * Turns argv into Options through one table, kOptions, whose rows give each option's long and
 * short names, whether it takes a value, its help lines and the function that stores it.
 * ParseCommandLine builds getopt_long's long and short lists from the table. Each long option
 * returns 256 plus its row's index, and RowOf maps any returned code back to its row. Every value
 * goes through its row's apply, and a message from it becomes the usage error that stops parsing.
 * HelpText writes the synopsis, then each row's block in table order, then the closing text.
 */
#include "batch/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <span>

namespace skorvane::batch {
namespace {

// kRunId is an optional value, taken either as "--undo=RUN" or from the word after the option.
enum class Takes { kNothing, kValue, kRunId };

// A value is wrong where the row's check gives a message: then a usage error naming the
// option.
using Apply = std::optional<std::string> (*)(Options&, const char* value);

struct OptionRow {
    const char* name;
    char shortName;  // 0: none
    Takes takes;
    // Null for the options that take nothing; NeedsValue builds its message from this word.
    const char* value;  // in the help: "N", "NAME"
    const char* help;   // its lines, as the help shows them
    Apply apply;
};

// No message means the value is accepted.
std::optional<std::string> Fine() {
    return std::nullopt;
}

std::optional<std::string> TakeDepth(Options& o, const char* value) {
    char* end = nullptr;
    // Base 10 with `end` set to the first byte not read, so trailing bytes can be caught.
    const long depth = std::strtol(value, &end, 10);
    // An empty value or one with bytes left over is rejected, "12x" stopping at "x"; strtol's
    // leading blanks and sign are accepted, so " 5" and "+5" both give 5. The upper limit keeps
    // the int cast in range.
    if (*value == '\0' || *end != '\0' || depth < 0 || depth > 1000000) {
        return "--max-depth needs a number";
    }
    o.tree.maxDepth = static_cast<int>(depth);
    return Fine();
}

std::optional<std::string> TakeBreaks(Options& o, const char* value) {
    const std::string_view mode = value;
    if (mode != "crlf" && mode != "keep") return "--line-breaks needs crlf or keep";
    // Only "crlf" or "keep" get this far, so anything that is not "keep" is crlf.
    o.run.breaks = mode == "keep" ? BreakMode::kKeep : BreakMode::kCrLf;
    // Recorded so that the form's own default does not overwrite the choice.
    o.breaksGiven = true;
    return Fine();
}

std::optional<std::string> TakeCodePage(Options& o, const char* value) {
    o.codePage = value;
    // Converting no bytes tests only whether iconv accepts the page's name; "auto" is not a page
    // name and is not tested.
    if (o.codePage != kAutoCodePage && !ToUtf8("", o.codePage)) {
        return "--codepage: iconv knows no code page " + o.codePage;
    }
    // Pages that write some characters in more than one byte are refused as well.
    if (o.codePage != kAutoCodePage && HasCharactersOfSeveralBytes(o.codePage)) {
        return "--codepage: " + o.codePage +
               " writes characters in several bytes; only UTF-8 and the pages of one byte a "
               "character can be searched";
    }
    return Fine();
}

// A group's name is shown on one line of --history and kept in every run's log.
std::optional<std::string> CheckGroupName(const char* option, const char* value) {
    const std::string_view name = value;
    // Any byte below 0x20, such as a line break or a tab, counts as a control byte.
    const bool control = std::any_of(name.begin(), name.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    // The limit counts bytes, not characters: 200 bytes of UTF-8 can hold fewer than 200 letters.
    if (name.empty() || name.size() > 200 || control || !IsValidUtf8(name)) {
        return std::string(option) + " needs a name of 1 to 200 bytes of UTF-8, on one line";
    }
    return Fine();
}

// One row an option; the help lists them in this order.
const OptionRow kOptions[] = {
    {"search", 'e', Takes::kValue, "TEXT",
     "the text to search for (the path form); a line break in it makes a\n"
     "block of lines",
     [](Options& o, const char* v) { return o.search = v, Fine(); }},
    {"replace", 'r', Takes::kValue, "TEXT", "the text to put in its place (the path form)",
     [](Options& o, const char* v) { return o.replacement = v, Fine(); }},
    {"search-file", 0, Takes::kValue, "FILE", "the text to search for, from FILE",
     [](Options& o, const char* v) { return o.searchFile = v, Fine(); }},
    {"replace-file", 0, Takes::kValue, "FILE", "the replacement, from FILE",
     [](Options& o, const char* v) { return o.replacementFile = v, Fine(); }},
    {"pairs", 0, Takes::kValue, "LIST",
     "a list of pairs in one run, in place of the two texts: LIST (\"-\":\n"
     "standard input) is CSV (RFC 4180, UTF-8), a row a pair: the search,\n"
     "the replacement, and option words of the row (regex ignore-case word\n"
     "all preserve-case) with those given for the run; each row replaces in\n"
     "what the rows before it left, as runs of them one by one would, in one\n"
     "load and save of each file and one entry in the journal. With two\n"
     "operands and no --glob they are FOLDER MASKS, else PATHs",
     [](Options& o, const char* v) { return o.pairs = v, Fine(); }},
    {"one-pass", 0, Takes::kNothing, nullptr,
     "with --pairs: at each place the first row that matches there wins,\n"
     "and nothing a row wrote is searched again (cat,dog and dog,cat swap\n"
     "the two words); a row of the first occurrence in each line replaces\n"
     "the first of its occurrences there that no row replaced before",
     [](Options& o, const char*) { return o.onePass = true, Fine(); }},
    {"glob", 'g', Takes::kValue, "GLOB",
     "(repeatable) of the files found in the folders among the PATHs, those\n"
     "that GLOB matches; \"!GLOB\" leaves them out; the last that matches\n"
     "decides. \"*\" and \"?\" stay within a folder, \"**\" spans folders; a\n"
     "GLOB without \"/\" matches the name in any folder, one with \"/\" the\n"
     "path below the PATH; a final \"/\" matches folders alone",
     [](Options& o, const char* v) { return o.globs.emplace_back(v), Fine(); }},
    {"regex", 0, Takes::kNothing, nullptr,
     "the search text is a PCRE2 pattern (Perl's syntax), matched over the\n"
     "whole text: every match, left to right; ^ and $ at each line's start\n"
     "and end, \\n one line break; the replacement takes $0 $& $1..$99\n"
     "${name} $$ \\n \\t \\\\ and the case changes \\U \\L \\E \\u \\l",
     [](Options& o, const char*) { return o.searchOptions.regex = true, Fine(); }},
    {"ignore-case", 'i', Takes::kNothing, nullptr,
     "letters match whatever their case (Unicode simple case folding)",
     [](Options& o, const char*) { return o.searchOptions.ignoreCase = true, Fine(); }},
    {"word", 'w', Takes::kNothing, nullptr,
     "a match counts only where it starts and ends at a word's edge (a\n"
     "word: letters, digits, \"_\")",
     [](Options& o, const char*) { return o.searchOptions.word = true, Fine(); }},
    {"all", 0, Takes::kNothing, nullptr,
     "every occurrence in a line, not its first alone (a search text of\n"
     "one line; --regex finds every match anyway)",
     [](Options& o, const char*) { return o.searchOptions.all = true, Fine(); }},
    {"preserve-case", 0, Takes::kNothing, nullptr,
     "with --ignore-case: the replacement takes the case of what it\n"
     "replaces (all lower, all upper, first letter upper; each part\n"
     "alike where both are split by \"-\" or \"_\")",
     [](Options& o, const char*) { return o.searchOptions.preserveCase = true, Fine(); }},
    {"stats", 0, Takes::kNothing, nullptr, "print one line of counts on stdout at the end",
     [](Options& o, const char*) { return o.stats = true, Fine(); }},
    {"must-match", 0, Takes::kNothing, nullptr, "a run that changes no file ends with exit code 1",
     [](Options& o, const char*) { return o.mustMatch = true, Fine(); }},
    {"files-from", 0, Takes::kValue, "LIST",
     "the files of LIST (\"-\": standard input), one a line, in its order,\n"
     "each once, relative to FOLDER unless absolute, those whose names\n"
     "match MASKS (\"*\" for all), instead of FOLDER's own files; in the\n"
     "path form, LIST's names are PATHs",
     [](Options& o, const char* v) { return o.filesFrom = v, Fine(); }},
    {"null", '0', Takes::kNothing, nullptr,
     "LIST's names are separated by NUL bytes (git ls-files -z, find\n"
     "-print0)",
     [](Options& o, const char*) { return o.nulSeparated = true, Fine(); }},
    {"recursive", 0, Takes::kNothing, nullptr,
     "the matching files of FOLDER and of every folder below it, folder by\n"
     "folder; hidden ones, .git, what git ignores there, and links to\n"
     "folders left out (the path form walks its folders so always)",
     [](Options& o, const char*) { return o.recursive = true, Fine(); }},
    {"hidden", 0, Takes::kNothing, nullptr, "in the folders walked: hidden folders and files too",
     [](Options& o, const char*) { return o.tree.hidden = true, Fine(); }},
    {"max-depth", 0, Takes::kValue, "N", "in the folders walked: at most N levels of folders below",
     TakeDepth},
    {"line-breaks", 0, Takes::kValue, "crlf|keep",
     "crlf (the four-operand form's default): every line break of a\n"
     "file written back is CR LF; keep (the path form's default): each\n"
     "line keeps its own (CR LF, LF, CR), a line\n"
     "a replacement brings in takes the break of the line it replaces, the\n"
     "last line ends as it did, and a file whose lines stay the same is\n"
     "not written; a search matches lines whatever their breaks",
     TakeBreaks},
    {"dry-run", 0, Takes::kNothing, nullptr,
     "write nothing: each file that would change (\"NAME: N\", N the\n"
     "replacements) and the totals on stdout, the files left alone with\n"
     "their reasons on stderr",
     [](Options& o, const char*) { return o.preview = PreviewForm::kLines, Fine(); }},
    {"diff", 0, Takes::kNothing, nullptr,
     "write nothing: a unified diff of every change (paths relative to\n"
     "FOLDER, for patch -p1) on stdout",
     [](Options& o, const char*) { return o.preview = PreviewForm::kDiff, Fine(); }},
    {"json", 0, Takes::kNothing, nullptr,
     "write nothing: one JSON object a line on stdout, {\"file\",\n"
     "\"replacements\"} or {\"file\", \"skipped\"}, then the totals; a name\n"
     "that is no UTF-8 as {\"bytes\": BASE64} in place of the string",
     [](Options& o, const char*) { return o.preview = PreviewForm::kJson, Fine(); }},
    {"interactive", 'p', Takes::kNothing, nullptr,
     "show each change (its file, line and lines before and after) and\n"
     "ask at the terminal whether to make it, as git add -p asks: y yes,\n"
     "n no, a this and the rest of the file, d none of the rest of the\n"
     "file, A all the rest, q no more (the changes chosen are made), ?\n"
     "help; Enter alone is y, Ctrl+D q. Nothing is written before the\n"
     "last answer, Ctrl+C writes nothing. Standard input must be a\n"
     "terminal; colours unless NO_COLOR is set or TERM is dumb",
     [](Options& o, const char*) { return o.interactive = true, Fine(); }},
    {"no-undo", 0, Takes::kNothing, nullptr, "keep no journal of this run (it cannot be undone)",
     [](Options& o, const char*) { return o.noUndo = true, Fine(); }},
    {"group", 0, Takes::kValue, "NAME",
     "this run is part of the change NAME, made by many runs (shards):\n"
     "--undo-group takes them back together, and the journal keeps or\n"
     "drops them together, counted as one run",
     [](Options& o, const char* v) {
         // The name is checked before it is stored, and the check's message is passed on
         // unchanged.
         if (auto wrong = CheckGroupName("--group", v)) return wrong;
         // The comma operator stores the name first, then returns Fine.
         return o.run.header.group = v, Fine();
     }},
    {"history", 0, Takes::kNothing, nullptr,
     "list the runs in the journal, newest first: id, time, folder,\n"
     "files changed, the texts cut short, the group",
     [](Options& o, const char*) { return o.history = true, Fine(); }},
    {"undo", 0, Takes::kRunId, "[RUN]",
     "take back the newest run (or RUN, an id from --history): every\n"
     "file still exactly as the run left it gets its old text back; the\n"
     "others are left as they are and listed (exit code 1)",
     [](Options& o, const char* v) { return o.undo = v ? v : "", Fine(); }},
    {"undo-group", 0, Takes::kValue, "NAME",
     "take back every run of the group NAME, newest first, as --undo\n"
     "does, as one undo in the journal",
     [](Options& o, const char* v) {
         // Checked by the same rule as --group, and named --undo-group in its message.
         if (auto wrong = CheckGroupName("--undo-group", v)) return wrong;
         return o.undoGroup = v, Fine();
     }},
    {"codepage", 0, Takes::kValue, "NAME",
     "the code page of files not in UTF-8 (any name iconv knows of a\n"
     "page of one byte a character, such as CP1251 or KOI8-R), and of\n"
     "the two texts where they are not\n"
     "UTF-8; \"auto\" (the default) takes the locale's Windows page, or\n"
     "else the first common one that can hold both texts",
     TakeCodePage},
    {"help", 0, Takes::kNothing, nullptr, "print this help",
     [](Options& o, const char*) { return o.help = true, Fine(); }},
    {"version", 0, Takes::kNothing, nullptr, "print the version",
     [](Options& o, const char*) { return o.version = true, Fine(); }},
};

// The start of the help, before the option rows.
constexpr const char* kSynopsis =
    "usage: mulzo-batch [--stats] [--must-match] [--line-breaks crlf|keep] [--codepage NAME]\n"
    "                   FOLDER MASKS SEARCH_FILE REPLACE_FILE\n"
    "       mulzo-batch [options] --search TEXT --replace TEXT [--glob GLOB]... [PATH...]\n"
    "       mulzo-batch [--one-pass] [options] --pairs LIST FOLDER MASKS\n"
    "       mulzo-batch [--one-pass] [options] --pairs LIST [--glob GLOB]... [PATH...]\n"
    "       mulzo-batch --files-from LIST [-0] [options] FOLDER MASKS SEARCH_FILE REPLACE_FILE\n"
    "       mulzo-batch --recursive [--hidden] [--max-depth N] [options] FOLDER MASKS ...\n"
    "       mulzo-batch --history | --undo [RUN] | --undo-group NAME\n"
    "Replaces, in the files of FOLDER whose names match MASKS (\"*.txt;*.htm\"), the text of\n"
    "SEARCH_FILE with the text of REPLACE_FILE, as the window's Replace button does. Files in\n"
    "UTF-8 are searched in UTF-8, other files in their legacy code page.\n"
    "The path form takes its texts from --search/--search-file and --replace/--replace-file,\n"
    "and the files of each PATH (\".\" where none is given): a file as it is, a folder walked\n"
    "as --recursive walks one, names shown relative to the current directory.\n";

// The end of the help, after the option rows.
constexpr const char* kClosing =
    "Files left as they were (a NUL byte, a code page that cannot hold the texts) are\n"
    "counted in one line on stderr. A run that changes files keeps their old texts in the\n"
    "undo journal ($XDG_STATE_HOME/skorvane/runs, else ~/.local/state/skorvane/runs; the\n"
    "last 20 runs, a group counted as one, within 2 GB or a tenth of the free space); a\n"
    "journal that cannot be written stops the run before its first save.\n"
    "Exit codes: 0 done; 1 an error (printed on stderr): a file that cannot be read or\n"
    "written, a FOLDER or PATH that cannot be listed, a text file that holds a NUL byte or is\n"
    "in neither UTF-8 nor the code page; with --must-match, no file changed; an undo that\n"
    "left files as they are; 2 wrong usage (options, their values, the number of operands);\n"
    "130/143 stopped by SIGINT/SIGTERM: the files before the one at hand have their new\n"
    "text, and that one is finished, or keeps its old text where its scan was under way;\n"
    "stopped while --interactive asks, nothing is written.\n";

// The column where every help text starts, on the first line and on each continuation line.
constexpr std::size_t kHelpColumn = 19;

std::string OptionLines(const OptionRow& row) {
    std::string line = "  ";
    if (row.shortName) line += std::string("-") + row.shortName + ", ";
    line += std::string("--") + row.name;
    if (row.value) line += std::string(" ") + row.value;
    // A name that leaves room for two spaces is padded out to the column: "  --stats" is 9 bytes,
    // so 10 spaces follow it. "  -e, --search TEXT" is already 19, so two spaces follow and its
    // text starts at 21.
    line += line.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - line.size(), ' ') : "  ";
    // Each line of the help text goes onto an output line of its own.
    for (const char* text = row.help; *text;) {
        const char* end = std::strchr(text, '\n');
        if (!end) end = text + std::strlen(text);
        line.append(text, end);
        line += "\n";
        // Steps past the '\n', or stays on the terminator, which ends the loop.
        text = *end ? end + 1 : end;
        // Continuation lines are indented only where more text follows, so a help text ending in
        // '\n' adds no blank indented line.
        if (*text) line += std::string(kHelpColumn, ' ');
    }
    return line;
}

// Long options come back as 256 plus their index, and short ones as their own character.
const OptionRow* RowOf(int value) {
    const std::span rows(kOptions);
    const std::size_t index = static_cast<std::size_t>(value - 256);
    // The value is tested before the index is used, so a negative difference that wraps to a huge
    // size_t is never looked up.
    if (value >= 256 && index < rows.size()) return &rows[index];
    for (const OptionRow& row : rows) {
        // A zero short name must not match, so rows without one are passed over.
        if (row.shortName && row.shortName == value) return &row;
    }
    // A code that no row has.
    return nullptr;
}

// "--max-depth needs a number", "--line-breaks needs crlf or keep", "--codepage needs a name".
std::string NeedsValue(const OptionRow& row) {
    // "N" asks for a number; "crlf|keep" has its first bar turned into " or "; any other word is
    // lowered and gets "a ", so "NAME" gives "a name" and "FILE" gives "a file".
    std::string what = row.value;
    if (what == "N") return std::string("--") + row.name + " needs a number";
    const std::size_t bar = what.find('|');
    if (bar != std::string::npos) {
        what.replace(bar, 1, " or ");
    } else {
        for (char& c : what) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        what = "a " + what;
    }
    return std::string("--") + row.name + " needs " + what;
}

// What getopt_long could not take: an unknown option (one of a bunch of short ones), an
// abbreviation of more than one, or a value given to an option that takes none.
std::string Unknown(const char* word) {
    // A code of 256 or more is a long option's row, here one that was given a value it does not
    // take.
    if (::optopt >= 256) {
        return std::string("--") + RowOf(::optopt)->name + " takes no value";
    }
    // A nonzero code below 256 is the short option's letter, including one that sits inside a
    // bunch such as "-xq".
    if (::optopt) return std::string("unknown option -") + static_cast<char>(::optopt);
    const std::string option = word;
    // Otherwise an unknown long word, named only up to any "=": "--colour=auto" gives "unknown
    // option --colour".
    return "unknown option " + option.substr(0, option.find('='));
}

}  // namespace

std::string HelpText() {
    std::string text = kSynopsis;
    for (const OptionRow& row : kOptions) text += OptionLines(row);
    return text + kClosing;
}

ParsedCommandLine ParseCommandLine(int argc, char** argv) {
    std::vector<option> longOptions;
    // The leading ':' makes getopt return ':' for a missing value instead of '?'.
    std::string shortOptions = ":";  // a missing value is told apart from an unknown option
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
        const OptionRow& row = kOptions[i];
        // kValue needs a value, kRunId may have one, and the rest take none.
        const int has = row.takes == Takes::kValue   ? required_argument
                        : row.takes == Takes::kRunId ? optional_argument
                                                     : no_argument;
        // With no flag pointer, getopt_long returns the row's code itself, 256 plus its index.
        longOptions.push_back({row.name, has, nullptr, static_cast<int>(256 + i)});
        if (row.shortName) {
            shortOptions += row.shortName;
            // A short option takes ':' only when it needs a value.
            if (row.takes == Takes::kValue) shortOptions += ':';
        }
    }
    // The all-zero entry ends the list, as getopt_long needs.
    longOptions.push_back({nullptr, 0, nullptr, 0});
    ParsedCommandLine parsed;
    Options& options = parsed.options;
    ::opterr = 0;
    ::optind = 0;  // getopt starts afresh
    for (;;) {
        const int got =
            ::getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr);
        // -1 comes after "--" or once only operands are left; by default GNU getopt moves operands
        // behind the options, so the operands collected after the loop include those written
        // between options.
        if (got == -1) break;
        if (got == '?') {
            // The word just scanned, which Unknown reads for a long option.
            parsed.usageError = Unknown(argv[::optind - 1]);
            return parsed;
        }
        // With ':' the option that lacks its value is given in optopt, not in the returned code.
        const OptionRow* row = RowOf(got == ':' ? ::optopt : got);
        if (!row) continue;
        if (got == ':') {
            parsed.usageError = NeedsValue(*row);
            return parsed;
        }
        const char* value = ::optarg;
        // "--undo RUN" as well as "--undo=RUN": a word after it that is no option is its RUN.
        if (row->takes == Takes::kRunId && !value && ::optind < argc && argv[::optind][0] != '-') {
            value = argv[::optind++];
        }
        if (auto wrong = row->apply(options, value)) {
            parsed.usageError = *wrong;
            return parsed;
        }
        // --help or --version stops the parse at once, so the options after it are never read or
        // checked: "--help --bogus" still prints the help.
        if (options.help || options.version) return parsed;
    }
    // Everything from optind on is an operand, including the words after "--".
    for (int i = ::optind; i < argc; ++i) options.operands.emplace_back(argv[i]);
    return parsed;
}

}  // namespace skorvane::batch
