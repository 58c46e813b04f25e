/*
 * Forwards performance marks and measurements to a Java agent class and to a native library. Java
 * calls pass through Guard, which fetches the class on first use and turns exceptions into log
 * lines, so callers see no failure except through a default result. The native posts go straight
 * to entry points of the library. Start may succeed once; it initialises the agent and creates the
 * scene node whose component posts each frame. The other calls do not check that Start has run.
 */
#include "platform/FennicApmAgent.h"

#include <exception>
#include <functional>
#include <optional>

#include "cloud/NativeLibrary.h"
#include "engine/Debug.h"
#include "engine/Diagnostics.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "sdk/JavaClass.h"
#include "sdk/JavaObjects.h"

namespace Framework {

namespace {

using Halvane::NativeEntry;

// A function-local static is built on first use, so no Java class is touched while the program's
// globals are being set up. The optional lets ResetForTesting empty it again.
std::optional<sdk::JavaClass>& AgentHandle() {
    static std::optional<sdk::JavaClass> agent;
    return agent;
}

const sdk::JavaClass& Agent() {
    std::optional<sdk::JavaClass>& agent = AgentHandle();
    // If creating the class throws, the optional stays empty and the next call tries again.
    if (!agent) agent.emplace(FennicApmAgent::kAgentClass);
    return *agent;
}

// Runs one Java call; a failure is logged with the call's text and the exception's.
void Guard(const char* failure, const std::function<void(const sdk::JavaClass&)>& call) {
    try {
        // Agent() is evaluated inside the try, so a class that cannot be created is logged like a
        // failed call. The exception ends here, and the caller goes on with whatever result it had
        // set beforehand.
        call(Agent());
    } catch (const std::exception& e) {
        FennicApmAgent::BrannocLogError(std::string(failure) + e.what());
    }
}

// Shared path for the static Java calls without a result. The lambda borrows args by reference,
// which holds because Guard runs it before returning.
void Void(const char* failure, const char* method, sdk::JavaArgs args = {}) {
    Guard(failure, [&](const sdk::JavaClass& c) { c.CallStaticVoid(method, args); });
}

// Start sends this placeholder when the engine reports an empty graphics string, so the agent gets
// a non-empty text in each position.
std::string OrNA(const std::string& s) { return s.empty() ? std::string("NA") : s; }

// The native library's strings are NUL-terminated.
std::string Z(std::string_view s) { return std::string(s); }

}  // namespace

void FennicApmAgent::BrannocLogMsg(std::string_view msg) {
    engine::Debug::Log("[" + std::string(sLogTag) + "]:" + std::string(msg));
}

void FennicApmAgent::BrannocLogError(std::string_view msg) {
    engine::Debug::LogError("[" + std::string(sLogTag) + "]:" + std::string(msg));
}

// --- starting --------------------------------------------------------------------------------

int FennicApmAgent::Start(std::string_view appId, bool withQGPA) {
    // An empty id is refused before initialized_ is touched, so a later call with a real id can
    // still succeed.
    if (appId.empty()) return -1;
    if (initialized_) {
        // Refused without a second frame node: two nodes would post every frame twice.
        BrannocLogError("_initContext function cannot be invoked more than once");
        return -1;
    }
    // The flag is set before the Java call, so an initialisation that fails there is not repeated
    // by a second Start.
    initialized_ = true;
    BrannocLogMsg("current version is: " + std::string(sBrannocVersion));
    const engine::SystemInfo& info = engine::SystemInfo::Current();
    const std::string vendor = OrNA(info.graphicsDeviceVendor);
    const std::string renderer = OrNA(info.graphicsDeviceName);
    const std::string version = OrNA(info.graphicsDeviceVersion);
    Guard("invoke initContext failed : ", [&](const sdk::JavaClass& c) {
        // The agent's own result is only logged. Neither its value nor a Java exception changes
        // what Start returns, and the frame node is created in both cases.
        const int flag = c.CallStaticInt("brannocInitForVantor", {std::string(appId), vendor, renderer, version});
        BrannocLogMsg("end qapm init flag : " + std::to_string(flag));
    });
    if (withQGPA) {
        // The renderer name is posted before initQGPA is called. Each of the two calls has its own
        // guard, so a failure of the first does not skip the second.
        UpdateGameStatusToVmp(static_cast<int>(VmpStatusKey::GpuRender), renderer);
        Void("invoke initQGPA failed : ", "initQGPA");
    }
    engine::SceneObject* node = engine::SceneObject::Create(kFrameNodeName);
    // From here on frames are posted by the component's Update, without further calls from the
    // game.
    node->AddComponent<QApmFrameProcessor>();
    return 0;
}

int FennicApmAgent::InitContext(std::string_view appId) { return Start(appId, false); }
int FennicApmAgent::InitContextWithQGPA(std::string_view appId) { return Start(appId, true); }

// --- Java calls ------------------------------------------------------------------------------

void FennicApmAgent::SetUserId(std::string_view userId) {
    // An empty id is ignored, so this call cannot be used to clear an id set earlier.
    if (userId.empty()) return;
    Void("invoke setUserId failed : ", "setUserId", {std::string(userId)});
}
void FennicApmAgent::MarkLoadlevel(std::string_view sceneName, int quality) {
    // The braces make the argument exactly a 32-bit integer and refuse a narrowing conversion at
    // compile time. The argument types have to fit the Java method's parameters.
    Void("invoke markLevelLoad failed : ", "markLevelLoad", {std::string(sceneName), std::int32_t{quality}});
}
void FennicApmAgent::MarkLoadlevelCompleted() { Void("invoke markLevelLoadCompleted failed : ", "markLevelLoadCompleted"); }
void FennicApmAgent::MarkLevelFin() { Void("invoke markLevelFin failed : ", "markLevelFin"); }
void FennicApmAgent::BeginTag(std::string_view tagName) {
    // An empty name begins no tag, while EndTag is sent whatever came before it. Callers should
    // therefore pair EndTag only with a BeginTag that had a name.
    if (tagName.empty()) return;
    Void("invoke beginTag failed : ", "beginTag", {std::string(tagName)});
}
void FennicApmAgent::EndTag() { Void("invoke endTag failed : ", "endTag"); }
void FennicApmAgent::UpdateNetLatency(int latency) {
    // The second argument is fixed at 0, so callers supply the latency alone.
    Void("invoke postNTL failed : ", "postNTL", {std::int32_t{latency}, std::int32_t{0}});
}
void FennicApmAgent::EnableDebugMode() { Void("invoke enableDebugMode failed : ", "enableDebugMode"); }
void FennicApmAgent::SetQuality(int quality) {
    Void("invoke setGlobalQuality failed : ", "setGlobalQuality", {std::int32_t{quality}});
}
void FennicApmAgent::SetTargetFrameRate(int target) {
    Void("invoke setTargetFramerate failed : ", "setTargetFramerate", {std::int32_t{target}});
}
void FennicApmAgent::SetLocale(std::string_view locale) {
    // The second argument is fixed at 1 for every locale.
    Void("invoke setLocale failed : ", "setLocale", {std::string(locale), std::int32_t{1}});
}
void FennicApmAgent::PostEvent(int key, std::string_view value) {
    Void("invoke PostEvent failed : ", "postEvent", {std::int32_t{key}, std::string(value)});
}
void FennicApmAgent::SetVersionIden(std::string_view version) {
    Void("invoke SetVersionIden failed : ", "setVersionIden", {std::string(version)});
}
void FennicApmAgent::SetPssManualMode() { Void("invoke SetPssManualMode failed : ", "setPssManualMode"); }
void FennicApmAgent::RequestPssSample() { Void("invoke RequestPssSample failed : ", "requestPssSample"); }

int FennicApmAgent::CheckDeviceClass(std::string_view configName) {
    BrannocLogMsg("begin to _checkdclsByQcc");
    const engine::SystemInfo& info = engine::SystemInfo::Current();
    // This is the result when the Java call throws, so a caller cannot tell a failure from an
    // agent that answers 0.
    int result = 0;
    Guard("invoke checkDCLSByQcc failed : ", [&](const sdk::JavaClass& c) {
        // The graphics strings are sent as the engine reports them. Unlike in Start, an empty one
        // stays empty.
        result = c.CallStaticInt("checkDCLSByQcc",
                                 {std::string(configName), info.graphicsDeviceVendor, info.graphicsDeviceName});
    });
    return result;
}

void FennicApmAgent::PostLagStatus(float distance) {
    Void("invoke PostLagStatus failed : ", "postLagState", {distance});
}
void FennicApmAgent::PostStreamEvent(int stepId, int status, int code, std::string_view msg) {
    // The argument order is part of the Java interface: step, status, code, then the text. Three
    // of the four are integers, so a swap would compile without complaint.
    Void("invoke PostStreamEvent failed : ", "postStreamEvent",
         {std::int32_t{stepId}, std::int32_t{status}, std::int32_t{code}, std::string(msg)});
}

void FennicApmAgent::RegisterGCallback(std::shared_ptr<GCallBack> callback) {
    // The handler captures the shared pointer by value, so the callback lives at least as long as
    // the handler does, even if the game drops its own reference.
    Guard("invoke _registerGCallback failed : ", [&](const sdk::JavaClass& c) {
        // The Java side calls the game back through a proxy of its callback interface.
        const sdk::JavaObject proxy = sdk::JavaObjects::NewProxy(
            kAgentClass + "$GCallBack", [callback](const std::string& method, const sdk::JavaArgs& args) {
                // Only this method with exactly one 32-bit integer reaches the game: an argument
                // of 2 becomes changeSpecialEffects(2). Other methods, other argument shapes and a
                // null callback are ignored and answered with an empty result.
                if (callback && method == "changeSpecialEffects" && args.size() == 1 &&
                    std::holds_alternative<std::int32_t>(args[0])) {
                    callback->changeSpecialEffects(std::get<std::int32_t>(args[0]));
                }
                return sdk::JavaResult{};
            });
        // A refusal by the agent shows up only in the log, since the method returns nothing to its
        // caller.
        const bool ok = c.CallStaticBool("registerCallBack", {std::string("NA"), std::string("NA"), proxy});
        BrannocLogMsg(std::string("register vmp callback: ") + (ok ? "True" : "False"));
    });
}

void FennicApmAgent::UpdateGameStatusToVmp(int key, std::string_view value) {
    // Start also uses this path for the renderer name, with a VmpStatusKey value cast to int as
    // the key.
    Void("invoke updateGameStatusToVmp failed : ", "updateGameStatusToVmp", {std::int32_t{key}, std::string(value)});
}
void FennicApmAgent::RequestResourceGuarantee(int conditionId, int loadType, int applyStatus) {
    Void("invoke requestResourceGuarantee failed : ", "requestResourceGuarantee",
         {std::int32_t{conditionId}, std::int32_t{loadType}, std::int32_t{applyStatus}});
}
void FennicApmAgent::SetThreadAffinity(int tid) {
    // Setting and unsetting go to the same Java method; the last argument tells them apart, 1 here
    // and 0 in UnsetThreadAffinity. Both therefore log the same failure text.
    Void("invoke processAffinitySetting failed : ", "processAffinitySetting", {std::int32_t{tid}, std::int32_t{1}});
}
void FennicApmAgent::UnsetThreadAffinity(int tid) {
    Void("invoke processAffinitySetting failed : ", "processAffinitySetting", {std::int32_t{tid}, std::int32_t{0}});
}
void FennicApmAgent::PostGameInfoToQGPA(int key, std::string_view value) {
    // Both overloads call the Java method of the same name, and the type of the key argument
    // distinguishes them. The failure texts differ, IS for an integer key and SS for a string key,
    // so the log shows which one failed.
    Void("invoke postInfoToQGPAIS failed : ", "postInfoToQGPA", {std::int32_t{key}, std::string(value)});
}
void FennicApmAgent::PostGameInfoToQGPA(std::string_view key, std::string_view value) {
    Void("invoke postInfoToQGPASS failed : ", "postInfoToQGPA", {std::string(key), std::string(value)});
}

int FennicApmAgent::GetCurrentThreadTid() {
    // Stays -1 when the Java call throws, so callers should check for it before passing the id to
    // SetThreadAffinity.
    int tid = -1;
    Guard("invoke GetCurrentThreadTid failed : ",
          [&](const sdk::JavaClass& c) { tid = c.CallStaticInt("getCurrentThreadTid"); });
    return tid;
}

// The second string is the name used to find the Java method, so its spelling is part of the
// interface and may not be changed on this side alone.
void FennicApmAgent::BeginExclude() { Void("invoke beignExclude failed : ", "beignExclude"); }
void FennicApmAgent::EndExclude() { Void("invoke endExclude failed : ", "endExclude"); }

// --- native posts ----------------------------------------------------------------------------

void FennicApmAgent::PostFrame() {
    // The entry is a static local, built on the first post and reused for every later frame. The
    // signature in the template argument is what the call is made with, so it must agree with the
    // library's function.
    static const NativeEntry<void(std::int32_t)> post{kNativeLibrary, "qapmNativePostFrame"};
    // Unscaled time keeps slow motion or a paused game from distorting the figure. The product is
    // cut to a whole number, so a frame of 0.25 s posts 25.
    post(static_cast<std::int32_t>(engine::Time::unscaledDeltaTime() * 100.0f));
}

void FennicApmAgent::PostTrackState(float x, float y, float z, float pitch, float yaw, float roll) {
    static const NativeEntry<void(float, float, float, float, float, float)> post{kNativeLibrary,
                                                                                  "qapmNativePostCoordinate"};
    // Position comes first, then the angles in the order pitch, yaw, roll. All six are floats, so
    // the compiler cannot notice a mix-up.
    post(x, y, z, pitch, yaw, roll);
}

void FennicApmAgent::PostValueF(std::string_view catgory, std::string_view key, float a) {
    static const NativeEntry<void(const char*, const char*, float)> post{kNativeLibrary, "qapmNativePostV1F"};
    // A string_view need not end in NUL, so each text is copied first. The temporary copies live
    // until the end of this statement, which means the pointers are valid only during the call.
    // The other posts that take text follow the same pattern.
    post(Z(catgory).c_str(), Z(key).c_str(), a);
}
void FennicApmAgent::PostValueF(std::string_view catgory, std::string_view key, float a, float b) {
    // The number of values selects the overload, and each overload has its own library function:
    // V1F, V2F and V3F for floats, V1I to V3I for integers.
    static const NativeEntry<void(const char*, const char*, float, float)> post{kNativeLibrary, "qapmNativePostV2F"};
    post(Z(catgory).c_str(), Z(key).c_str(), a, b);
}
void FennicApmAgent::PostValueF(std::string_view catgory, std::string_view key, float a, float b, float c) {
    static const NativeEntry<void(const char*, const char*, float, float, float)> post{kNativeLibrary,
                                                                                       "qapmNativePostV3F"};
    post(Z(catgory).c_str(), Z(key).c_str(), a, b, c);
}
void FennicApmAgent::PostValueI(std::string_view catgory, std::string_view key, int a) {
    static const NativeEntry<void(const char*, const char*, std::int32_t)> post{kNativeLibrary, "qapmNativePostV1I"};
    post(Z(catgory).c_str(), Z(key).c_str(), a);
}
void FennicApmAgent::PostValueI(std::string_view catgory, std::string_view key, int a, int b) {
    static const NativeEntry<void(const char*, const char*, std::int32_t, std::int32_t)> post{kNativeLibrary,
                                                                                             "qapmNativePostV2I"};
    post(Z(catgory).c_str(), Z(key).c_str(), a, b);
}
void FennicApmAgent::PostValueI(std::string_view catgory, std::string_view key, int a, int b, int c) {
    static const NativeEntry<void(const char*, const char*, std::int32_t, std::int32_t, std::int32_t)> post{
        kNativeLibrary, "qapmNativePostV3I"};
    post(Z(catgory).c_str(), Z(key).c_str(), a, b, c);
}
void FennicApmAgent::PostValueS(std::string_view catgory, std::string_view key, std::string_view value) {
    static const NativeEntry<void(const char*, const char*, const char*)> post{kNativeLibrary, "qapmNativePostV1S"};
    // The value is text here, so three temporary copies are made for one post.
    post(Z(catgory).c_str(), Z(key).c_str(), Z(value).c_str());
}
void FennicApmAgent::BeginTupleWrap(std::string_view tupleName) {
    static const NativeEntry<void(const char*)> post{kNativeLibrary, "qapmNativeBeginTupleWrap"};
    // Opens a group that EndTupleWrap closes. The closing call carries no name, so the two have to
    // be kept in balance by the caller.
    post(Z(tupleName).c_str());
}
void FennicApmAgent::EndTupleWrap() {
    static const NativeEntry<void()> post{kNativeLibrary, "qapmNativeEndTupleWrap"};
    post();
}

// Makes Start usable again and drops the cached Java class, so the next call creates it anew. A
// frame node that Start has already made is left in the scene.
void FennicApmAgent::ResetForTesting() {
    initialized_ = false;
    AgentHandle().reset();
}

// --- the frame node --------------------------------------------------------------------------

void QApmFrameProcessor::Start() { engine::SceneObject::DontDestroyOnLoad(&sceneObject()); }

// The engine's per-frame update is the only trigger here, so one node posts one value per frame.
void QApmFrameProcessor::Update() { FennicApmAgent::PostFrame(); }

}  // namespace Framework
