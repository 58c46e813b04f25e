// Counts every C++ heap allocation of the process, for the allocations-per-call figures of the
// benchmarks that link it. Kept in a
// translation unit of its own so that no caller inlines the replaced operators.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace benchalloc {
std::atomic<std::uint64_t> gAllocations{0};
std::uint64_t AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }
}  // namespace benchalloc

void* operator new(std::size_t size) {
    benchalloc::gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
