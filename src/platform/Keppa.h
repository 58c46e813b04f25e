// The bridge to the publisher's network-acceleration SDK (a Java platform class): the static
// facade Keppa, the component that receives the SDK's messages, and the frame-rate recorder that
// the SDK starts by message and whose summary goes back to it when a play period ends. Not
// visible to scripts. Main thread, except the start task, which runs on the phone's UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/Type.h"
#include "lunex/Delegate.h"
#include "sdk/JavaClass.h"

namespace com::quorrel::keppa {

// The game's listener of the SDK's quality notifications.
LUNEX_DELEGATE(KeppaObserver, "com.quorrel.keppa.KeppaObserver", void(std::string_view));

class KeppaUtils {
public:
    static inline bool isDebug = false;
    // "KeppaTag " + s to the engine log, in debug mode only.
    static void Logger(std::string_view s);
};

// The summary of one play period.
struct FpsInfo {
    float avg = 0;
    std::int32_t max = 0, min = 0, totalTimes = 0, heavyTimes = 0, lightTimes = 0, cusTimes = 0;
    std::int32_t lightTimes1 = 0, lightTimes2 = 0, lightTimes3 = 0;
    std::string fpsdots;

    FpsInfo(float avg, std::int32_t max, std::int32_t min, std::int32_t totalTimes, std::int32_t heavyTimes,
            std::int32_t lightTimes, std::int32_t cusTimes, std::int32_t lightTimes1, std::int32_t lightTimes2,
            std::int32_t lightTimes3, std::string fpsdots);
    std::string ToString() const;
};

class FpsRecorder : public std::enable_shared_from_this<FpsRecorder> {
public:
    static constexpr int hTs = -10;
    static constexpr int llTs = -10;
    static constexpr int lrTs = -4;

    // dotFreq in milliseconds.
    FpsRecorder(float interval, int cusTs, int lTs1, int lTs2, int lTs3, int dotFreq);
    ~FpsRecorder();

    // Resets the data and adds the sampling node "KeppaFpsSceneNode<id>", which survives scene loads.
    void Start();
    // A sample in frames per second; negative samples are ignored.
    void Add(int fps);
    void Save();
    void Finish();
    void Clear();
    int GetFps() const { return last_; }
    const std::optional<FpsInfo>& GetLastFpsInfo() const { return lastInfo_; }
    std::vector<int> GetFpsDots() const { return dots_; }
    std::string GetFpsDotsStr() const;

    // The recorder's own id, which names its node.
    int Id() const { return id_; }
    engine::SceneObject* Node() const { return node_.Get(); }

private:
    void Reset();
    void DestroyNode();

    float interval_;
    int mCusTs, mLTs1, mLTs2, mLTs3;
    float dotPeriod_;
    double lastDot_;
    std::vector<int> samples_, dots_;
    int last_ = -1;
    int heavy_ = 0, light_ = 0, cus_ = 0, band1_ = 0, band2_ = 0, band3_ = 0;
    engine::Ref<engine::SceneObject> node_;
    std::optional<FpsInfo> lastInfo_;
    int id_;
};

// Samples the frame rate every interval and hands each sample to its recorder.
class FpsComponent : public engine::Component {
    KIV_TYPE(FpsComponent, engine::Component, "com.quorrel.keppa.FpsComponent")

    static constexpr float minInterval = 0.01f;

    void Bind(std::weak_ptr<FpsRecorder> recorder, float interval);
    float Interval() const { return interval_; }

    void Start() override;
    void Update() override;

private:
    std::weak_ptr<FpsRecorder> recorder_;
    double lastSample_ = 0;
    int frames_ = 0;
    float interval_ = 1.0f;
};

// Receives the SDK's messages on the object "KeppaCallBackGameObejct".
class KeppaCallBackComponent : public engine::Component {
    KIV_TYPE(KeppaCallBackComponent, engine::Component, "com.quorrel.keppa.KeppaCallBackComponent")

    KeppaCallBackComponent();
    void KeppaStartCallback(const std::string& config);
    void KeppaQualityCallback(const std::string& qualityString);
};

class Keppa {
public:
    static constexpr float sFpsInterval = 0.2f;
    static constexpr const char* kCallbackObject = "KeppaCallBackGameObejct";
    static constexpr const char* kReportFailure = "解析json失败，具体请看log日志";
    // Where the SDK and the engine's player live on the Java side: settings of the build.
    static inline std::string kPlatformClass = "com.kiv.keppa.KeppaPlatform";
    static inline std::string kPlayerClass = "com.vantor3d.player.VantorPlayer";

    static void Init(const std::string& appid, bool debug, int env);
    static void InitWithCorvid(const std::string& appid, bool debug, int env);
    static void SetUserName(int plat, const std::string& openid);
    static void SetUserNameWithQuality(int plat, const std::string& openid, const std::string& qualityInfo);
    static void SetObserver(const KeppaObserver& d);
    static void Start(const std::string& zoneid, const std::string& tag, const std::string& roomip);
    static void StartWithQuality(const std::string& zoneid, const std::string& tag, const std::string& roomip,
                                 const std::string& fpsMode, const std::string& qualityLev, const std::string& optLev);
    static void TimeOutDetect();
    static void End();
    static void StartFps(int cusTs, int lTs1, int lTs2, int lTs3, int dotFreq);
    static int GetFps();
    static std::optional<FpsInfo> GetLastFpsInfo();
    static std::string GetFpsInfo();
    static void SetEvent(int tag, bool state, const std::string& msg, bool authorize, bool finish);
    static void SetPayEvent(int itemid, int tag, bool status, const std::string& msg);
    static std::optional<std::string> GetCpuList();
    static std::optional<std::string> GetMemList();
    static std::optional<std::string> GetUdpList();
    static std::optional<std::string> GetSignalList();
    static int GetBatteryLevel();
    static void ReportEvent(const std::string& name, const std::vector<std::pair<std::string, std::string>>& values);
    static void notify(std::string_view ret);

    static const std::shared_ptr<FpsRecorder>& Recorder() { return recorder_; }
    static void ResetForTesting();

private:
    static void Launch(const char* method, const std::string& appid, bool debug, int env);
    static const sdk::JavaClass& Platform();
    static std::optional<sdk::JavaObject> Activity();
    static void EnsureCallbackObject();

    static inline std::optional<sdk::JavaClass> platform_;
    static inline std::shared_ptr<FpsRecorder> recorder_;
    static inline engine::Ref<engine::SceneObject> callbackObject_;
    static inline KeppaObserver sQualityNotifyEvent;
};

}  // namespace com::quorrel::keppa
