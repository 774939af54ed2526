#pragma once
// The file list's logic: its folder, its masks and the names it shows, without a window.
//
// The list's folder is the process's current directory as the system reported it when the
// folder last changed; after every refill the current directory is the list's folder.

#include <functional>

#include <string>
#include <vector>
#include "core/files/busy_cursor.h"

namespace skorvane {

class FileList {
  public:
    static constexpr const char* kDefaultMask = "*.*";
    // The number of names from which on a refill shows the hourglass.
    static constexpr std::size_t kBusyFrom = 101;

    // The folder is the current directory at creation. Nothing is listed until Created().
    explicit FileList(std::string mask = kDefaultMask);

    const std::string& Directory() const { return directory_; }
    const std::string& Mask() const { return mask_; }
    const std::vector<std::string>& Items() const { return items_; }
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);

    // The list has its window now: it is filled, and refilled on every real change.
    void Created();
    // Changes the folder; a folder that cannot be entered leaves the old one, listed again.
    void SetDirectory(const std::string& folder);
    // Changes the masks, "*.txt;*.htm": a refill only when they differ byte for byte.
    void SetMask(const std::string& mask);
    // Points the list at a path: a folder, a file in a folder (selected), or a pattern.
    // Throws EInvalidOperation ("Invalid file name - %s") for a file that is not there.
    void ApplyFilePath(const std::string& path);
    // Lists the folder anew.
    void Update();
    // With subfolders on, the list holds the matching files of the folder and of every
    // folder below it, folder by folder, as paths relative to the folder (hidden ones and
    // links to folders left out); a refill only when it changes.
    void SetSubfolders(bool on);
    bool Subfolders() const { return subfolders_; }

    void SetBusyCursor(BusyCursor* cursor) { cursor_ = cursor; }
    // Called after the names (true) or only the selection (false) changed.
    void SetOnChange(std::function<void(bool namesChanged)> onChange) {
        onChange_ = std::move(onChange);
    }
    // Called with the names found in a folder, before they are put in order (which takes a
    // while for many): work that needs no order can go on beside the ordering.
    void SetOnFound(std::function<void(const std::vector<std::string>&)> onFound) {
        onFound_ = std::move(onFound);
    }
    bool IsCreated() const { return created_; }
    // Whether the last change of folder asked for one that could not be entered (the list
    // then stays where it was).
    bool FolderRefused() const { return folderRefused_; }

  private:
    std::vector<std::string> CollectNames();
    std::string FullPathOf(const std::string& name) const;
    void SelectName(const std::string& name);
    void Changed(bool namesChanged);

    std::string directory_;
    std::string mask_;
    std::vector<std::string> items_;
    int itemIndex_ = -1;
    bool created_ = false;
    bool folderRefused_ = false;
    bool subfolders_ = false;
    BusyCursor* cursor_ = nullptr;
    std::function<void(bool)> onChange_;
    std::function<void(const std::vector<std::string>&)> onFound_;
};

}  // namespace skorvane
