#pragma once
// A list of pairs read from and written to CSV: each row the search, the replacement and,
// where given, the row's options as words ("regex ignore-case word all preserve-case").

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/replace/blocks.h"
#include "core/search_options.h"

namespace skorvane {

struct PairListError {
    std::size_t line = 0;  // from 1, where the row begins
    std::string what;      // "an unknown option word \"fast\""
};

struct PairListReading {
    ReplaceList list;
    std::vector<std::size_t> lines;  // where each row of the list begins
    std::optional<PairListError> error;
};

// The rows of `csv`, each one's options those of its third field together with
// `runOptions`. A field's line breaks (CR LF, LF or CR) part its lines as the text boxes
// do. Wrong: a quoted field not closed, a row of one field or of more than 3, an unknown
// option word, an empty search, options that do not go with the search, a pattern or a
// replacement that cannot be compiled; and a list of no rows (line 1).
PairListReading ReadPairList(std::string_view csv, const SearchOptions& runOptions = {});

// "Invalid pairs list at line 3: an unknown option word "fast"".
std::string PairListErrorText(const PairListError& error);

// The list as CSV that ReadPairList reads back, rows ended by CR LF, lines by CR LF.
std::string WritePairList(const ReplaceList& list);

// "regex ignore-case": the option words of a row, as its third field has them.
std::string OptionWords(const SearchOptions& options);

}  // namespace skorvane
