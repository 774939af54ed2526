#pragma once
// Comma-separated values as RFC 4180 has them: fields in double quotes may hold commas,
// doubled quotes and line breaks; rows end with CR LF or LF, the last one may end without.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skorvane {

struct CsvRow {
    std::vector<std::string> fields;
    std::size_t line = 0;  // where it starts, from 1
};

struct CsvError {
    std::size_t line = 0;
    std::string what;  // "a quoted field is not closed"
};

struct CsvReading {
    std::vector<CsvRow> rows;
    std::optional<CsvError> error;  // the first; the rows before it are read
};

// The rows of `bytes`, a byte order mark at the start passed over. An empty line is no row.
// A quote inside a field that does not begin with one is a byte like any other.
CsvReading ReadCsv(std::string_view bytes);

// One row as RFC 4180 writes it, ended by CR LF: a field that holds a comma, a quote or a
// line break in quotes, its quotes doubled.
std::string CsvRowText(const std::vector<std::string>& fields);

}  // namespace skorvane
