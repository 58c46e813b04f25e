/*
 * Forwards calls to static Java methods, with arguments packed into one JSON string, and keeps a
 * single script listener for the engine's low-memory event. The Java calls hold no state beyond a
 * class name. The listener lives in one static object that AddListener, RemoveListener and
 * OnLowMemory share.
 */
#include "platform/NativeBridges.h"

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "sdk/JavaRegistry.h"

namespace Framework {

namespace {

// The same door as NativeMgr's call forms, which keep no state of their own: the bridges need no
// scene object to reach Java.
using Java = sdk::JavaRegistry;

}  // namespace

const std::string& UniskMgr::clazz() {
    static const std::string name = kChannelSdkClass;
    return name;
}

void UniskMgr::sensorsTrack(const std::string& eventId, const std::string& properties, bool isFlush) {
    nlohmann::ordered_json json;
    json["eventId"] = eventId;
    json["properties"] = properties;
    json["isFlush"] = isFlush;
    // dump throws when a string is not valid UTF-8, so the event then fails before Java is called.
    Java::CallStatic(clazz(), "sensorsTrack", json.dump());
}

void UniskMgr::hideTransition() { Java::CallStatic(clazz(), "hideTransition", "{}"); }

std::optional<std::string> UniskMgr::getDevJson() { return Java::CallStaticString(clazz(), "getDevJson", "{}"); }

}  // namespace Framework

namespace Kiv {

std::int32_t SDKUtil::getSDKType() {
    nlohmann::ordered_json json;
    json["key"] = "sdkType";
    return sdk::JavaRegistry::CallStaticInt(kManifestClass, "getIntMetaData", json.dump());
}

namespace {

struct Listener {
    lunex::LuaFunctionPtr callback;
    lunex::LuaTablePtr self;
    engine::Application::HandlerId subscription = 0;
};

Listener& L() {
    static Listener listener;
    return listener;
}

}  // namespace

void MemoryWarning::AddListener(lunex::LuaFunctionPtr fun, lunex::LuaTablePtr funSelf) {
    // A listener already held stays in place in this case.
    if (!fun || !fun->IsAlive()) return;
    // The engine handler is added only while no callback is held. Replacing a listener keeps the
    // subscription, so one warning still leads to one call.
    if (!L().callback) L().subscription = engine::Application::AddLowMemoryHandler(&MemoryWarning::OnLowMemory);
    L().callback = std::move(fun);
    L().self = std::move(funSelf);
}

void MemoryWarning::RemoveListener() {
    // Without a callback there is no subscription to remove, so calling this twice does no harm.
    if (L().callback) engine::Application::RemoveLowMemoryHandler(L().subscription);
    L().callback.reset();
    L().self.reset();
    L().subscription = 0;
}

void MemoryWarning::OnLowMemory() {
    // Copies: the listener may replace itself while it runs.
    const lunex::LuaFunctionPtr callback = L().callback;
    const lunex::LuaTablePtr self = L().self;
    if (!callback) return;
    if (self) {
        callback->Invoke(self);
    } else {
        callback->Invoke();
    }
}

}  // namespace Kiv
