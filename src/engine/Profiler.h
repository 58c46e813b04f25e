// The engine's memory figures: what its profiler tells of the native allocator and of the
// collected (script-runtime) heap, and the collector's counters. Headless, the figures come from
// the process's own allocator (mallinfo2) where it can tell them and from fixed sizes where it
// cannot; tests replace any figure and count collections through ProfilerTestControl. Any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace engine {

class Profiler {
public:
    // Bytes the engine has allocated and still uses.
    static std::int64_t GetTotalAllocatedMemoryLong();
    // Bytes the engine has reserved from the system, used or not.
    static std::int64_t GetTotalReservedMemoryLong();
    // Reserved bytes not in use.
    static std::int64_t GetTotalUnusedReservedMemoryLong();
    // Size of the per-frame temporary allocator.
    static std::int64_t GetTempAllocatorSize();
    // Size of the collected heap, and the bytes in use in it.
    static std::int64_t GetVexoHeapSizeLong();
    static std::int64_t GetVexoUsedSizeLong();
};

// The collector of the collected heap.
class GC {
public:
    // Bytes currently thought allocated in the collected heap. The stand-in never collects, so
    // the flag changes nothing.
    static std::int64_t GetTotalMemory(bool forceFullCollection);
    // Collections of `generation` (0 to 2) so far; other generations answer 0.
    static int CollectionCount(int generation);
};

// The figures a test chose; an unset field keeps the process's own figure.
struct MemoryFigures {
    std::optional<std::int64_t> totalAllocated = std::nullopt;
    std::optional<std::int64_t> totalReserved = std::nullopt;
    std::optional<std::int64_t> totalUnusedReserved = std::nullopt;
    std::optional<std::int64_t> tempAllocatorSize = std::nullopt;
    std::optional<std::int64_t> vexoHeapSize = std::nullopt;
    std::optional<std::int64_t> vexoUsedSize = std::nullopt;
    std::optional<std::int64_t> managedBytes = std::nullopt;
};

class ProfilerTestControl {
public:
    ProfilerTestControl() = delete;
    // Replaces the chosen figures (the unset ones go back to the process's).
    static void Set(const MemoryFigures& figures);
    // Counts `count` collections of generation 0 (and of nothing older).
    static void AddCollections(int count = 1);
    // Back to the process's figures and no collections.
    static void Reset();
};

}  // namespace engine
