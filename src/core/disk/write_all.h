#pragma once
// Writing all of a buffer: a write may take less than it was given (a signal, a pipe, the
// file size limit reached) or be interrupted before it takes anything; both go on until all
// is written or a write fails.

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <vector>

namespace skorvane {

// Writes `size` bytes from `data` at the descriptor's offset. 0 when all is written, else
// the errno of the write that failed (EIO for one that wrote nothing and reported nothing).
int WriteAll(int fd, const void* data, std::size_t size) noexcept;

// Writes the buffers of `parts` in order at `at` onward, advancing `at` past what was written
// (and using up `parts`). 0 or the errno, as WriteAll.
int WriteAllAt(int fd, std::vector<iovec>& parts, off_t& at) noexcept;

}  // namespace skorvane
