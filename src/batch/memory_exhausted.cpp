#include "batch/memory_exhausted.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>

#include "core/disk/write_all.h"
#include "core/errors.h"

namespace skorvane::batch {
namespace {

std::terminate_handler previous = nullptr;

// Whether a small block can be had now; the runtime's failed allocation was smaller still.
bool MemoryIsExhausted() {
    void* probe = std::malloc(4096);
    std::free(probe);
    return probe == nullptr;
}

[[noreturn]] void OnTerminate() {
    if (!std::current_exception() && MemoryIsExhausted()) {
        // As the error box shows it, written without allocating: the message and its ".".
        skorvane::WriteAll(2, kTooLarge, std::strlen(kTooLarge));
        skorvane::WriteAll(2, ".\n", 2);
        ::_exit(1);
    }
    if (previous) previous();
    std::abort();
}

}  // namespace

void AnswerUnraisableOutOfMemory() {
    previous = std::set_terminate(OnTerminate);
}

}  // namespace skorvane::batch
