/*
 * Reads a CSV list of search and replacement pairs into a ReplaceList, and writes one back.
 * ReadPairList takes the rows ReadCsv gives in order. RowOf checks each row's field count, adds
 * the row's option words to the run's options, rebuilds both texts as text boxes hold them, and
 * compiles the search as a test. The first bad row ends the reading with its line. One table of
 * option words serves both reading and writing, so the words written are the ones read back.
 */
#include "core/replace/pair_list.h"

#include "core/errors.h"
#include "core/search/joined_lines.h"
#include "core/text/csv.h"

namespace skorvane {
namespace {

// Ties an option word to the SearchOptions flag it sets, through a pointer to member.
struct OptionWord {
    const char* word;
    bool SearchOptions::*flag;
};

constexpr OptionWord kOptionWords[] = {
    {"regex", &SearchOptions::regex},
    {"ignore-case", &SearchOptions::ignoreCase},
    {"word", &SearchOptions::word},
    {"all", &SearchOptions::all},
    {"preserve-case", &SearchOptions::preserveCase},
};

// The words separated by blanks, each one set in `options`; the first unknown one, if any.
std::optional<std::string> TakeOptionWords(std::string_view words, SearchOptions& options) {
    for (std::size_t at = 0; at < words.size();) {
        if (words[at] == ' ' || words[at] == '\t') {
            ++at;
            continue;
        }
        std::size_t end = words.find_first_of(" \t", at);
        if (end == std::string_view::npos) end = words.size();
        const std::string_view word = words.substr(at, end - at);
        at = end;
        bool known = false;
        for (const OptionWord& w : kOptionWords) {
            // Words only turn flags on, so a row cannot turn off an option the run set; a word
            // repeated, or already set by the run, is no error.
            if (word == w.word) options.*w.flag = known = true;
        }
        if (!known) return std::string(word);
    }
    return std::nullopt;
}

// A field's lines as a text box holds them: its breaks of any kind made CR LF.
TMemoStrings::Index SetBox(TMemoStrings& box, std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\r' || field[i] == '\n') {
            text += "\r\n";
            // CR LF counts as one break, so "a\r\nb" gives two lines, not three; a lone CR or a
            // lone LF is one break as well.
            if (field[i] == '\r' && i + 1 < field.size() && field[i + 1] == '\n') ++i;
        } else {
            text += field[i];
        }
    }
    box.SetText(std::move(text));
    return box.Count();
}

// The row's blocks, or what is wrong with it.
std::optional<std::string> RowOf(const CsvRow& row, const SearchOptions& runOptions,
                                 ReplaceBlocks& blocks) {
    const std::size_t fields = row.fields.size();
    if (fields < 2) return std::string("a row needs a search and a replacement");
    if (fields > 3) return "a row holds " + std::to_string(fields) + " fields, at most 3";
    // Row options start from the run's, so a row of two fields searches with the run's options
    // alone.
    SearchOptions options = runOptions;
    if (fields == 3) {
        if (auto unknown = TakeOptionWords(row.fields[2], options)) {
            return "an unknown option word \"" + *unknown + "\"";
        }
    }
    TMemoStrings search, replacement;
    SetBox(search, row.fields[0]);
    SetBox(replacement, row.fields[1]);
    blocks = ReplaceBlocks::Of(search, replacement, options);
    // A search whose lines join to nothing, such as a single empty line, is refused as empty too.
    if (blocks.search.empty() || JoinedLines(blocks.search).empty()) {
        return std::string("a row with an empty search");
    }
    try {
        // Compiled only to learn whether it can be; the result is discarded, and a failure's
        // message becomes the row's error.
        CompileSearch(blocks.search, blocks.replacement, blocks.options, true);
    } catch (const EInvalidOperation& e) {
        return e.Message();
    }
    return std::nullopt;
}

}  // namespace

PairListReading ReadPairList(std::string_view csv, const SearchOptions& runOptions) {
    PairListReading reading;
    const CsvReading rows = ReadCsv(csv);
    for (const CsvRow& row : rows.rows) {
        ReplaceBlocks blocks;
        if (auto wrong = RowOf(row, runOptions, blocks)) {
            // The first bad row stops the reading, and a CSV error is reported only where every
            // row ReadCsv returned was good.
            reading.error = PairListError{row.line, *wrong};
            return reading;
        }
        reading.list.rows.push_back(std::move(blocks));
        reading.lines.push_back(row.line);
    }
    if (rows.error) {
        reading.error = PairListError{rows.error->line, rows.error->what};
    } else if (reading.list.rows.empty()) {
        reading.error = PairListError{1, "the list holds no row"};
    }
    return reading;
}

std::string PairListErrorText(const PairListError& error) {
    return FormatMessage(kInvalidPairList, std::to_string(error.line)) + error.what;
}

std::string OptionWords(const SearchOptions& options) {
    std::string words;
    for (const OptionWord& w : kOptionWords) {
        if (!(options.*w.flag)) continue;
        if (!words.empty()) words += ' ';
        words += w.word;
    }
    return words;
}

std::string WritePairList(const ReplaceList& list) {
    std::string csv;
    for (const ReplaceBlocks& row : list.rows) {
        // A row without options writes two fields, which ReadPairList reads back with the run's
        // options alone.
        std::vector<std::string> fields{JoinedLines(row.search), JoinedLines(row.replacement)};
        const std::string words = OptionWords(row.options);
        if (!words.empty()) fields.push_back(words);
        csv += CsvRowText(fields);
    }
    return csv;
}

}  // namespace skorvane
