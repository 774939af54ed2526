#include "core/diff/unified_diff.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace skorvane {
namespace {

// The lines of a text, each with its LF.
std::vector<std::string_view> LinesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

enum class Op : std::uint8_t { kSame, kRemoved, kAdded };

// The differences beyond this many make the middle one change: the search below keeps a
// row of positions for every difference, so its memory grows with their square (16 MB at
// this many).
constexpr std::ptrdiff_t kMostDifferences = 2000;

// Myers' greedy search for the shortest edit script of a[0, n) into b[0, m); nothing where
// it needs more than kMostDifferences steps.
bool ShortestScript(const std::vector<std::string_view>& a, std::size_t aFrom, std::size_t n,
                    const std::vector<std::string_view>& b, std::size_t bFrom, std::size_t m,
                    std::vector<Op>& ops) {
    const auto N = static_cast<std::ptrdiff_t>(n), M = static_cast<std::ptrdiff_t>(m);
    const std::ptrdiff_t most = std::min(N + M, kMostDifferences);
    const std::ptrdiff_t offset = most + 1;
    std::vector<std::ptrdiff_t> v(2 * offset + 1, 0);
    // Row d: v as step d found it, for k in [-d - 1, d + 1].
    std::vector<std::vector<std::int32_t>> trace;
    for (std::ptrdiff_t d = 0; d <= most; ++d) {
        trace.emplace_back(v.begin() + offset - d - 1, v.begin() + offset + d + 2);
        for (std::ptrdiff_t k = -d; k <= d; k += 2) {
            std::ptrdiff_t x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                                   ? v[offset + k + 1]
                                   : v[offset + k - 1] + 1;
            std::ptrdiff_t y = x - k;
            while (x < N && y < M && a[aFrom + x] == b[bFrom + y]) ++x, ++y;
            v[offset + k] = x;
            if (x < N || y < M) continue;
            // Found: walk back through the rows kept.
            std::vector<Op> script;
            for (std::ptrdiff_t e = d; e > 0; --e) {
                const std::vector<std::int32_t>& row = trace[static_cast<std::size_t>(e)];
                const auto at = [&](std::ptrdiff_t kAt) -> std::ptrdiff_t {
                    return row[static_cast<std::size_t>(kAt + e + 1)];
                };
                const std::ptrdiff_t kk = x - y;
                const bool down = kk == -e || (kk != e && at(kk - 1) < at(kk + 1));
                const std::ptrdiff_t prevK = down ? kk + 1 : kk - 1;
                const std::ptrdiff_t prevX = at(prevK), prevY = prevX - prevK;
                while (x > prevX + (down ? 0 : 1) && y > prevY + (down ? 1 : 0)) {
                    script.push_back(Op::kSame);
                    --x, --y;
                }
                script.push_back(down ? Op::kAdded : Op::kRemoved);
                x = prevX;
                y = prevY;
            }
            while (x > 0 && y > 0) {
                script.push_back(Op::kSame);
                --x, --y;
            }
            ops.insert(ops.end(), script.rbegin(), script.rend());
            return true;
        }
    }
    return false;
}

std::vector<Op> EditScript(const std::vector<std::string_view>& a,
                           const std::vector<std::string_view>& b) {
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
        ++tail;
    }
    std::vector<Op> ops(head, Op::kSame);
    const std::size_t n = a.size() - head - tail, m = b.size() - head - tail;
    if (!ShortestScript(a, head, n, b, head, m, ops)) {
        ops.insert(ops.end(), n, Op::kRemoved);
        ops.insert(ops.end(), m, Op::kAdded);
    }
    ops.insert(ops.end(), tail, Op::kSame);
    return ops;
}

// "-12,3" as diff -u writes it: the count left out where it is 1, and an empty range named
// by the line before it.
std::string Range(std::size_t first, std::size_t count) {
    if (count == 1) return std::to_string(first + 1);
    return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

// A header's name as patch reads it back: quoted C-style where it holds control bytes, a
// quote or a backslash; followed by a tab where it holds a blank (patch ends a name at the
// first blank unless a tab follows it), as git writes them.
std::string HeaderName(const std::string& prefix, const std::string& name) {
    const std::string path = prefix + name;
    bool quote = false, blank = false;
    for (const char c : path) {
        quote |= static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\' || c == 0x7F;
        blank |= c == ' ';
    }
    if (!quote) return blank ? path + "\t" : path;
    std::string quoted = "\"";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                                  static_cast<char>('0' + ((byte >> 3) & 7)),
                                  static_cast<char>('0' + (byte & 7)), 0};
            quoted += octal;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

void PutLine(std::string& out, char mark, std::string_view line) {
    out += mark;
    out.append(line);
    if (!line.ends_with('\n')) out += "\n\\ No newline at end of file\n";
}

}  // namespace

std::string UnifiedDiff(std::string_view oldText, std::string_view newText, const std::string& name,
                        std::size_t context) {
    if (oldText == newText) return {};
    const std::vector<std::string_view> a = LinesOf(oldText), b = LinesOf(newText);
    const std::vector<Op> ops = EditScript(a, b);
    std::string out = "--- " + HeaderName("a/", name) + "\n+++ " + HeaderName("b/", name) + "\n";
    // Positions in the script, and the lines of a and b before each.
    std::vector<std::size_t> beforeA(ops.size() + 1), beforeB(ops.size() + 1);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        beforeA[i + 1] = beforeA[i] + (ops[i] != Op::kAdded);
        beforeB[i + 1] = beforeB[i] + (ops[i] != Op::kRemoved);
    }
    for (std::size_t i = 0; i < ops.size();) {
        if (ops[i] == Op::kSame) {
            ++i;
            continue;
        }
        // A hunk: from `context` lines before this change to `context` lines after the last
        // change that follows within 2 * context unchanged lines.
        const std::size_t start = i - std::min(i, context);
        std::size_t end = i;
        for (std::size_t same = 0; end < ops.size(); ++end) {
            same = ops[end] == Op::kSame ? same + 1 : 0;
            if (same > 2 * context) break;
        }
        // Back to `context` unchanged lines after the last change.
        std::size_t last = end;
        while (last > i && ops[last - 1] == Op::kSame) --last;
        end = std::min(ops.size(), last + context);
        out += "@@ -" + Range(beforeA[start], beforeA[end] - beforeA[start]) + " +" +
               Range(beforeB[start], beforeB[end] - beforeB[start]) + " @@\n";
        for (std::size_t j = start; j < end; ++j) {
            if (ops[j] == Op::kSame) PutLine(out, ' ', a[beforeA[j]]);
            if (ops[j] == Op::kRemoved) PutLine(out, '-', a[beforeA[j]]);
            if (ops[j] == Op::kAdded) PutLine(out, '+', b[beforeB[j]]);
        }
        i = end;
    }
    return out;
}

}  // namespace skorvane
