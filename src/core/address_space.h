#pragma once
// Whether the process runs without a limit of address space. Under one, a thread beside the
// work takes from it what the work may need (a stack, a heap of its own): such help is left out.

namespace skorvane {

bool AddressSpaceUnlimited();

}  // namespace skorvane
