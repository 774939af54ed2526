// What ships beside mulzo-batch: its manual page says what its --help says, and its bash
// completion offers what the program takes.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "batch/batch_run.h"

namespace skorvane {
namespace {

const std::string kResources = SKORVANE_RESOURCES;

// The options of the help's option lines ("  -e, --search TEXT  ..."), short and long.
std::set<std::string> OptionsOfHelp() {
    std::set<std::string> options;
    const std::regex line("^  (-([a-z0-9]), )?(--[a-z0-9-]+)");
    for (const std::string& text : LinesOf(RunBatch({"--help"}).stderrText)) {
        std::smatch m;
        if (!std::regex_search(text, m, line)) continue;
        options.insert(m[3]);
        if (m[2].matched) options.insert("-" + m[2].str());
    }
    return options;
}

std::set<std::string> Matches(const std::string& text, const std::string& pattern) {
    std::set<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        found.insert((*it)[1]);
    }
    return found;
}

TEST(Documents, TheManualPagesRenderAndNameEveryOptionOfTheHelpAndNoOther) {
    for (const char* page : {"mulzo.1", "mulzo-batch.1"}) {
        const Result warnings =
            RunCommand("sh", {"-c", "MANWIDTH=200 man --warnings -P cat -l " +
                                        Quote(kResources + "/man/" + page) + " 2>&1 >/dev/null"});
        EXPECT_EQ(warnings.stderrText, "") << page;
    }
    const Result page =
        RunCommand("sh", {"-c", "MANWIDTH=200 man -P cat -l " +
                                    Quote(kResources + "/man/mulzo-batch.1") + " 2>/dev/null"});
    ASSERT_EQ(page.exitCode, 0);
    for (const char* section : {"SYNOPSIS", "OPTIONS", "GLOBS", "THE JOURNAL", "EXIT STATUS",
                                "EXAMPLES", "--undo-group rename-api", "xargs -0 -P4"}) {
        EXPECT_NE(page.stderrText.find(section), std::string::npos) << section;
    }
    const std::set<std::string> help = OptionsOfHelp();
    ASSERT_GT(help.size(), 20u);
    std::set<std::string> helpLong, helpShort;
    for (const std::string& o : help) (o.starts_with("--") ? helpLong : helpShort).insert(o);
    // Every long option the page names is one of the help's, and every one of the help's is
    // on the page; the short ones as the page lists them: "-e, --search".
    EXPECT_EQ(Matches(page.stderrText, "(--[a-z][a-z0-9-]*)"), helpLong);
    EXPECT_EQ(Matches(page.stderrText, "(-[a-z0-9]), --"), helpShort);
}

// bash with the completion loaded, asked as Tab asks it: the words so far, the last one
// being completed.
std::string Complete(const std::string& words) {
    const std::string script = "source " + Quote(kResources + "/completion/mulzo-batch") +
                               " && complete -p mulzo-batch >/dev/null && "
                               "COMP_WORDS=(" +
                               words +
                               ") && "
                               "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _mulzo_batch && "
                               "for word in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$word\"; done";
    const std::string folder =
        std::string(MULZO_BATCH).substr(0, std::string(MULZO_BATCH).rfind('/'));
    return RunCommand("env", {"PATH=" + folder + ":/usr/bin:/bin", "bash", "--norc", "-c", script})
        .stderrText;
}

TEST(Documents, TheCompletionOffersEveryOptionAndTheirValues) {
    std::set<std::string> offered;
    for (const std::string& line : LinesOf(Complete("mulzo-batch -"))) offered.insert(line);
    EXPECT_EQ(offered, OptionsOfHelp());
    const struct {
        const char* words;
        std::string offered;
    } cases[] = {
        {"mulzo-batch --line-b", "--line-breaks\n"},
        {"mulzo-batch --line-breaks ''", "crlf\nkeep\n"},
        {"mulzo-batch --line-breaks = k", "keep\n"},
        {"mulzo-batch --codepage KOI8", "KOI8-R\nKOI8-U\n"},
        {"mulzo-batch -e ''", ""},  // a text: nothing to offer
    };
    for (const auto& c : cases) EXPECT_EQ(Complete(c.words), c.offered) << c.words;
}

}  // namespace
}  // namespace skorvane
