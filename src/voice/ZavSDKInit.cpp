/*
 * Starts the voice SDK's Java part once and generates room authentication buffers, which depend on
 * that start. The inited flag is shared by all callers, so whichever asks first does the work and
 * later calls return at once. A Java exception is logged rather than passed on, so GenAuthBuffer
 * goes on to the library even then.
 */
#include "voice/ZavSDKInit.h"

#include "core/CLogger.h"
#include "sdk/JavaPlayer.h"
#include "sdk/VmxJavaStandIn.h"
#include "voice/VmxSdk.h"

namespace QuorrelMobileGaming {

using Framework::CLogger;

void ZavSDKInit::InitSDK() {
    if (inited) return;
    try {
        const std::optional<sdk::JavaObject> activity = sdk::JavaPlayer::CurrentActivity();
        sdk::JavaArgs args;
        if (activity) {
            args.emplace_back(*activity);
        } else {
            // Keeps the argument count at one, with or without an activity.
            args.emplace_back(nullptr);
        }
        const sdk::JavaObject wrapper = sdk::JavaClass(sdk::VmxJavaStandIn::kWrapperClass).NewObject(args);
        const bool ok = sdk::JavaClass::CallBoolMethod(wrapper, "initPlexsdk");
        CLogger::Log(std::string("initPlexsdk Complete.") + (ok ? "True" : "False"));
    } catch (const sdk::JavaException& e) {
        CLogger::LogError(std::string("ZavSDKInit: the voice SDK's Java part did not start: ") + e.what());
    }
    inited = true;
}

std::vector<std::uint8_t> ZavAuthBuffer::GenAuthBuffer(std::int32_t appId, const std::string& roomID,
                                                        const std::string& openId, const std::string& key) {
    ZavSDKInit::InitSDK();
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kBufferLength));
    std::int32_t used = ZavSDK_AuthBuffer_GenAuthBuffer(appId, roomID.c_str(), openId.c_str(), key.c_str(),
                                                        buffer.data(), kBufferLength);
    if (used < 0) {
        CLogger::LogError("ZavAuthBuffer: the library reported the length " + std::to_string(used) +
                          " for the room " + roomID);
        used = 0;
    } else if (used > kBufferLength) {
        used = kBufferLength;
    }
    // A reported 1500 is 1024 by now, 80 is still 80 and -1 is 0, so this only shortens the buffer
    // and adds no padding.
    buffer.resize(static_cast<std::size_t>(used));
    return buffer;
}

}  // namespace QuorrelMobileGaming
