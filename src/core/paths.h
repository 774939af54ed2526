#pragma once
// Paths and names as bytes: splitting, joining, and the ASCII case folding that name
// comparisons use.

#include <string>
#include <string_view>

namespace skorvane {

// The folder part and the name part of a path ("." and the path where it has no "/").
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

enum class Separator {
    kAlways,       // one "/" always, also after a folder that ends with one: "/" + "a" = "//a"
    kUnlessThere,  // one "/" unless the folder ends with one: "/" + "a" = "/a"
};
std::string JoinPath(std::string_view folder, std::string_view name, Separator separator);

inline char FoldAsciiCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace skorvane
