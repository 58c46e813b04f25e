// The phone's Java storage class: its static method "getAvailableInternalSize", called with "{}",
// answers the free bytes of the internal storage, or -1 when that cannot be told. The stand-in
// answers the free bytes of the folder it is given (statvfs). Tests replace the method through
// JavaRegistry::Register under the same names to answer a value, -1 or a throw.
#pragma once

#include <cstdint>
#include <string>

namespace sdk {

class StorageStandIn {
public:
    static constexpr const char* kClassName = "com.kiv.platform.StorageUtil";
    static constexpr const char* kAvailableInternalSize = "getAvailableInternalSize";

    // Registers the class in the Java registry, measuring `dataFolder`.
    static void Register(std::string dataFolder);
    // The free bytes of the file system that holds `folder`; -1 when it cannot be told.
    static std::int64_t FreeBytes(const std::string& folder);
};

}  // namespace sdk
