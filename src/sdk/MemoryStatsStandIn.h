// The maker's Java memory-statistics class: its static method "getDebugMemoryStats", called with
// an empty string, answers the phone's memory figures as tab-separated "label:\tvalue" pieces that
// the debug overlay appends to its memory line as they come. The stand-in answers the process's
// resident and virtual sizes. Tests replace the method through JavaRegistry::Register under the
// same names to answer another text, null or a throw.
#pragma once

#include <string>

namespace sdk {

class MemoryStatsStandIn {
public:
    static constexpr const char* kClassName = "com.kiv.platform.MemoryStatsUtil";
    static constexpr const char* kGetDebugMemoryStats = "getDebugMemoryStats";

    static void Register();
    // "\tPss:\t12.3 MB\tVirtual:\t456.7 MB" from /proc/self/statm; empty when it cannot be read.
    static std::string ProcessStats();
};

}  // namespace sdk
