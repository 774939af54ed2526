/*
 * Lists the files below a folder in display order by walking it depth first. Each folder's entries
 * are read, and its files and subfolders are each sorted in the file list's order. The matching
 * files are appended, then each subfolder is entered in turn. One output vector is shared by the
 * whole recursion, so the list comes out complete in one pass.
 */
#include "core/files/tree_listing.h"

#include "core/disk/dir_listing.h"
#include "core/files/name_order.h"
#include "core/files/wildcard.h"
#include "core/paths.h"

namespace skorvane {
namespace {

void ListFolder(const std::string& top, const std::string& relative, int depth,
                const std::string& mask, const TreeRules& rules, std::vector<std::string>& out) {
    const std::string folder = relative.empty() ? top : JoinPath(top, relative, Separator::kAlways);
    FolderEntries entries = ListFolderEntries(folder, rules.hidden);
    SortForFileList(entries.files);
    SortForFileList(entries.folders);
    const auto inside = [&](const std::string& name) {
        return relative.empty() ? name : relative + "/" + name;
    };
    for (const std::string& name : entries.files) {
        const std::string path = inside(name);
        if (!NameMatchesMask(name, mask) || (rules.ignored && rules.ignored(path))) continue;
        out.push_back(path);
    }
    // This is tested after the files are taken, so a folder at the limit still gives its files:
    // with maxDepth 0, only the top's own files come out.
    if (rules.maxDepth >= 0 && depth >= rules.maxDepth) return;
    for (const std::string& name : entries.folders) {
        const std::string path = inside(name);
        if (name == ".git" || (rules.ignored && rules.ignored(path + "/"))) continue;
        ListFolder(top, path, depth + 1, mask, rules, out);
    }
}

}  // namespace

std::vector<std::string> ListTree(const std::string& top, const std::string& mask,
                                  const TreeRules& rules) {
    std::vector<std::string> names;
    ListFolder(top, "", 0, mask, rules, names);
    return names;
}

}  // namespace skorvane
