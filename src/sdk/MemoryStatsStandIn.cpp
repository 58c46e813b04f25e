/*
 * Turns the kernel's page counts for this process into megabyte text and registers that as the
 * Java method's answer, computed afresh on each call.
 */
#include "sdk/MemoryStatsStandIn.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "sdk/JavaRegistry.h"

namespace sdk {

namespace {
std::string Megabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024.0));
    return text;
}
}  // namespace

std::string MemoryStatsStandIn::ProcessStats() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return {};
    // Both statm figures count pages, not bytes: 2560 pages of 4096 bytes are 10485760 bytes,
    // shown as "10.0 MB".
    const double pageSize = static_cast<double>(::sysconf(_SC_PAGESIZE));
    return "\tPss:\t" + Megabytes(static_cast<double>(resident) * pageSize) + "\tVirtual:\t" +
           Megabytes(static_cast<double>(pages) * pageSize);
}

void MemoryStatsStandIn::Register() {
    JavaRegistry::Register(kClassName, kGetDebugMemoryStats, [](const std::string&) { return ProcessStats(); });
}

}  // namespace sdk
