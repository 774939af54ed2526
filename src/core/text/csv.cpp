/*
 * Reads comma-separated bytes into rows and writes one row back as text. A CsvReader walks a view
 * of the bytes with one position and one line counter. ReadAll starts each row, reads each field
 * with QuotedField when it opens with a quote and with PlainField otherwise, steps over the
 * commas, and calls EndRow to pass the row's break. The first error stops reading, and the rows
 * finished before it stay in the result. CsvRowText goes the other way for one row, quoting only
 * the fields that need it.
 */
#include "core/text/csv.h"

namespace skorvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class CsvReader {
  public:
    explicit CsvReader(std::string_view bytes) : bytes_(bytes) {
        // Passing the mark here keeps it out of the first field, so a quote right after it still
        // opens a quoted field.
        if (bytes_.starts_with(kByteOrderMark)) at_ = kByteOrderMark.size();
    }
    CsvReading ReadAll();

  private:
    bool AtRowEnd() const {
        // The two-byte compare stops at the end, so a lone CR (last byte or not) is no break and
        // stays in the field.
        return at_ == bytes_.size() || bytes_[at_] == '\n' || bytes_.compare(at_, 2, "\r\n") == 0;
    }
    // Past the row's break, counting the line.
    void EndRow() {
        if (at_ < bytes_.size()) {
            // EndRow runs only where AtRowEnd holds, so the byte here begins CR LF (two bytes) or
            // is LF (one); at the end of the bytes nothing moves and no line is counted.
            at_ += bytes_[at_] == '\r' ? 2 : 1;
            ++line_;
        }
    }
    std::optional<std::string> QuotedField(CsvReading& reading);
    std::string PlainField();

    std::string_view bytes_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

std::optional<std::string> CsvReader::QuotedField(CsvReading& reading) {
    // Kept so that an unclosed field's error names the line where the field opened, not the one
    // where the bytes ran out.
    const std::size_t opened = line_;
    std::string field;
    for (++at_; at_ < bytes_.size(); ++at_) {
        const char c = bytes_[at_];
        if (c == '"') {
            // A doubled quote stands for one, so "a""b" reads as a"b.
            if (at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '"') {
                field += '"';
                ++at_;
                continue;
            }
            ++at_;
            // Only a comma or the row's end may follow the closing quote: "ab"c is an error on the
            // current line.
            if (!AtRowEnd() && bytes_[at_] != ',') {
                reading.error = CsvError{line_, "a quoted field goes on after its closing quote"};
                return std::nullopt;
            }
            return field;
        }
        // Breaks inside quotes are counted so that later rows get their true lines; CR LF counts
        // once, by its LF.
        if (c == '\n') ++line_;
        field += c;
    }
    reading.error = CsvError{opened, "a quoted field is not closed"};
    return std::nullopt;
}

std::string CsvReader::PlainField() {
    const std::size_t start = at_;
    while (!AtRowEnd() && bytes_[at_] != ',') ++at_;
    return std::string(bytes_.substr(start, at_ - start));
}

CsvReading CsvReader::ReadAll() {
    CsvReading reading;
    while (at_ < bytes_.size()) {
        if (AtRowEnd()) {  // an empty line
            EndRow();
            continue;
        }
        CsvRow row{{}, line_};
        for (;;) {
            if (at_ < bytes_.size() && bytes_[at_] == '"') {
                std::optional<std::string> field = QuotedField(reading);
                // The row in progress is dropped; only whole rows come back with the error.
                if (!field) return reading;
                row.fields.push_back(std::move(*field));
            } else {
                row.fields.push_back(PlainField());
            }
            // A trailing comma gives a last empty field: "a," reads as two fields, "a" and "".
            if (AtRowEnd()) break;
            ++at_;  // the comma
        }
        EndRow();
        reading.rows.push_back(std::move(row));
    }
    return reading;
}

}  // namespace

CsvReading ReadCsv(std::string_view bytes) {
    return CsvReader(bytes).ReadAll();
}

std::string CsvRowText(const std::vector<std::string>& fields) {
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += ',';
        const std::string& field = fields[i];
        // Fields {a, b"c} come out as a,"b""c" followed by CR LF.
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
            text += field;
            continue;
        }
        text += '"';
        for (const char c : field) text += c == '"' ? std::string("\"\"") : std::string(1, c);
        text += '"';
    }
    return text + "\r\n";
}

}  // namespace skorvane
