/*
 * Keeps the list's folder, mask and selection in step with the process's current directory, and
 * refills the names when one of them really changes. Each setter compares against the stored value
 * before calling Update, which does nothing until Created has run. ApplyFilePath splits a typed
 * path and routes it to SetDirectory, SetMask or a selection. CollectNames either lists the whole
 * tree or matches each mask part in its own folder, dropping duplicates, and then sorts.
 */
#include "core/files/file_list.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "core/disk/dir_listing.h"
#include "core/errors.h"
#include "core/files/name_order.h"
#include "core/files/tree_listing.h"
#include "core/files/wildcard.h"
#include "core/paths.h"

namespace skorvane {
namespace {

// What a path names, split as the list takes it: the folder to show, and a file name or a
// pattern in it (empty for a plain folder).
struct SplitPath {
    std::string folder;
    std::string filePart;
};

SplitPath Split(const std::string& path) {
    if (IsDirectory(path)) return {path, {}};
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {path, {}};
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    const std::string last = path.substr(slash + 1);
    if (!last.empty() && (IsFileNotDirectory(path) || HoldsWildcard(last))) return {parent, last};
    return {path, {}};
}

}  // namespace

FileList::FileList(std::string mask) : directory_(CurrentDirectory()), mask_(std::move(mask)) {}

void FileList::SetItemIndex(int index) {
    // Any index outside the names becomes -1, meaning no selection, and only a real change
    // notifies.
    const int wanted = (index >= 0 && index < static_cast<int>(items_.size())) ? index : -1;
    if (wanted == itemIndex_) return;
    itemIndex_ = wanted;
    Changed(false);
}

void FileList::Created() {
    created_ = true;
    Update();
}

void FileList::SetDirectory(const std::string& folder) {
    folderRefused_ = false;
    if (folder == directory_) return;
    // Re-entering the old folder first makes a relative `folder` resolve against the list's
    // folder. If the new one is refused, the current directory stays the old folder, which is then
    // listed again.
    if (IsDirectory(directory_)) MakeCurrentDirectory(directory_);
    folderRefused_ = !MakeCurrentDirectory(folder);
    const std::string current = CurrentDirectory();
    if (!current.empty()) directory_ = current;
    Update();
}

void FileList::SetMask(const std::string& mask) {
    if (mask == mask_) return;
    mask_ = mask;
    Update();
}

void FileList::ApplyFilePath(const std::string& path) {
    folderRefused_ = false;
    if (path.empty()) return;
    if (itemIndex_ >= 0 && path == FullPathOf(items_[itemIndex_])) return;
    const std::string absolute =
        path.front() == '/' ? path : JoinPath(directory_, path, Separator::kUnlessThere);
    const SplitPath split = Split(absolute);
    SetDirectory(split.folder);
    const std::string& name = split.filePart;
    if (name.empty()) return;
    if (HoldsWildcard(name)) {
        SetMask(name);
        return;
    }
    SelectName(name);
    if (!IsFileNotDirectory(JoinPath(directory_, name, Separator::kUnlessThere))) {
        throw EInvalidOperation(FormatMessage(kInvalidFileName, path));
    }
    // A real file that the mask hides becomes the mask itself, so the list shows just that file
    // and selects it.
    if (itemIndex_ < 0) {
        SetMask(name);
        SelectName(name);
    }
}

void FileList::Update() {
    if (!created_) return;
    MakeCurrentDirectory(directory_);
    // Clearing first leaves the list empty rather than stale if collecting fails, and
    // Changed(true) still runs before the out-of-memory error travels up.
    items_.clear();
    itemIndex_ = -1;
    try {
        items_ = CollectNames();
    } catch (const std::bad_alloc&) {
        Changed(true);
        throw EOutOfResources(kCannotInsertLine);
    }
    Changed(true);
}

void FileList::SetSubfolders(bool on) {
    if (on == subfolders_) return;
    subfolders_ = on;
    Update();
}

std::vector<std::string> FileList::CollectNames() {
    BusyScope busy(cursor_);
    if (subfolders_) {
        busy.Show();
        return ListTree(directory_, mask_, TreeRules{});
    }
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;  // a file that two parts match is listed once
    for (const std::string& part : SplitMask(mask_)) {
        // A part may name a folder before its pattern; the names found there keep that folder,
        // as typed, so that the run takes the files listed and not those of the same name here.
        const std::size_t slash = part.rfind('/');
        const std::string folder =
            slash == std::string::npos ? directory_
            : slash == 0               ? std::string("/")
            : part.front() == '/'
                ? part.substr(0, slash)
                : JoinPath(directory_, part.substr(0, slash), Separator::kUnlessThere);
        const std::string pattern = slash == std::string::npos ? part : part.substr(slash + 1);
        const std::string prefix = slash == std::string::npos ? "" : part.substr(0, slash + 1);
        if (pattern.empty()) continue;
        const auto matches = [&](std::string_view name) { return MatchesWildcard(name, pattern); };
        for (std::string& bare : ListFiles(folder, matches)) {
            std::string name = prefix + bare;
            if (!seen.insert(name).second) continue;
            names.push_back(std::move(name));
            // The hourglass appears only once the count reaches kBusyFrom, so small folders never
            // show it.
            if (names.size() == kBusyFrom) busy.Show();
        }
    }
    if (onFound_) onFound_(names);
    SortForFileList(names);
    return names;
}

std::string FileList::FullPathOf(const std::string& name) const {
    if (name.starts_with('/')) return name;  // found by a mask part of an absolute folder
    return JoinPath(directory_, name, Separator::kUnlessThere);
}

void FileList::SelectName(const std::string& name) {
    const auto it = std::find(items_.begin(), items_.end(), name);
    SetItemIndex(it == items_.end() ? -1 : static_cast<int>(it - items_.begin()));
}

void FileList::Changed(bool namesChanged) {
    if (onChange_) onChange_(namesChanged);
}

}  // namespace skorvane
