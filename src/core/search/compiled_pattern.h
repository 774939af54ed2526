#pragma once
// A PCRE2 pattern compiled once for a run (with JIT where it can be), and the search of one
// text with it, within a limit of steps and of memory.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;

namespace skorvane {

struct PatternFlags {
    bool utf = true;  // UTF-8 with Unicode properties; stray bytes stop a match
    bool ignoreCase = false;
    bool multiline = true;  // ^ and $ at every line's start and end
    // A match starts and ends where no letter, digit or "_" stands on the outer side.
    bool wholeWord = false;
};

class CompiledPattern {
  public:
    // Throws EInvalidOperation "Invalid search pattern at offset N: <PCRE2's message>", the
    // offset in `pattern` as given.
    CompiledPattern(std::string_view pattern, PatternFlags flags);
    ~CompiledPattern();
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;

    pcre2_real_code_8* Code() const { return code_; }
    bool Utf() const { return flags_.utf; }
    std::uint32_t Groups() const;  // the capture groups, not counting the whole match
    // The groups of that name, in number order (several where (?J) allows it).
    std::vector<std::uint32_t> GroupsNamed(std::string_view name) const;

  private:
    pcre2_real_code_8* code_ = nullptr;
    PatternFlags flags_;
};

// The pattern that matches `literal` as it is.
std::string EscapedLiteral(std::string_view literal);

// One search at a time with a pattern: the match data and the limits; used on the thread
// that made it, whose JIT stack it takes.
class PatternSearch {
  public:
    explicit PatternSearch(const CompiledPattern& pattern);
    ~PatternSearch();
    PatternSearch(const PatternSearch&) = delete;
    PatternSearch& operator=(const PatternSearch&) = delete;

    // The first match at or after `from`, its groups below; false where there is none.
    // `anchoredNotEmpty`: only a match that starts at `from` and is not empty. Throws
    // ESearchTooComplex where the limits are reached.
    bool Find(std::string_view text, std::size_t from, bool anchoredNotEmpty = false);
    // Group `n` of the last match (0: the whole match); nothing where it took no part.
    std::optional<std::pair<std::size_t, std::size_t>> Group(std::uint32_t n) const;
    std::size_t Begin() const { return Group(0)->first; }
    std::size_t End() const { return Group(0)->second; }

  private:
    const CompiledPattern& pattern_;
    pcre2_real_match_data_8* data_ = nullptr;
    pcre2_real_match_context_8* context_ = nullptr;
};

}  // namespace skorvane
