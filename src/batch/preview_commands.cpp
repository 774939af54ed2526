/*
 * Prints what a run would do without changing files. PrintPreview runs RunOver with a
 * PreviewPrinter as the sink, which reports each file as its outcome arrives, and then prints a
 * summary. The lines form gives a count for each changed file, the JSON form one object per line,
 * and the diff form a unified diff. Skipped files are reported in every form.
 */
#include "batch/preview_commands.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>

#include "batch/terminal_text.h"
#include "core/diff/unified_diff.h"
#include "core/replace/diff_sink.h"
#include "core/text/code_page.h"

namespace skorvane::batch {
namespace {

// Only these two kinds are skips with a reason; nullptr tells FileDone to report nothing for the
// file.
const char* ReasonOf(FileOutcome::Kind kind) {
    switch (kind) {
        case FileOutcome::Kind::kHoldsNul:
            return "holds a NUL byte";
        case FileOutcome::Kind::kPageCannotHold:
            return "its code page cannot hold the texts";
        default:
            return nullptr;
    }
}

// Prints each file as the preview meets it: in the diff form its changes, read for that
// form alone.
class PreviewPrinter : public DiffSink {
  public:
    PreviewPrinter(const std::vector<std::string>& names, PreviewForm form)
        : names_(names), form_(form) {}

    void FileDone(const ListedFile& file, const FileOutcome& outcome) override {
        if (const char* reason = ReasonOf(outcome.kind)) Skipped(file.index, reason);
        // In the diff form a changed file prints nothing here, because its output is the diff
        // written by Changes.
        if (outcome.kind != FileOutcome::Kind::kChanged) return;
        if (form_ == PreviewForm::kLines) {
            std::cout << ForTerminal(names_[file.index]) << ": " << outcome.replaced << "\n";
        } else if (form_ == PreviewForm::kJson) {
            std::cout << "{\"file\":" << JsonName(names_[file.index])
                      << ",\"replacements\":" << outcome.replaced << "}\n";
        }
    }

  protected:
    void WouldChange(const ScannedFile& file) override {
        // The lines and JSON forms skip the base handling, so for them only the counts that
        // FileDone receives are printed.
        if (form_ == PreviewForm::kDiff) DiffSink::WouldChange(file);
    }
    void Changes(const ListedFile& file, std::string_view before, std::string_view after) override {
        std::cout << UnifiedDiff(before, after, DiffName(names_[file.index]));
    }
    void Unreadable(const ListedFile& file, const std::string& message) override {
        Skipped(file.index, message);
    }

  private:
    // As patch -p1 takes it: "a/NAME", a name from the root without its "/".
    static std::string DiffName(const std::string& name) {
        // "/etc/hosts" becomes "etc/hosts"; relative names pass unchanged.
        return name.starts_with('/') ? name.substr(1) : name;
    }
    void Skipped(std::size_t index, const std::string& reason) {
        // In the JSON form skips go to standard output among the other objects; the other forms
        // write them to standard error.
        if (form_ == PreviewForm::kJson) {
            std::cout << "{\"file\":" << JsonName(names_[index])
                      << ",\"skipped\":" << JsonString(reason) << "}\n";
        } else {
            std::cerr << "mulzo-batch: " << ForTerminal(names_[index])
                      << " left as it is: " << ForTerminal(reason) << "\n";
        }
    }

    // Held by reference, so the names vector must outlive the printer, as the caller's vector does
    // in PrintPreview.
    const std::vector<std::string>& names_;
    PreviewForm form_;
};

// U+2028 and U+2029 are valid in a JSON string, but readers that split lines at every
// Unicode break (JavaScript before ES2019, many log tools) would cut the object there.
std::string EscapedLineSeparator(std::string_view sequence) {
    if (sequence == "\u2028") return "\\u2028";
    if (sequence == "\u2029") return "\\u2029";
    return std::string(sequence);
}

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // n is the number of real bytes in the group. Missing bytes count as zero, n bytes fill n
        // + 1 digits, and the other digits become "=", so "M" gives "TQ==".
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            text += k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
        }
    }
    return text;
}

}  // namespace

std::string JsonName(const std::string& bytes) {
    if (IsValidUtf8(bytes)) return JsonString(bytes);
    // A name that is not valid UTF-8 is sent as base64 inside an object rather than as a JSON
    // string.
    return "{\"bytes\":\"" + Base64(bytes) + "\"}";
}

std::string JsonString(const std::string& bytes) {
    std::string json = "\"";
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t sequence = 0;
        if (c >= 0x80) {
            // Tries the shortest n from 2 to 4 that forms a valid UTF-8 sequence. "é" (C3 A9) is
            // copied raw at n = 2; a lone C3 before "a" finds no valid sequence and is escaped
            // below.
            for (std::size_t n = 2; n <= 4 && i + n <= bytes.size() && sequence == 0; ++n) {
                if (IsValidUtf8(std::string_view(bytes).substr(i, n))) sequence = n;
            }
        }
        if (sequence > 0) {
            json += EscapedLineSeparator(std::string_view(bytes).substr(i, sequence));
            i += sequence;
            continue;
        }
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else {
            json += static_cast<char>(c);
        }
        ++i;
    }
    return json + "\"";
}

int PrintPreview(const std::string& folder, const std::vector<std::string>& names,
                 const EncodedBlocks& blocks, TMemoStrings& work, BreakMode breaks,
                 PreviewForm form, RunMonitor& monitor) {
    PreviewPrinter printer(names, form);
    const RunResult result = RunOver({folder, names}, blocks, breaks, work, printer, &monitor);
    const RunCounts& c = result.counts;
    const std::size_t left = c.skipped + c.pageCannotHold + c.unreadable;
    if (form == PreviewForm::kJson) {
        std::cout << "{\"files\":" << c.changed << ",\"replacements\":" << c.replaced
                  << ",\"skipped\":" << left << "}\n";
    } else if (form == PreviewForm::kLines) {
        // One changed file with three replacements reads "1 file would change, 3 replacements; 0
        // left as they are".
        std::cout << c.changed << (c.changed == 1 ? " file" : " files") << " would change, "
                  << c.replaced << (c.replaced == 1 ? " replacement" : " replacements") << "; "
                  << left << " left as they are\n";
    }
    // Returns -1 only when the run ended as stopped. The diff form prints no summary.
    return result.end == RunEnd::kStopped ? -1 : 0;
}

}  // namespace skorvane::batch
