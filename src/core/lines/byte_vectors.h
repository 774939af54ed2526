#pragma once
// Bytes looked at many at a time with the compiler's vector types (GCC and Clang), 16 a step
// on any processor and 32 where it has AVX2. A scan is written once as a template on the
// vector type, inlined into one function of each width; the wider one is compiled for AVX2
// and called only where the processor has it.

#include <cstring>

#if defined(__GNUC__)
#define SKORVANE_BYTE_VECTORS 1
#if defined(__x86_64__) || defined(__i386__)
#define SKORVANE_AVX2_VECTORS 1
#endif
#endif

#if SKORVANE_BYTE_VECTORS
namespace skorvane::vectors {

typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef unsigned char Bytes32 __attribute__((vector_size(32)));

// Given by reference: a wide vector returned by value would change the calling convention
// between the two widths' code.
template <typename V>
[[gnu::always_inline]] inline void Load(V& into, const unsigned char* at) {
    std::memcpy(&into, at, sizeof into);
}

#if SKORVANE_AVX2_VECTORS
inline bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace skorvane::vectors
#endif
