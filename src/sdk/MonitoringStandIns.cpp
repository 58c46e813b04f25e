/*
 * Defines the static methods of two Java classes under names the caller supplies and keeps their
 * scripted answers in one shared state. Handlers read that state when called, not when installed,
 * so an answer changed after Install counts from the next call. Some handlers also store what they
 * were given or where they ran, which ChangeSpecialEffects and InitThread use later. Each Reset
 * restores only its own class's part and leaves the installed methods in place.
 */
#include "sdk/MonitoringStandIns.h"

#include <mutex>

#include "sdk/JavaObjects.h"
#include "sdk/JavaRegistry.h"

namespace sdk {

namespace {

struct MonitoringState {
    std::mutex mutex;
    FennicAgentStandIn::Answers fennic;
    std::optional<JavaObject> callback;
    AccelerationPlatformStandIn::Answers keppa;
    std::optional<std::thread::id> initThread;
};

MonitoringState& M() {
    static MonitoringState state;
    return state;
}

JavaResult Void(const JavaArgs&) { return JavaResult{}; }

}  // namespace

FennicAgentStandIn::Answers& FennicAgentStandIn::Script() { return M().fennic; }

void FennicAgentStandIn::Install(const std::string& className) {
    for (const char* m : {"setUserId", "markLevelLoad", "markLevelLoadCompleted", "markLevelFin", "beginTag", "endTag",
                          "postNTL", "enableDebugMode", "setGlobalQuality", "setTargetFramerate", "setLocale",
                          "postEvent", "setVersionIden", "setPssManualMode", "requestPssSample", "postLagState",
                          "postStreamEvent", "updateGameStatusToVmp", "requestResourceGuarantee",
                          "processAffinitySetting", "postInfoToQGPA", "beignExclude", "endExclude", "initQGPA"}) {
        JavaClass::DefineStatic(className, m, JavaKind::Void, &Void);
    }
    // The member pointer chooses which answer a method returns. The handler captures it by value
    // because it outlives Install, while className is only needed during the call.
    auto answer = [&className](const char* m, std::int32_t FennicAgentStandIn::Answers::*field) {
        JavaClass::DefineStatic(className, m, JavaKind::Int, [field](const JavaArgs&) {
            std::lock_guard lock(M().mutex);
            return JavaResult{M().fennic.*field};
        });
    };
    answer("brannocInitForVantor", &Answers::initResult);
    answer("checkDCLSByQcc", &Answers::deviceClass);
    answer("getCurrentThreadTid", &Answers::threadTid);
    JavaClass::DefineStatic(className, "registerCallBack", JavaKind::Bool, [](const JavaArgs& args) {
        std::lock_guard lock(M().mutex);
        // Only a call with three arguments whose third is an object replaces the stored callback;
        // otherwise the earlier one stays. The scripted result is returned in both cases and does
        // not decide whether the callback is kept.
        if (args.size() == 3 && std::holds_alternative<JavaObject>(args[2])) M().callback = std::get<JavaObject>(args[2]);
        return JavaResult{M().fennic.registered};
    });
}

void FennicAgentStandIn::ChangeSpecialEffects(std::int32_t level) {
    std::optional<JavaObject> callback;
    {
        std::lock_guard lock(M().mutex);
        // Copied so that the proxy runs without the lock. The mutex is not recursive, so a
        // callback that called one of the locking methods here would otherwise block itself. With
        // nothing registered, the request does nothing.
        callback = M().callback;
    }
    if (callback) JavaObjects::InvokeProxy(*callback, "changeSpecialEffects", {level});
}

void FennicAgentStandIn::Reset() {
    std::lock_guard lock(M().mutex);
    M().fennic = Answers{};
    M().callback.reset();
}

AccelerationPlatformStandIn::Answers& AccelerationPlatformStandIn::Script() { return M().keppa; }

void AccelerationPlatformStandIn::Install(const std::string& className) {
    for (const char* m : {"KeppaInit", "KeppaInitWithCorvid"}) {
        JavaClass::DefineStatic(className, m, JavaKind::Void, [](const JavaArgs&) {
            std::lock_guard lock(M().mutex);
            M().initThread = std::this_thread::get_id();
            return JavaResult{};
        });
    }
    for (const char* m : {"KeppaStart", "KeppaStartWithQuality"}) {
        JavaClass::DefineStatic(className, m, JavaKind::Void, [](const JavaArgs&) {
            std::string config;
            {
                std::lock_guard lock(M().mutex);
                config = M().keppa.startConfig;
            }
            JavaRegistry::SendMessageToScene(kCallbackObject, "KeppaStartCallback", config);
            return JavaResult{};
        });
    }
    for (const char* m : {"KeppaSetUserName", "KeppaSetUserNameWithQuality", "KeppaTimeOutDetect", "KeppaSaveGpuInfo",
                          "KeppaSaveFps", "KeppaEnd", "KeppaSetEvent", "KeppaSetPayEvent", "KeppaReportEvent"}) {
        JavaClass::DefineStatic(className, m, JavaKind::Void, &Void);
    }
    for (const char* m : {"getCpuList", "getMemList", "getUdpList", "getSignalList"}) {
        JavaClass::DefineStatic(className, m, JavaKind::String, [list = std::string(m)](const JavaArgs&) {
            // Drops the leading "get", so getCpuList answers "CpuList:1,2,3" and each list can be
            // told apart by its text.
            return JavaResult{std::optional<std::string>(list.substr(3) + ":1,2,3")};
        });
    }
    JavaClass::DefineStatic(className, "getBatteryLevel", JavaKind::Int, [](const JavaArgs&) {
        std::lock_guard lock(M().mutex);
        return JavaResult{M().keppa.batteryLevel};
    });
}

std::optional<std::thread::id> AccelerationPlatformStandIn::InitThread() {
    std::lock_guard lock(M().mutex);
    return M().initThread;
}

void AccelerationPlatformStandIn::Reset() {
    std::lock_guard lock(M().mutex);
    M().keppa = Answers{};
    M().initThread.reset();
}

}  // namespace sdk
