#include "core/search/compiled_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <new>

#include "core/errors.h"

namespace skorvane {
namespace {

// Steps and memory one search of a file may take: far beyond what a sensible pattern needs
// in a large file, reached in well under a second by one that backtracks without end.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kHeapLimitKib = 64 * 1024;
constexpr std::size_t kJitStackMax = 4 * 1024 * 1024;

// Letters, digits and "_" on neither side.
constexpr std::string_view kNoWordBefore = "(?<![\\p{L}\\p{N}_])(?:";
constexpr std::string_view kNoWordAfter = ")(?![\\p{L}\\p{N}_])";

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    return n < 0 ? "error " + std::to_string(code) : std::string(reinterpret_cast<char*>(buffer));
}

std::uint32_t OptionsOf(PatternFlags flags) {
    std::uint32_t options = PCRE2_NEVER_BACKSLASH_C;
    if (flags.utf) options |= PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (flags.ignoreCase) options |= PCRE2_CASELESS;
    if (flags.multiline) options |= PCRE2_MULTILINE;
    return options;
}

// The code, or the error and its offset.
pcre2_code* Compile(std::string_view pattern, PatternFlags flags, int& error, PCRE2_SIZE& offset) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (!context) throw std::bad_alloc();
    // The texts searched with a pattern have LF breaks (see lf_text.h).
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     OptionsOf(flags), &error, &offset, context);
    pcre2_compile_context_free(context);
    if (!code && error == PCRE2_ERROR_HEAP_FAILED) throw std::bad_alloc();
    // JIT is only faster: without it (no memory for it) the interpreter searches alike.
    if (code) pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return code;
}

// One JIT stack a thread, made when first needed and kept for every search after: one made
// for each file's search would cost a map and an unmap of its memory each time. Nothing
// where there is no memory for it; JIT then takes 32 KB of the machine's stack.
pcre2_jit_stack* ThreadJitStack() {
    struct Held {
        pcre2_jit_stack* stack = nullptr;
        ~Held() { pcre2_jit_stack_free(stack); }
    };
    thread_local Held held;
    if (!held.stack) held.stack = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
    return held.stack;
}

[[noreturn]] void ThrowInvalid(int error, PCRE2_SIZE offset) {
    throw EInvalidOperation(FormatMessage(kInvalidPattern, std::to_string(offset)) + ": " +
                            ErrorText(error));
}

// The whole word form of a valid pattern. "\E" ends a \Q that runs to the pattern's end; a
// pattern that ends in an extended mode's comment takes a line break before the closing
// parenthesis. The first error where neither will do (a start of pattern verb).
pcre2_code* CompileWholeWord(std::string_view pattern, PatternFlags flags) {
    int firstError = 0;
    for (const char* closing : {"\\E", "\\E\n"}) {
        const std::string wrapped =
            std::string(kNoWordBefore) + std::string(pattern) + closing + std::string(kNoWordAfter);
        int error = 0;
        PCRE2_SIZE offset = 0;
        if (pcre2_code* code = Compile(wrapped, flags, error, offset)) return code;
        if (firstError == 0) firstError = error;
    }
    ThrowInvalid(firstError, 0);
}

}  // namespace

CompiledPattern::CompiledPattern(std::string_view pattern, PatternFlags flags) : flags_(flags) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = Compile(pattern, flags, error, offset);
    if (!code_) ThrowInvalid(error, offset);
    if (flags.wholeWord) {
        pcre2_code_free(code_);
        code_ = nullptr;
        code_ = CompileWholeWord(pattern, flags);
    }
}

CompiledPattern::~CompiledPattern() {
    pcre2_code_free(code_);
}

std::uint32_t CompiledPattern::Groups() const {
    std::uint32_t count = 0;
    pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
}

std::vector<std::uint32_t> CompiledPattern::GroupsNamed(std::string_view name) const {
    std::uint32_t count = 0, entrySize = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(code_, PCRE2_INFO_NAMECOUNT, &count);
    pcre2_pattern_info(code_, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info(code_, PCRE2_INFO_NAMETABLE, &table);
    std::vector<std::uint32_t> groups;
    for (std::uint32_t i = 0; i < count; ++i) {
        const PCRE2_SPTR entry = table + i * entrySize;
        if (name == reinterpret_cast<const char*>(entry + 2)) {
            groups.push_back(static_cast<std::uint32_t>(entry[0] << 8 | entry[1]));
        }
    }
    return groups;
}

std::string EscapedLiteral(std::string_view literal) {
    std::string escaped;
    escaped.reserve(literal.size() * 2);
    for (const char c : literal) {
        const auto byte = static_cast<unsigned char>(c);
        // A backslash before any ASCII character that is no letter or digit makes it literal.
        const bool alnum = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= 'A' && byte <= 'Z');
        if (byte < 0x80 && !alnum && byte >= 0x20) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

PatternSearch::PatternSearch(const CompiledPattern& pattern) : pattern_(pattern) {
    data_ = pcre2_match_data_create_from_pattern(pattern.Code(), nullptr);
    context_ = pcre2_match_context_create(nullptr);
    if (!data_ || !context_) {
        pcre2_match_data_free(data_);
        pcre2_match_context_free(context_);
        throw std::bad_alloc();
    }
    pcre2_set_match_limit(context_, kMatchLimit);
    pcre2_set_heap_limit(context_, kHeapLimitKib);
    if (pcre2_jit_stack* stack = ThreadJitStack()) pcre2_jit_stack_assign(context_, nullptr, stack);
}

PatternSearch::~PatternSearch() {
    pcre2_match_context_free(context_);
    pcre2_match_data_free(data_);
}

bool PatternSearch::Find(std::string_view text, std::size_t from, bool anchoredNotEmpty) {
    const std::uint32_t options = anchoredNotEmpty ? PCRE2_ANCHORED | PCRE2_NOTEMPTY_ATSTART : 0;
    const int rc = pcre2_match(pattern_.Code(), reinterpret_cast<PCRE2_SPTR>(text.data()),
                               text.size(), from, options, data_, context_);
    if (rc >= 0) return true;
    switch (rc) {
        case PCRE2_ERROR_NOMATCH:
        case PCRE2_ERROR_PARTIAL:
            return false;
        case PCRE2_ERROR_NOMEMORY:
            throw std::bad_alloc();
        case PCRE2_ERROR_MATCHLIMIT:
        case PCRE2_ERROR_HEAPLIMIT:
        case PCRE2_ERROR_DEPTHLIMIT:
        case PCRE2_ERROR_JIT_STACKLIMIT:
            throw ESearchTooComplex(kPatternTooComplex);
        default:
            throw EInvalidOperation(ErrorText(rc));
    }
}

std::optional<std::pair<std::size_t, std::size_t>> PatternSearch::Group(std::uint32_t n) const {
    if (n >= pcre2_get_ovector_count(data_)) return std::nullopt;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
    if (ovector[2 * n] == PCRE2_UNSET) return std::nullopt;
    return std::pair<std::size_t, std::size_t>(ovector[2 * n], ovector[2 * n + 1]);
}

}  // namespace skorvane
