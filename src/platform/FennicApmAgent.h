// The bridge to the publisher's performance-monitoring SDK: a Java agent class, called by static
// method name, and the native library "libfennicbrannoc" for the high-rate posts. It starts the
// SDK for an app id, marks level loads and tagged stretches of play, posts every frame's time,
// positions and named values, and forwards game state, device-class queries and resource and
// thread hints. Java failures are caught per call and logged; native calls are not guarded.
// Not visible to scripts. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Type.h"

namespace Framework {

// The SDK's Java callback interface: it asks the game for another special-effects level.
class GCallBack {
public:
    virtual ~GCallBack() = default;
    virtual void changeSpecialEffects(int level) = 0;
};

class FennicApmAgent {
public:
    enum class StreamStep : int {
        Launch = 1, CheckUpdate = 2, Updating = 3, Platform = 4, MirelleAuth = 5, FetchZone = 6, GameStart = 7,
        EnterLobby = 8
    };
    enum class StreamStatus : int { Success = 0, Failed = 1 };
    enum class VmpStatusKey : int {
        PicQuality = 2, Resolution = 3, HighFrameMode = 4, MatchState = 5, DynamicSetting = 6, UserCount = 7,
        GpuRender = 10
    };
    enum class E_CONDITION_MODE : int {
        DEF_CONDITION = 0, GAME_LAUNCHING = 1, UPDATE = 2, GAME_LOADING_AFTER_LOGIN = 3, GAME_IN_LOBBY = 4,
        GAME_SCENE_LOADING = 5, GAME_WAITING_MATCHER = 6, BATTLE = 7, GAME_BYSTANDER = 8, OTHER = 9
    };
    enum class E_LOAD_MODE : int { LOW_LOAD = 1, MEDIUM_LOAD = 2, HIGH_LOAD = 3 };
    enum class E_APPLY_STATUS : int { REVERT = -1, NO_APPLY = 0, APPLY = 1 };

    static constexpr const char* sBrannocVersion = "3.9.6";
    static constexpr const char* sLogTag = "xclient";
    static constexpr int TBD_QUALITY = 0;
    static constexpr int LOW_QUALITY = 2;
    static constexpr int MEDIUM_QUALITY = 4;
    static constexpr int HIGH_QUALITY = 8;
    static constexpr int SUPER_HIGH_QUALITY = 16;
    static constexpr const char* kNativeLibrary = "fennicbrannoc";
    static constexpr const char* kFrameNodeName = "QApmSceneNode";
    // Where the SDK's agent lives on the Java side: a setting of the build.
    static inline std::string kAgentClass = "com.kiv.fennic.ApmAgent";

    // 0 once started (whatever the SDK answers), −1 for an empty app id or a second start; the
    // first start adds the frame node that posts every frame's time.
    static int InitContext(std::string_view appId);
    // The same, telling the SDK the GPU and starting its GPU analysis before the node is added.
    static int InitContextWithQGPA(std::string_view appId);

    static void SetUserId(std::string_view userId);
    static void MarkLoadlevel(std::string_view sceneName, int quality);
    static void MarkLoadlevelCompleted();
    static void MarkLevelFin();
    static void BeginTag(std::string_view tagName);
    static void EndTag();
    static void UpdateNetLatency(int latency);
    static void EnableDebugMode();
    static void SetQuality(int quality);
    static void setQuality(int quality) { SetQuality(quality); }
    static void SetTargetFrameRate(int target);
    static void SetLocale(std::string_view locale);
    static void PostEvent(int key, std::string_view value);
    static void SetVersionIden(std::string_view version);
    static void SetPssManualMode();
    static void RequestPssSample();
    static int CheckDeviceClass(std::string_view configName);
    static int CheckDeviceClassStatic() { return 0; }
    static void PostLagStatus(float distance);
    static void PostStreamEvent(int stepId, int status, int code, std::string_view msg);
    static void RegisterGCallback(std::shared_ptr<GCallBack> callback);
    static void UpdateGameStatusToVmp(int key, std::string_view value);
    static void RequestResourceGuarantee(int conditionId, int loadType, int applyStatus);
    static void SetThreadAffinity(int tid);
    static void UnsetThreadAffinity(int tid);
    static void PostGameInfoToQGPA(int key, std::string_view value);
    static void PostGameInfoToQGPA(std::string_view key, std::string_view value);
    static int GetCurrentThreadTid();
    static void BeginExclude();
    static void EndExclude();

    // Native posts.
    static void PostFrame();
    static void PostTrackState(float x, float y, float z, float pitch, float yaw, float roll);
    static void PostValueF(std::string_view catgory, std::string_view key, float a);
    static void PostValueF(std::string_view catgory, std::string_view key, float a, float b);
    static void PostValueF(std::string_view catgory, std::string_view key, float a, float b, float c);
    static void PostValueI(std::string_view catgory, std::string_view key, int a);
    static void PostValueI(std::string_view catgory, std::string_view key, int a, int b);
    static void PostValueI(std::string_view catgory, std::string_view key, int a, int b, int c);
    static void PostValueS(std::string_view catgory, std::string_view key, std::string_view value);
    static void BeginTupleWrap(std::string_view tupleName);
    static void EndTupleWrap();

    // Kept for callers of the SDK's full interface; they do nothing.
    static void DisableOpts(int /*opts*/) {}
    static void PutKVI(std::string_view /*key*/, int /*value*/) {}
    static void PutKVS(std::string_view /*key*/, std::string_view /*value*/) {}
    static void PutKVD(std::string_view /*key*/, double /*value*/) {}

    // "[xclient]:" + msg, at information and at error level.
    static void BrannocLogMsg(std::string_view msg);
    static void BrannocLogError(std::string_view msg);

    static bool IsInitialized() { return initialized_; }
    static void ResetForTesting();

private:
    static int Start(std::string_view appId, bool withQGPA);
    static inline bool initialized_ = false;
};

// Posts the frame time to the SDK every frame; its object survives scene loads.
class QApmFrameProcessor : public engine::Component {
    KIV_TYPE(QApmFrameProcessor, engine::Component, "Framework.QApmFrameProcessor")

    void Start() override;
    void Update() override;
};

}  // namespace Framework
