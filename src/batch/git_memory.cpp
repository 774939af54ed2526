/*
 * Routes libgit2's allocations through wrappers that note any failure and, at the first one, free
 * a held reserve block and try once more. WatchGitMemory makes the reserve and installs the
 * allocator before libgit2 starts. After a libgit2 call, ThrowIfGitRanOutOfMemory turns a noted
 * failure into the program's out-of-memory error. The flag and the reserve are shared by every
 * wrapper.
 */
#include "batch/git_memory.h"

#include <git2.h>
#include <git2/sys/alloc.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "batch/git_library.h"
#include "core/errors.h"

namespace skorvane::batch {
namespace {

// 256 << 10 is 262144 bytes.
constexpr std::size_t kReserve = 256 << 10;
void* reserve = nullptr;
bool ranOut = false;

template <typename Allocate>
void* WithReserve(Allocate allocate) {
    if (void* block = allocate()) return block;
    // The flag is set even where the retry then succeeds, so the run still reports that memory ran
    // out. The reserve is given up once and made again only by the next WatchGitMemory.
    ranOut = true;
    if (!reserve) return nullptr;
    std::free(reserve);
    reserve = nullptr;
    return allocate();
}

bool Overflows(std::size_t count, std::size_t size) {
    // Example: with a 64-bit size_t, count 2^61 and size 8 is refused, since 2^61 exceeds max / 8,
    // while their product would wrap to 0. A size of 0 never counts as overflowing.
    return size != 0 && count > std::numeric_limits<std::size_t>::max() / size;
}

void* Malloc(std::size_t n, const char*, int) {
    return WithReserve([&] { return std::malloc(n); });
}

void* Calloc(std::size_t count, std::size_t size, const char*, int) {
    return WithReserve([&] { return std::calloc(count, size); });
}

char* Copy(const char* from, std::size_t n) {
    auto* to = static_cast<char*>(Malloc(n + 1, nullptr, 0));
    if (!to) return nullptr;
    std::memcpy(to, from, n);
    to[n] = '\0';
    return to;
}

char* Strdup(const char* s, const char*, int) {
    return Copy(s, std::strlen(s));
}

char* Strndup(const char* s, std::size_t n, const char*, int) {
    return Copy(s, ::strnlen(s, n));
}

char* Substrdup(const char* s, std::size_t n, const char*, int) {
    return Copy(s, n);
}

void* Realloc(void* block, std::size_t size, const char*, int) {
    return WithReserve([&] { return std::realloc(block, size); });
}

void* ReallocArray(void* block, std::size_t count, std::size_t size, const char*, int) {
    if (Overflows(count, size)) return nullptr;
    return Realloc(block, count * size, nullptr, 0);
}

void* MallocArray(std::size_t count, std::size_t size, const char*, int) {
    if (Overflows(count, size)) return nullptr;
    return Malloc(count * size, nullptr, 0);
}

void Free(void* block) {
    std::free(block);
}

git_allocator watched = {Malloc,  Calloc,       Strdup,      Strndup, Substrdup,
                         Realloc, ReallocArray, MallocArray, Free};

}  // namespace

void WatchGitMemory() {
    // Each watch starts with the flag clear, so a failure from an earlier watch is not reported
    // again.
    ranOut = false;
    if (!reserve) reserve = std::malloc(kReserve);
    if (!reserve) throw EInvalidOperation(kTooLarge);
    Git().opts(GIT_OPT_SET_ALLOCATOR, &watched);
}

void ThrowIfGitRanOutOfMemory() {
    if (ranOut) throw EInvalidOperation(kTooLarge);
}

}  // namespace skorvane::batch
