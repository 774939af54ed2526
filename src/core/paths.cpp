/*
 * Splits a path at its last slash into folder and name, and joins a folder and a name with a slash
 * between.
 */
#include "core/paths.h"

namespace skorvane {

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // For "/a" the only slash comes first, so the folder is the root rather than an empty string.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(std::string_view folder, std::string_view name, Separator separator) {
    std::string path(folder);
    if (separator == Separator::kAlways || !path.ends_with('/')) path += '/';
    path.append(name);
    return path;
}

}  // namespace skorvane
