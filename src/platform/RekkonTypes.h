// The game-recording SDK's value types: its enumerations and the time stamp of a highlight
// moment (module RekkonAPI for scripts). Header only, so that the delegate catalogue can name
// them in callback signatures.
#pragma once

#include <cstdint>
#include <string>

#include "lunex/Stack.h"
#include "lunex/ValueTypes.h"

namespace RekkonAPI {

// Bit flags of what the SDK supports on this phone.
enum class SDKFeature : int { Moment = 1, Manual = 2, InGameAudio = 4, Maintaining = 8, Report = 16 };
enum class RecordingStartStatus : int { Fail = 0, Starting = 1, Recording = 2, Success = 3 };
enum class SDKConfig : int { None = 0, EnableTLXMiniAppShare = 1 };
enum class LoginPlatform : int { None = 0, Tellu = 1, IVO = 2 };
enum class VideoQuality : int { High = 0, Low = 1 };
enum class VideoShareType : int { IVO = 1, VESPRA = 2, TLXFRIEND = 3, TLXCIRCLE = 4, TLXG = 5, IVOGC = 6, COPY_LINK = 7 };
enum class TimeStampPriority : int { None = 0, Level_1 = 1, Level_2 = 2, Level_3 = 3, Level_4 = 4, Level_5 = 5 };

// One stretch of play to cut a clip from; times in milliseconds on the SDK's clock.
struct TimeStamp {
    std::string title;
    TimeStampPriority priority = TimeStampPriority::None;
    std::int64_t startTime = 0;
    std::int64_t endTime = 0;
};

}  // namespace RekkonAPI

LUNEX_ENUM(RekkonAPI::SDKFeature, "RekkonAPI.SDKFeature");
LUNEX_ENUM(RekkonAPI::RecordingStartStatus, "RekkonAPI.RecordingStartStatus");
LUNEX_ENUM(RekkonAPI::SDKConfig, "RekkonAPI.SDKConfig");
LUNEX_ENUM(RekkonAPI::LoginPlatform, "RekkonAPI.LoginPlatform");
LUNEX_ENUM(RekkonAPI::VideoQuality, "RekkonAPI.VideoQuality");
LUNEX_ENUM(RekkonAPI::VideoShareType, "RekkonAPI.VideoShareType");
LUNEX_ENUM(RekkonAPI::TimeStampPriority, "RekkonAPI.TimeStampPriority");
LUNEX_RECORD(RekkonAPI::TimeStamp, "RekkonAPI.TimeStamp");
