#pragma once

#include <compare>
#include <cstdint>

namespace skorvane {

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
    bool operator==(const FileStamp&) const = default;
    auto operator<=>(const FileStamp&) const = default;  // for maps of identities
};

}  // namespace skorvane
