// The values that the publisher's update service hands to the game: its enumerations and the
// record of a new version.
#pragma once

#include <cstdint>
#include <string>

namespace Halvane::Brivex {

enum class UpdateType : std::int32_t { UpdateType_Source = 1, UpdateType_Program = 2 };
enum class MessageBoxType : std::int32_t { MessageBoxType_Normal = 1, MessageBoxType_Retry = 2 };
enum class UpdateInitType : std::int32_t {
    UpdateInitType_OnlyProgram = 1,
    UpdateInitType_OnlySource = 2,
    UpdateInitType_Normal = 3,
};
enum class StringInitType : std::int32_t { Chinese = 1, English = 2 };

// A new version as the service reports it; copied wherever it goes. All zero when new.
struct NewVersionInfo {
    std::string versionStr;
    std::uint32_t needDownloadSize = 0;
    bool isForce = false;
    UpdateType updateType = static_cast<UpdateType>(0);
    std::string userDefineStr;
    bool isCurrentNewest = false;
};

struct UpdateInitInfo {
    UpdateInitType updateInitType = UpdateInitType::UpdateInitType_Normal;
    std::string gameUpdateUrl;
    std::uint32_t updateChannelId = 0;
    std::string userId;
    std::string worldId;
    bool grayUpdate = false;
};

}  // namespace Halvane::Brivex
