/*
 * Measures free disk space with statvfs and serves it through the Java registry, measuring anew at
 * each call.
 */
#include "sdk/StorageStandIn.h"

#include <sys/statvfs.h>

#include "sdk/JavaRegistry.h"

namespace sdk {

std::int64_t StorageStandIn::FreeBytes(const std::string& folder) {
    struct statvfs info {};
    if (folder.empty() || ::statvfs(folder.c_str(), &info) != 0) return -1;
    // Counts blocks available to unprivileged users: 1000 blocks of 4096 bytes give 4096000.
    return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

void StorageStandIn::Register(std::string dataFolder) {
    JavaRegistry::Register(kClassName, kAvailableInternalSize,
                           [folder = std::move(dataFolder)](const std::string&) -> std::int64_t { return FreeBytes(folder); });
}

}  // namespace sdk
