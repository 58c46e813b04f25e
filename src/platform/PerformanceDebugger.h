// The debug overlay of debug builds, drawn with the engine's immediate-mode GUI: a box of memory,
// collection and frame-rate figures, a row of developer buttons (log upload, script and resource
// collection, the developer view, two performance levels), an error toast on the user interface
// and a memory line written to the "memoryinfo" log every 300 seconds.
//
// Start-up adds it to its own scene object. It measures and draws only while bRun is set and the
// application plays. The toast needs the game's interface root "UIROOT" with "TOPMOST" and
// "FULLSCREEN/_txtVersion"; without them the overlay reports an engine error and installs no
// hooks. The frame update, GUI passes, the scheduler callback and the buttons run on the main
// thread; the log and exception hooks may run on any thread and hand their toast to it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/Singleton.h"
#include "engine/Application.h"
#include "engine/Diagnostics.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/gui/Gui.h"

namespace engine {
class SceneObject;
class Text;
}  // namespace engine

namespace Framework {

class FileLogRecorder;

class PerformanceDebugger : public SingletonScenelet<PerformanceDebugger> {
    KIV_TYPE(PerformanceDebugger, SingletonScenelet<PerformanceDebugger>, "Framework.PerformanceDebugger")

public:
    static constexpr const char* Key = "PerformanceDebugger";
    static constexpr const char* kMemoryLogName = "memoryinfo";
    static constexpr const char* kGmViewFlag = "OpenGMViewFlag";
    static constexpr const char* kToastName = "_DEBUG_ENV_TOAST_VIEW";
    static constexpr const char* kToastTextName = "_DEBUG_ENV_TOAST_TXT";
    static constexpr const char* kToastPrefix = "我是来显示LOG的，没有BUG，别害怕\n";
    static constexpr const char* kUploadedText = "恭喜你，上传成功！！！！！！";
    static constexpr const char* kMemoryStatsClass = "com.kiv.platform.MemoryStatsUtil";
    static constexpr const char* kMemoryStatsMethod = "getDebugMemoryStats";
    static constexpr float kMemoryLogInterval = 300;
    static constexpr int kToastFrames = 66;
    static constexpr int fpsDropCounterSize = 200;

    bool bRun = false;
    bool isShow = false;
    int yOffset = 100;
    bool showFPS = true;
    bool showMemProfile = true;
    int fontSize = 16;

    PerformanceDebugger();
    ~PerformanceDebugger() override;

    void StartRecord() { bRun = true; }
    void StopRecord() { bRun = false; }
    // One line of tab-separated memory figures; see the .cpp for its pieces.
    std::string GetMemory();
    // GetMemory as one INFO line of the "memoryinfo" log.
    void LogMemory();
    // Replaces the toast's text with the prefix and `message` and shows it for 66 counted frames.
    // Main thread; nothing when the toast could not be built.
    void ShowToast(const std::string& message);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnGUI() override;
    void OnDestroy() override;

    // What tests read.
    const std::string& cachedText() const { return cachedText_; }
    const std::string& cachedAvgText() const { return cachedAvgText_; }
    const std::array<float, fpsDropCounterSize>& fpsDrops() const { return fpsDrops_; }
    int allocRate() const { return allocRate_; }
    int peakAlloc() const { return peakAlloc_; }
    int collectAlloc() const { return collectAlloc_; }
    float delta() const { return delta_; }
    float delayedDeltaTime() const { return delayedDeltaTime_; }
    engine::Rect boxRect() const { return boxRect_; }
    int orgScreenW() const { return orgScreenW_; }
    int orgScreenH() const { return orgScreenH_; }
    engine::SceneObject* toast() const { return toastBG_.Get(); }
    engine::Text* toastText() const { return toastTxt_.Get(); }
    // Frames the current toast has been shown (0 when none counts).
    int toastFrames() const { return showToastExcepUItimecur_; }
    // The smallest entry of the ring (the "Lowest fps" figure).
    float LowestFps() const;

    // The hooks as installed; open for tests.
    void OnLogMessage(const std::string& message, const std::string& stackTrace, engine::LogType type);
    void OnUnhandledException(const void* sender, const engine::UnhandledExceptionArgs* args);

private:
    // The figures a GUI pass adds to the averages and shows in the memory block.
    struct PassFigures {
        float totalAllocated = 0;  // whole megabytes
        float totalReserved = 0;   // whole megabytes
        float heapSize = 0;        // fractional megabytes
        float heapUsed = 0;        // fractional megabytes
    };
    static PassFigures ReadPassFigures();

    bool Measuring() const;
    bool BuildToast();
    void RebuildText(float now, const PassFigures& figures);
    void UpdateAverages(float now);
    void DrawButtons();
    // Shows the toast now on the main thread, or posts it there from another thread.
    void ToastFromAnyThread(std::string message);

    std::string text_;  // the reused builder of the box text
    std::string cachedText_;
    bool hasCachedText_ = false;
    std::string cachedAvgText_;

    int avgFrameCount_ = 0;
    float memory_TotalAllocatedAddByTime_ = 0;
    float memory_TotalReservedAddByTime_ = 0;
    float memory_VexoAddByTime_ = 0;
    float memory_used_VexoAddByTime_ = 0;
    float lastUpdate_ = -999;
    float lastAvgUpdate_ = -999;

    float delayedDeltaTime_ = 1;
    float lastCollect_ = 0;
    float lastCollectNum_ = 0;
    float delta_ = 0;
    float lastDeltaTime_ = 0;

    int allocRate_ = 0;
    int lastAllocMemory_ = 0;
    float lastAllocSet_ = -9999;
    int allocMem_ = 0;
    float allocMenAddByTime_ = 0;
    int collectAlloc_ = 0;
    int peakAlloc_ = 0;

    std::array<float, fpsDropCounterSize> fpsDrops_{};

    engine::Rect boxRect_;
    std::optional<engine::GUIStyle> style_;

    int orgScreenW_ = 0;
    int orgScreenH_ = 0;

    std::unique_ptr<FileLogRecorder> memRecorder_;
    engine::Ref<engine::SceneObject> toastBG_;
    engine::Ref<engine::Text> toastTxt_;
    int showToastExcepUItime_ = -1;
    int showToastExcepUItimecur_ = 0;

    std::thread::id mainThread_;
    engine::Application::HandlerId logHook_ = 0;
    engine::UnhandledException::HandlerId exceptionHook_ = 0;
    bool hooksInstalled_ = false;
};

}  // namespace Framework
