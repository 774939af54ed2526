#include "core/search/replacement_template.h"

#include <unicode/utf8.h>

#include "core/errors.h"
#include "core/icu_library.h"

namespace skorvane {
namespace {

// Only ASCII '0'..'9' count as the digits of a group number.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The case of what is written: each character as the mode says, the next one as `next`
// says where it is set.
class CaseWriter {
  public:
    enum class Case : std::uint8_t { kAsIs, kUpper, kLower };
    // `out` is held by reference and must outlive the writer; `utf` picks code-point casing over
    // ASCII byte casing.
    CaseWriter(std::string& out, bool utf) : out_(out), utf_(utf) {}
    void Mode(Case c) { mode_ = c; }
    void Next(Case c) { next_ = c; }

    void Write(std::string_view bytes) {
        if (mode_ == Case::kAsIs && next_ == Case::kAsIs) {
            out_.append(bytes);
            return;
        }
        for (std::size_t i = 0; i < bytes.size();) {
            const Case c = next_ != Case::kAsIs ? next_ : mode_;
            next_ = Case::kAsIs;
            i = WriteOne(bytes, i, c);
        }
    }

  private:
    // One character from `at` (a stray byte as it is); where the next one starts.
    std::size_t WriteOne(std::string_view bytes, std::size_t at, Case c) {
        // Without UTF each byte is one character and only ASCII letters change; 32 is the distance
        // between 'a' and 'A', e.g. 'q' (0x71) becomes 'Q' (0x51).
        if (!utf_) {
            char byte = bytes[at];
            if (c == Case::kUpper && byte >= 'a' && byte <= 'z')
                byte = static_cast<char>(byte - 32);
            if (c == Case::kLower && byte >= 'A' && byte <= 'Z')
                byte = static_cast<char>(byte + 32);
            out_ += byte;
            return at + 1;
        }
        const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const auto length = static_cast<std::int32_t>(bytes.size());
        auto i = static_cast<std::int32_t>(at);
        UChar32 ch = 0;
        // U8_NEXT moves `i` past the character, or past an ill-formed sequence while setting `ch`
        // negative.
        U8_NEXT(s, i, length, ch);
        // Ill-formed bytes and characters left as they are go out unchanged, byte for byte.
        if (ch < 0 || c == Case::kAsIs) {
            out_.append(bytes.substr(at, static_cast<std::size_t>(i) - at));
            return static_cast<std::size_t>(i);
        }
        // The mapping yields a single code point, whose UTF-8 length may differ from the input's.
        const UChar32 mapped = c == Case::kUpper ? Icu().upper(ch) : Icu().lower(ch);
        char buffer[U8_MAX_LENGTH];
        std::int32_t n = 0;
        // Any code point takes at most U8_MAX_LENGTH bytes, so the buffer holds every result.
        U8_APPEND_UNSAFE(buffer, n, mapped);
        out_.append(buffer, static_cast<std::size_t>(n));
        return static_cast<std::size_t>(i);
    }

    std::string& out_;
    bool utf_;
    Case mode_ = Case::kAsIs, next_ = Case::kAsIs;
};

}  // namespace

ReplacementTemplate::ReplacementTemplate(std::string_view text, const CompiledPattern& pattern)
    : utf_(pattern.Utf()) {
    Parse(text, pattern);
    // An empty text or a single literal run is fixed; the empty case then gets one empty text part
    // so that Fixed() can return front().text.
    fixed_ = parts_.empty() || (parts_.size() == 1 && parts_[0].kind == Kind::kText);
    if (parts_.empty()) parts_.push_back({Kind::kText, {}, {}});
}

// Consecutive literal pieces merge into one part, so "a$$b" becomes the single text "a$b" and can
// still be fixed.
void ReplacementTemplate::AddText(std::string_view bytes) {
    if (parts_.empty() || parts_.back().kind != Kind::kText)
        parts_.push_back({Kind::kText, {}, {}});
    parts_.back().text.append(bytes);
}

void ReplacementTemplate::AddGroup(std::string_view written, std::vector<std::uint32_t> groups,
                                   const CompiledPattern& pattern) {
    // An empty list, from a name the pattern lacks, or a first number beyond pattern.Groups()
    // throws with the reference as written, e.g. "$7" for a pattern of three groups.
    if (groups.empty() || groups.front() > pattern.Groups()) {
        throw EInvalidOperation(FormatMessage(kUnknownGroup, std::string(written)));
    }
    parts_.push_back({Kind::kGroup, {}, std::move(groups)});
}

void ReplacementTemplate::Parse(std::string_view text, const CompiledPattern& pattern) {
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // '\0' stands for the end of the text, so a trailing "$" or "\" reaches the literal
        // branch.
        const char after = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '$' && after == '$') {
            AddText("$");
            i += 2;
        } else if (c == '$' && after == '&') {
            AddGroup("$&", {0}, pattern);
            i += 2;
        } else if (c == '$' && IsDigit(after)) {
            // At most two digits are read: "$123" is group 12 followed by a literal "3", and "$0"
            // is the whole match.
            std::size_t end = i + 2;
            if (end < text.size() && IsDigit(text[end])) ++end;
            const std::string_view written = text.substr(i, end - i);
            AddGroup(written,
                     {static_cast<std::uint32_t>(std::stoul(std::string(written.substr(1))))},
                     pattern);
            i = end;
        } else if (c == '$' && after == '{' && text.find('}', i) != std::string_view::npos) {
            const std::size_t close = text.find('}', i);
            const std::string_view written = text.substr(i, close + 1 - i);
            const std::string_view name = text.substr(i + 2, close - i - 2);
            // Up to nine digits read as a number, which fits std::stoul and std::uint32_t; longer
            // or other names, and the empty name of "${}", are looked up by name.
            const bool number = !name.empty() && name.size() <= 9 &&
                                name.find_first_not_of("0123456789") == std::string_view::npos;
            AddGroup(written,
                     number ? std::vector<std::uint32_t>{static_cast<std::uint32_t>(
                                  std::stoul(std::string(name)))}
                            : pattern.GroupsNamed(name),
                     pattern);
            i = close + 1;
        } else if (c == '\\' && after != '\0' &&
                   std::string_view("ntULEul\\$").find(after) != std::string_view::npos) {
            switch (after) {
                case 'n':
                    // The working text breaks lines with CR LF, so \n writes both bytes.
                    AddText("\r\n");
                    break;
                case 't':
                    AddText("\t");
                    break;
                case '\\':
                    AddText("\\");
                    break;
                case '$':
                    AddText("$");
                    break;
                case 'U':
                    parts_.push_back({Kind::kUpper, {}, {}});
                    break;
                case 'L':
                    parts_.push_back({Kind::kLower, {}, {}});
                    break;
                case 'E':
                    parts_.push_back({Kind::kEnd, {}, {}});
                    break;
                case 'u':
                    parts_.push_back({Kind::kUpperNext, {}, {}});
                    break;
                // The one listed escape left here is 'l'.
                default:
                    parts_.push_back({Kind::kLowerNext, {}, {}});
                    break;
            }
            i += 2;
        } else {
            // Any other byte, a "\" before an unlisted letter such as "\d" included, is written as
            // itself.
            AddText(text.substr(i, 1));
            ++i;
        }
    }
}

// A new writer per call, so a \U without \E ends with this replacement and never reaches the next
// match; bytes are appended to `out`, which is not cleared.
void ReplacementTemplate::Expand(const GroupBytes& group, std::string& out) const {
    CaseWriter writer(out, utf_);
    using Case = CaseWriter::Case;
    for (const Part& part : parts_) {
        switch (part.kind) {
            case Kind::kText:
                writer.Write(part.text);
                break;
            case Kind::kGroup:
                // The first listed group that took part is written; where none did, the reference
                // writes nothing.
                for (const std::uint32_t n : part.groups) {
                    if (const auto bytes = group(n)) {
                        writer.Write(*bytes);
                        break;
                    }
                }
                break;
            case Kind::kUpper:
                writer.Mode(Case::kUpper);
                break;
            case Kind::kLower:
                writer.Mode(Case::kLower);
                break;
            case Kind::kEnd:
                writer.Mode(Case::kAsIs);
                break;
            case Kind::kUpperNext:
                writer.Next(Case::kUpper);
                break;
            case Kind::kLowerNext:
                writer.Next(Case::kLower);
                break;
        }
    }
}

}  // namespace skorvane
