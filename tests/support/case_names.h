#pragma once
// Names for the cases of a table, made of the words that describe each row:
// "another program appends ..." becomes AnotherProgramAppends...

#include <cctype>
#include <string>
#include <string_view>

namespace skorvane::testing {

inline std::string CaseName(std::string_view words) {
    std::string name;
    bool upper = true;
    for (const char c : words) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name;
}

}  // namespace skorvane::testing
