#pragma once
// Memory so short that not even the error can be raised.

namespace skorvane::batch {

// From here on, where the C++ runtime gives up because it cannot allocate the exception
// that says memory ran out (its emergency reserve could not be made at start-up under a
// low address space limit), the program ends as any run that ran out of memory does: with
// "Text exceeds memo capacity." and exit code 1. Any other reason to give up is left to
// the handler before.
void AnswerUnraisableOutOfMemory();

}  // namespace skorvane::batch
