#include "core/files/name_order.h"

#include "core/paths.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <numeric>

namespace skorvane {
namespace {

// The name as wide characters, lower-cased. Bytes that are no valid character in the
// locale's encoding are kept apart from every real character (as lone surrogates).
std::wstring FoldedWide(const std::string& name) {
    std::wstring wide;
    std::mbstate_t state{};
    const char* p = name.data();
    const char* const end = p + name.size();
    while (p < end) {
        wchar_t wc = 0;
        const std::size_t used = std::mbrtowc(&wc, p, static_cast<std::size_t>(end - p), &state);
        if (used == 0 || used > static_cast<std::size_t>(end - p)) {
            wide += static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(*p));
            state = {};
            ++p;
        } else {
            wide += static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(wc)));
            p += used;
        }
    }
    return wide;
}

std::wstring CollationKey(const std::string& name) {
    const std::wstring folded = FoldedWide(name);
    std::wstring key(std::wcsxfrm(nullptr, folded.c_str(), 0) + 1, L'\0');
    key.resize(std::wcsxfrm(key.data(), folded.c_str(), key.size()));
    return key;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void SortForFileList(std::vector<std::string>& names) {
    std::vector<std::wstring> keys;
    keys.reserve(names.size());
    for (const auto& name : names) keys.push_back(CollationKey(name));
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b]) return keys[a] < keys[b];
        return names[a] < names[b];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (std::size_t i : order) sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

bool NaturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            std::string_view na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            while (na.size() > 1 && na[0] == '0') na.remove_prefix(1);
            while (nb.size() > 1 && nb[0] == '0') nb.remove_prefix(1);
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            i = ei;
            j = ej;
        } else {
            const char ca = FoldAsciiCase(a[i]), cb = FoldAsciiCase(b[j]);
            if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
            ++i;
            ++j;
        }
    }
    if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
    return a < b;
}

}  // namespace skorvane
