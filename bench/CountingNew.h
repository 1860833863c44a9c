#pragma once
// Replaces the global operator new of one benchmark program with one that
// counts, so a benchmark can report heap allocations per call. Include it in
// exactly one file of the program.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace BenchHeap {
inline std::atomic<std::size_t> allocations{0};
}  // namespace BenchHeap

// The counting replacements pair malloc with free; GCC cannot see that the
// pointer reaching delete came from this new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    BenchHeap::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
