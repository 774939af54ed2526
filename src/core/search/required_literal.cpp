#include "core/search/required_literal.h"

#include <optional>

namespace skorvane {
namespace {

// Escapes of one character that take no argument and match no literal byte of their own.
constexpr std::string_view kPlainEscapes = "bBwWdDsShHvVRAzZGKntrfea";

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

class PatternReader {
  public:
    explicit PatternReader(std::string_view pattern) : p_(pattern) {}

    // The literal, or nothing where the pattern holds what this reading does not follow.
    std::optional<std::string> Read() {
        while (at_ < p_.size()) {
            if (!Step()) return std::nullopt;
        }
        EndRun();
        return best_;
    }

  private:
    // One item at the top level.
    bool Step() {
        const char c = p_[at_];
        switch (c) {
            case '|':
                return false;
            case '\\':
                return Escape();
            case '[':
                EndRun();
                return SkipClass();
            case '(':
                EndRun();
                return SkipGroup();
            case '?':
            case '*':
                DropLastCharacter();
                EndRun();
                ++at_;
                return true;
            case '{':  // a quantifier that may allow none, or literal braces: passed over
                DropLastCharacter();
                EndRun();
                while (at_ < p_.size() && p_[at_] != '}') ++at_;
                ++at_;
                return true;
            case '+':  // the character before is there at least once
            case '.':
            case '^':
            case '$':
            case ')':
                EndRun();
                ++at_;
                return true;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    EndRun();
                } else {
                    Literal(c);
                }
                ++at_;
                return true;
        }
    }

    bool Escape() {
        if (at_ + 1 >= p_.size()) return false;
        const char next = p_[at_ + 1];
        at_ += 2;
        if (static_cast<unsigned char>(next) >= 0x80) return false;
        if (!IsAsciiAlnum(next)) {
            if (static_cast<unsigned char>(next) < 0x20) return false;
            Literal(next);
            return true;
        }
        if (kPlainEscapes.find(next) == std::string_view::npos) return false;
        EndRun();
        return true;
    }

    // From "[" past its "]"; a class inside a class ([:alpha:]) is not followed.
    bool SkipClass() {
        ++at_;
        if (at_ < p_.size() && p_[at_] == '^') ++at_;
        if (at_ < p_.size() && p_[at_] == ']') ++at_;
        for (; at_ < p_.size(); ++at_) {
            const char c = p_[at_];
            if (c == ']') {
                ++at_;
                return true;
            }
            if (c == '[') return false;
            if (c == '\\') {
                if (at_ + 1 < p_.size() && (p_[at_ + 1] == 'Q' || p_[at_ + 1] == 'E')) {
                    return false;
                }
                ++at_;
            }
        }
        return false;
    }

    // From "(" past its ")", the groups inside it too. Options, verbs and comments are not
    // followed (they change how the rest reads or are no pattern at all).
    bool SkipGroup() {
        int depth = 0;
        while (at_ < p_.size()) {
            const char c = p_[at_];
            if (c == '(') {
                if (!KnownGroupStart()) return false;
                ++depth;
                ++at_;
            } else if (c == ')') {
                ++at_;
                if (--depth == 0) return true;
            } else if (c == '[') {
                if (!SkipClass()) return false;
            } else if (c == '\\') {
                if (at_ + 1 < p_.size() && (p_[at_ + 1] == 'Q' || p_[at_ + 1] == 'E')) {
                    return false;
                }
                at_ += 2;
            } else {
                ++at_;
            }
        }
        return false;
    }

    // A capturing group, or one of "(?:", "(?=", "(?!", "(?<=", "(?<!", "(?<name>",
    // "(?'name'", "(?P<name>".
    bool KnownGroupStart() const {
        const std::string_view rest = p_.substr(at_ + 1);
        if (rest.empty() || rest[0] == '*') return false;
        if (rest[0] != '?') return true;
        for (std::string_view known : {"?:", "?=", "?!", "?<", "?'", "?P<"}) {
            if (rest.substr(0, known.size()) == known) return true;
        }
        return false;
    }

    void Literal(char c) {
        if (!IsContinuation(c)) lastStart_ = run_.size();
        run_ += c;
    }

    // A quantifier after a character applies to all of its bytes.
    void DropLastCharacter() {
        if (run_.empty()) return;
        run_.resize(lastStart_ < run_.size() ? lastStart_ : 0);
        lastStart_ = 0;
    }

    void EndRun() {
        if (run_.size() > best_.size()) best_ = run_;
        run_.clear();
        lastStart_ = 0;
    }

    std::string_view p_;
    std::size_t at_ = 0;
    std::string run_, best_;
    std::size_t lastStart_ = 0;  // where the run's last character starts
};

}  // namespace

std::string RequiredLiteral(std::string_view pattern) {
    return PatternReader(pattern).Read().value_or(std::string());
}

}  // namespace skorvane
