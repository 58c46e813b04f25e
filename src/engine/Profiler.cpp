/*
 * Answers memory queries from figures a test has set, falling back to the process heap or a fixed
 * size. Chosen looks up the override and ReadHeap supplies the fallback. The overrides and the
 * collection count share one mutex, held only for a single read or update.
 */
#include "engine/Profiler.h"

#include <malloc.h>

#include <algorithm>
#include <mutex>

namespace engine {

namespace {

constexpr std::int64_t kTempAllocatorBytes = 4 << 20;

struct ProfilerState {
    std::mutex mutex;
    MemoryFigures figures;
    int gen0Collections = 0;
};

ProfilerState& S() {
    static ProfilerState state;
    return state;
}

// The pointer to member picks the figure, so one locked read serves the getters. It returns a
// copy, which stays valid after the lock is released.
std::optional<std::int64_t> Chosen(std::optional<std::int64_t> MemoryFigures::*field) {
    std::lock_guard lock(S().mutex);
    return S().figures.*field;
}

// The allocator's view of the process: bytes in use and bytes taken from the system.
struct HeapReading {
    std::int64_t inUse = 0;
    std::int64_t reserved = 0;
};

HeapReading ReadHeap() {
    const struct mallinfo2 info = ::mallinfo2();
    HeapReading r;
    // Blocks mapped on their own (hblkhd) lie outside the arena and count as used and as reserved:
    // arena 1000, uordblks 600 and hblkhd 400 give 1000 in use and 1400 reserved.
    r.inUse = static_cast<std::int64_t>(info.uordblks + info.hblkhd);
    r.reserved = std::max(r.inUse, static_cast<std::int64_t>(info.arena + info.hblkhd));
    return r;
}

}  // namespace

std::int64_t Profiler::GetTotalAllocatedMemoryLong() {
    // The argument of value_or is evaluated first, so the heap is read even when a figure was
    // chosen.
    return Chosen(&MemoryFigures::totalAllocated).value_or(ReadHeap().inUse);
}

std::int64_t Profiler::GetTotalReservedMemoryLong() {
    return Chosen(&MemoryFigures::totalReserved).value_or(ReadHeap().reserved);
}

std::int64_t Profiler::GetTotalUnusedReservedMemoryLong() {
    if (auto chosen = Chosen(&MemoryFigures::totalUnusedReserved)) return *chosen;
    // Built from the two public getters, so chosen totals carry over. They are read at separate
    // moments and may be chosen freely: reserved 100 with allocated 150 gives 0, not -50.
    return std::max<std::int64_t>(0, GetTotalReservedMemoryLong() - GetTotalAllocatedMemoryLong());
}

std::int64_t Profiler::GetTempAllocatorSize() {
    return Chosen(&MemoryFigures::tempAllocatorSize).value_or(kTempAllocatorBytes);
}

// The stand-in has no collected heap of its own: the process heap plays it.
std::int64_t Profiler::GetVexoHeapSizeLong() {
    return Chosen(&MemoryFigures::vexoHeapSize).value_or(ReadHeap().reserved);
}

std::int64_t Profiler::GetVexoUsedSizeLong() {
    return Chosen(&MemoryFigures::vexoUsedSize).value_or(ReadHeap().inUse);
}

std::int64_t GC::GetTotalMemory(bool /*forceFullCollection*/) {
    return Chosen(&MemoryFigures::managedBytes).value_or(ReadHeap().inUse);
}

int GC::CollectionCount(int generation) {
    if (generation != 0) return 0;
    std::lock_guard lock(S().mutex);
    return S().gen0Collections;
}

void ProfilerTestControl::Set(const MemoryFigures& figures) {
    std::lock_guard lock(S().mutex);
    S().figures = figures;
}

void ProfilerTestControl::AddCollections(int count) {
    std::lock_guard lock(S().mutex);
    // A negative count is taken as 0, so the counter does not go down here.
    S().gen0Collections += std::max(0, count);
}

void ProfilerTestControl::Reset() {
    std::lock_guard lock(S().mutex);
    S().figures = {};
    S().gen0Collections = 0;
}

}  // namespace engine
