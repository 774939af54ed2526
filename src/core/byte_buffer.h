#pragma once
// A run of bytes that is not zero-filled when made: a whole file is read straight into it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace skorvane {

// Asks for huge pages for a large block about to be filled: a few faults instead of one a
// 4 KB page, which is a good part of the time a large file's load or edit takes.
inline void PreferHugePages(char* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kHuge = 2 << 20;
    if (size < 2 * kHuge) return;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

class ByteBuffer {
  public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::size_t size)
        : data_(size ? new char[size] : nullptr), size_(size) {  // left uninitialised
        PreferHugePages(data_.get(), size);
    }
    static ByteBuffer CopyOf(std::string_view bytes) {
        ByteBuffer buffer(bytes.size());
        if (!bytes.empty()) std::memcpy(buffer.data(), bytes.data(), bytes.size());
        return buffer;
    }

    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_.get(), size_}; }
    operator std::string_view() const { return view(); }

    // Keeps the first `size` bytes (no more than it has).
    void Truncate(std::size_t size) { size_ = size < size_ ? size : size_; }
    // Makes room for `size` bytes, keeping the present ones.
    void Grow(std::size_t size) {
        if (size <= size_) return;
        ByteBuffer bigger(size);
        if (size_) std::memcpy(bigger.data(), data(), size_);
        *this = std::move(bigger);
    }

  private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

}  // namespace skorvane
