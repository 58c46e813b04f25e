// The one-time start of the voice SDK's Java part, and the generator of room authentication
// buffers (which needs that start first).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Type.h"

namespace QuorrelMobileGaming {

class ZavSDKInit : public engine::Typed {
    KIV_TYPE(ZavSDKInit, engine::Typed, "QuorrelMobileGaming.ZavSDKInit")

    // Set by the first InitSDK, whatever the Java side answered: the start is not retried.
    static inline bool inited = false;

    // Once per process: constructs the SDK's Java wrapper with the player's current activity and
    // calls its initPlexsdk(); logs "initPlexsdk Complete." and the answer. A missing activity or
    // class is a Java exception, logged as an error.
    static void InitSDK();
};

class ZavAuthBuffer : public engine::Typed {
    KIV_TYPE(ZavAuthBuffer, engine::Typed, "QuorrelMobileGaming.ZavAuthBuffer")

    static constexpr const char* MyLibName = "vmxsdk";
    static constexpr std::int32_t kBufferLength = 1024;

    // The room's authentication buffer as the library generates it, after InitSDK: exactly the
    // bytes it reports (a length above the buffer's is clamped to it; a negative one gives no
    // bytes and an error line). The key is never logged.
    static std::vector<std::uint8_t> GenAuthBuffer(std::int32_t appId, const std::string& roomID,
                                                   const std::string& openId, const std::string& key);
};

}  // namespace QuorrelMobileGaming
