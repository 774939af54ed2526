#pragma once

#include <compare>
#include <cstdint>

namespace skorvane {

// Which file it is, whatever its names: its device and inode.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// What identifies a file's present content cheaply: the same stamp means nobody wrote it,
// renamed another file in its place or changed its mode since.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    FileIdentity Identity() const { return {device, inode}; }
    bool operator==(const FileStamp&) const = default;
    auto operator<=>(const FileStamp&) const = default;  // for maps of identities
};

}  // namespace skorvane
