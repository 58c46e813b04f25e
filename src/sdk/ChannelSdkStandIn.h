// Stand-ins of the maker's Java channel-SDK class "com.kiv.unisk.ChannelSdk" (sensorsTrack,
// hideTransition, getDevJson) and manifest class "com.kiv.unisk.ManifestMetaData"
// (getIntMetaData), installed into the Java registry. The registry's call log shows what reached
// them; getIntMetaData answers the value set for the JSON argument's "key".
#pragma once

#include <cstdint>
#include <string>

namespace sdk {

class ChannelSdkStandIn {
public:
    static constexpr const char* kChannelClass = "com.kiv.unisk.ChannelSdk";
    static constexpr const char* kManifestClass = "com.kiv.unisk.ManifestMetaData";

    // Registers both classes; the manifest answers `sdkType` for "sdkType", 0 for other keys.
    static void Install(std::int32_t sdkType = 0);
};

}  // namespace sdk
