/*
 * Measures memory and frame times, draws them as an on-screen overlay with debug buttons, logs
 * memory at intervals and shows errors as a toast. Update takes samples each frame; OnGUI adds the
 * figures of each pass to running sums and, while the panel is open, rebuilds its text about twice
 * a second, from which the averages are also renewed. Start must follow Awake, which records the
 * main thread that the error hooks compare against. Those hooks may fire on another thread, so
 * their messages are handed to the main thread before any scene object is touched.
 */
#include "platform/PerformanceDebugger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "core/CLogger.h"
#include "core/FileLogRecorder.h"
#include "core/MainThreadRunner.h"
#include "core/NativeMgr.h"
#include "core/Scheduler.h"
#include "engine/Debug.h"
#include "engine/Image.h"
#include "engine/LayerMask.h"
#include "engine/Profiler.h"
#include "engine/QualitySettings.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/ui/Text.h"
#include "lunex/LuaState.h"
#include "resources/ResourceCache.h"
#include "startup/CSGameUtils.h"
#include "startup/LocalStorage.h"
#include "startup/LuaClient.h"
#include "startup/OSDef.h"

namespace Framework {

namespace {

constexpr float kRebuildInterval = 0.5f;
constexpr float kAverageInterval = 5.f;
constexpr float kSampleInterval = 0.3f;
// One divided by 1048576, the bytes in a megabyte.
constexpr float kBytesToMegabytes = 9.536743e-7f;
constexpr const char* kAverageRule = "----------平均值----------------------";
constexpr int kLowFrameRate = 46;
constexpr int kStandardFrameRate = 36;

// A number with a fixed count of decimals, as the overlay's "0.0" formats show it; infinities and
// NaN read as words.
std::string Fixed(double value, int decimals) {
    // Infinity is an ordinary input here, since FrameRateOf returns it for a frame time of zero.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Megabytes(double value) { return Fixed(value, 1) + " MB"; }

// Keeps the fraction, while Whole rounds down: 1572864 bytes give 1.5 here and 1 there.
float Fractional(std::int64_t bytes) { return static_cast<float>(bytes) * kBytesToMegabytes; }
std::int64_t Whole(std::int64_t bytes) { return bytes >> 20; }

// Width counts bytes and longer text is returned uncut. "Currently allocated" has 19 characters,
// so a width of 25 adds 6 spaces.
std::string PadRight(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

// A frame time of 0.02 s gives 50. Zero gives infinity, which cannot win as the lowest rate in
// LowestFps.
float FrameRateOf(float frameTime) {
    return frameTime == 0 ? std::numeric_limits<float>::infinity() : 1.f / frameTime;
}

}  // namespace

PerformanceDebugger::PassFigures PerformanceDebugger::ReadPassFigures() {
    PassFigures f;
    // These two are cut to whole megabytes before they become floats, whereas the heap sizes below
    // keep their fraction, so the decimals shown for them differ in meaning.
    f.totalAllocated = static_cast<float>(Whole(engine::Profiler::GetTotalAllocatedMemoryLong()));
    f.totalReserved = static_cast<float>(Whole(engine::Profiler::GetTotalReservedMemoryLong()));
    f.heapSize = static_cast<float>(engine::Profiler::GetVexoHeapSizeLong()) / 1024.f / 1024.f;
    f.heapUsed = static_cast<float>(engine::Profiler::GetVexoUsedSizeLong()) / 1024.f / 1024.f;
    return f;
}

// Both are defined here because destroying memRecorder_ needs the complete FileLogRecorder type.
PerformanceDebugger::PerformanceDebugger() = default;
PerformanceDebugger::~PerformanceDebugger() = default;

void PerformanceDebugger::Awake() {
    SingletonScenelet<PerformanceDebugger>::Awake();
    // Has to be known before Start installs the hooks, as ToastFromAnyThread decides by it whether
    // it may touch the toast directly.
    mainThread_ = std::this_thread::get_id();
}

// Gates Update and OnGUI only. The memory log and the error hooks run regardless, but a visible
// toast stops counting down while this is false.
bool PerformanceDebugger::Measuring() const { return bRun && engine::Application::isPlaying(); }

void PerformanceDebugger::Start() {
    SetUseGUILayout(false);
    // Filling the whole ring with a real rate keeps unset slots from showing up as the lowest rate
    // during the first frames.
    fpsDrops_.fill(FrameRateOf(engine::Time::deltaTime()));
    // Taken before any button can change the resolution; both performance buttons compute from
    // these values.
    orgScreenW_ = engine::Screen::width();
    orgScreenH_ = engine::Screen::height();
    // The first averages window runs from here, so its frame rate is counted over real seconds.
    lastAvgUpdate_ = Now();
    // No scheduler once the application is quitting.
    if (Scheduler* scheduler = Scheduler::Instance()) {
        scheduler->AddListener(ScheduleHandler(this, &PerformanceDebugger::LogMemory), kMemoryLogInterval);
    }
    // Without a toast the hooks would have nothing to show, so they are left out. The memory
    // listener was added earlier and keeps working in that case.
    if (!BuildToast()) return;
    logHook_ = engine::Application::AddLogHandler(
        [this](const std::string& message, const std::string& stackTrace, engine::LogType type) {
            OnLogMessage(message, stackTrace, type);
        });
    exceptionHook_ = engine::UnhandledException::Add(
        [this](const void* sender, const engine::UnhandledExceptionArgs* args) { OnUnhandledException(sender, args); });
    // Tells OnDestroy that both handles are valid and must be removed.
    hooksInstalled_ = true;
}

bool PerformanceDebugger::BuildToast() {
    engine::SceneObject* root = engine::SceneObject::Find("UIROOT");
    engine::Transform* topmost = root != nullptr ? root->transform().Find("TOPMOST") : nullptr;
    engine::Transform* version = root != nullptr ? root->transform().Find("FULLSCREEN/_txtVersion") : nullptr;
    // The version text is needed only for its font, which the toast label borrows.
    engine::Text* versionText = version != nullptr ? version->sceneObject().GetComponent<engine::Text>() : nullptr;
    if (topmost == nullptr || versionText == nullptr) {
        engine::Debug::LogError(
            "PerformanceDebugger: the toast needs the scene object \"UIROOT\" with \"TOPMOST\" and the text "
            "\"FULLSCREEN/_txtVersion\"; the error toast and its hooks are off");
        return false;
    }
    const int uiLayer = engine::LayerMask::NameToLayer("UI");

    engine::SceneObject* bg = engine::SceneObject::Create(kToastName);
    bg->SetLayer(uiLayer);
    bg->transform().SetParent(topmost->parent(), false);
    // Places the toast directly after TOPMOST among the same parent's children.
    bg->transform().SetSiblingIndex(topmost->GetSiblingIndex() + 1);
    auto* bgRect = bg->AddComponent<engine::RectTransform>();
    bgRect->SetLocalPosition({0, 0, 0});
    bgRect->SetLocalScale({1, 1, 1});
    bgRect->SetSizeDelta({600, 400});
    auto* image = bg->AddComponent<engine::Image>();
    image->SetColor({1, 1, 1, 0.8f});
    // Neither the background nor the label takes part in raycasts, so touches on the toast reach
    // what lies beneath it.
    image->SetRaycastTarget(false);

    engine::SceneObject* label = engine::SceneObject::Create(kToastTextName);
    label->SetLayer(uiLayer);
    // As a child of the background the label is hidden and shown with it, so only the background
    // is ever switched on or off.
    label->transform().SetParent(&bg->transform(), false);
    auto* labelRect = label->AddComponent<engine::RectTransform>();
    labelRect->SetSizeDelta({600, 400});
    auto* text = label->AddComponent<engine::Text>();
    text->SetFont(versionText->font());
    text->SetColor({0, 0, 0, 0.8f});
    text->SetFontSize(20);
    text->SetRaycastTarget(false);

    bg->SetActive(false);
    // Held as references that are asked with Get at each use, and callers check for null in case
    // the scene object has gone.
    toastBG_ = engine::Ref<engine::SceneObject>(bg);
    toastTxt_ = engine::Ref<engine::Text>(text);
    return true;
}

void PerformanceDebugger::Update() {
    if (!Measuring()) return;
    const float now = Now();
    const float frameTime = engine::Time::deltaTime();

    // Only the count's change is seen, so collections within one frame count once.
    const float collections = static_cast<float>(engine::GC::CollectionCount(0));
    if (collections != lastCollectNum_) {
        lastCollectNum_ = collections;
        delta_ = now - lastCollect_;
        lastCollect_ = now;
        lastDeltaTime_ = frameTime;
        // allocMem_ still holds the previous frame's reading here, the last one before the
        // collection was noticed. Moving this below the next read would store the size after the
        // collection instead.
        collectAlloc_ = allocMem_;
    }

    allocMem_ = static_cast<std::int32_t>(engine::GC::GetTotalMemory(false));
    peakAlloc_ = std::max(peakAlloc_, allocMem_);

    if (now - lastAllocSet_ > kSampleInterval) {
        const int grown = allocMem_ - lastAllocMemory_;
        // Shows growth over one sample window, not per second: going from 10 MB to 12 MB gives 2
        // MB. A collection can make the difference negative, and then the last rate is kept while
        // the base still moves to the new size.
        if (grown >= 0) allocRate_ = grown;
        lastAllocMemory_ = allocMem_;
        lastAllocSet_ = now;
        // The FPS line uses this sampled frame time rather than the current one, so it changes
        // only once per window.
        delayedDeltaTime_ = frameTime;
    }

    // The frame count modulo the ring size picks the slot, so each new rate overwrites the one
    // from a full ring ago.
    fpsDrops_[static_cast<std::size_t>(engine::Time::frameCount() % fpsDropCounterSize)] = FrameRateOf(frameTime);

    engine::SceneObject* toastObject = toastBG_.Get();
    // Zero means a toast is up and being counted, and -1 means none is. The count is in frames, so
    // the time on screen depends on the frame rate, and the toast goes on the first frame past
    // kToastFrames.
    if (showToastExcepUItime_ == 0 && toastObject != nullptr && toastObject->activeSelf()) {
        ++showToastExcepUItimecur_;
        if (showToastExcepUItimecur_ > kToastFrames) {
            showToastExcepUItime_ = -1;
            showToastExcepUItimecur_ = 0;
            toastObject->SetActive(false);
        }
    }
}

float PerformanceDebugger::LowestFps() const {
    // Starting at infinity lets any finite entry replace it; if every stored rate is infinite, the
    // overlay reads "Infinity".
    float lowest = std::numeric_limits<float>::infinity();
    for (float v : fpsDrops_) lowest = std::min(lowest, v);
    return lowest;
}

void PerformanceDebugger::OnGUI() {
    if (!Measuring()) return;
    const PassFigures figures = ReadPassFigures();
    // The sums grow even while the panel is closed, but they are divided and reset only when the
    // text is rebuilt. After 60 s closed, the first average therefore covers those 60 s as well.
    ++avgFrameCount_;
    memory_TotalAllocatedAddByTime_ += figures.totalAllocated;
    memory_TotalReservedAddByTime_ += figures.totalReserved;
    memory_VexoAddByTime_ += figures.heapSize;
    memory_used_VexoAddByTime_ += figures.heapUsed;
    allocMenAddByTime_ += static_cast<float>(Whole(allocMem_));

    const float width = static_cast<float>(engine::Screen::width());
    const float y = static_cast<float>(yOffset);
    if (!isShow) {
        if (engine::GUI::Button({width - 100, y, 100, 30}, "Show Profiler")) {
            ResourceCache::Instance().Dump(std::nullopt);
            isShow = true;
        }
        // The panel itself is first drawn on the next pass after the button is pressed.
        return;
    }

    // Made once and then reused, so a later change of fontSize does not reach an existing style.
    if (!style_) {
        engine::GUIStyle style;
        style.textColor = engine::Color::White();
        style.padding = engine::RectOffset{5, 5, 5, 5};
        style.fontSize = fontSize;
        style_ = style;
    }
    const float now = Now();
    // The flag forces a build on the first open pass, however recent lastUpdate_ is, so there is
    // always text to measure and draw.
    if (now - lastUpdate_ > kRebuildInterval || !hasCachedText_) {
        lastUpdate_ = now;
        RebuildText(now, figures);
    }
    // Comes after RebuildText, which sets the width it wraps to. The measured height replaces the
    // 240 or 40 set there before the box is drawn.
    boxRect_.height = style_->CalcHeight(cachedText_, boxRect_.width);
    engine::GUI::Box(boxRect_, "");
    engine::GUI::Label(boxRect_, cachedText_, *style_);
    DrawButtons();
}

void PerformanceDebugger::RebuildText(float now, const PassFigures& f) {
    const float width = static_cast<float>(engine::Screen::width());
    // The screen width is read again at each rebuild, so the box stays against the right edge
    // after a change of resolution.
    boxRect_ = {width - 310, static_cast<float>(yOffset), 310, showMemProfile ? 240.f : 40.f};

    text_.clear();
    text_ += "Performance Debugger\n";
    text_ += "________________________________\n";
    if (showMemProfile) {
        text_ += "\n";
        text_ += "TotalAllocated:\t" + Megabytes(f.totalAllocated) + "\n";
        text_ += "Reserved:\t" + Megabytes(f.totalReserved) + "\n";
        text_ += "UsedTotalVexo:\t" + Megabytes(f.heapUsed) + "\n";
        text_ += "Vexo:\t" + Megabytes(f.heapSize) + "\n";
        text_ += PadRight("Currently allocated", 25) + Megabytes(static_cast<double>(Whole(allocMem_))) + "\n";
        text_ += PadRight("Peak allocated", 27) + Megabytes(static_cast<double>(Whole(peakAlloc_))) + "\n";
        text_ += PadRight("Last collect peak", 27) + Megabytes(static_cast<double>(Whole(collectAlloc_))) + "\n";
        text_ += PadRight("Allocation rate", 29) + Megabytes(static_cast<double>(Whole(allocRate_))) + "\n";
        text_ += PadRight("Collection frequency", 23) + Fixed(delta_, 2) + "s\n";
        text_ += PadRight("Last collect fps", 30) + Fixed(FrameRateOf(lastDeltaTime_), 1) + " fps (" +
                 Fixed(lastDeltaTime_, 3) + " s)";
    }
    if (showFPS) {
        text_ += "\n\n";
        text_ += PadRight("FPS", 35) + Fixed(FrameRateOf(delayedDeltaTime_), 1) + " fps\n";
        // This is the block made by an earlier UpdateAverages call; the one below may renew it,
        // and the new figures then appear at the next rebuild.
        text_ += cachedAvgText_;
        text_ += "\n\n";
        text_ += PadRight("Lowest fps (last " + std::to_string(fpsDropCounterSize) + ")", 25) + Fixed(LowestFps(), 1);
    }
    UpdateAverages(now);
    cachedText_ = text_;
    hasCachedText_ = true;
}

void PerformanceDebugger::UpdateAverages(float now) {
    // Returning early leaves the sums alone, so they go on growing until more than five seconds
    // have passed.
    if (now - lastAvgUpdate_ <= kAverageInterval) return;
    const float seconds = now - lastAvgUpdate_;
    lastAvgUpdate_ = now;
    // At least 1 here, since OnGUI counts its pass before it rebuilds the text, so the divisions
    // have no zero divisor.
    const float count = static_cast<float>(avgFrameCount_);
    std::string avg = std::string(kAverageRule) + "\n";
    avg += "TotalAllocated:\t" + Megabytes(memory_TotalAllocatedAddByTime_ / count) + "\n";
    avg += "Reserved:\t" + Megabytes(memory_TotalReservedAddByTime_ / count) + "\n";
    avg += "UsedTotalVexo:\t" + Megabytes(memory_used_VexoAddByTime_ / count) + "\n";
    avg += "Vexo:\t" + Megabytes(memory_VexoAddByTime_ / count) + "\n";
    avg += "alloc:\t" + Megabytes(allocMenAddByTime_ / count) + "\n";
    // The count is of OnGUI passes, so this is passes per second: 306 of them in 5.1 s give 60.0.
    avg += PadRight("avg FPS", 35) + Fixed(count / seconds, 1) + " fps\n";
    avg += kAverageRule;
    cachedAvgText_ = std::move(avg);
    // The sums and the count are cleared together, because each average is only right when both
    // cover the same passes.
    memory_TotalAllocatedAddByTime_ = memory_TotalReservedAddByTime_ = 0;
    memory_VexoAddByTime_ = memory_used_VexoAddByTime_ = 0;
    allocMenAddByTime_ = 0;
    avgFrameCount_ = 0;
}

void PerformanceDebugger::DrawButtons() {
    using engine::GUI;
    const float w = static_cast<float>(engine::Screen::width());
    const float y = static_cast<float>(yOffset);
    if (GUI::Button({w - 120, y + 3, 120, 24}, "X")) isShow = false;
    // The buttons line up to the left of the 310-wide box: this one starts at w - 390 and is 80
    // wide, so it ends at the box's edge. The second row starts at y + 206, which is the first
    // row's offset of 3, its height of 200 and a gap of 3.
    if (GUI::Button({w - 390, y + 3, 80, 200}, "日志")) {
        CLogger::SendGeneralLogToWeb();
        ShowToast(kUploadedText);
    }
    if (GUI::Button({w - 530, y + 3, 120, 200}, "强制LuaStateGC")) Kiv::CSGameUtils::LuaStateGC();
    if (GUI::Button({w - 690, y + 3, 140, 200}, "强制ResourceCacheGC")) ResourceCache::Instance().DestroyUnusedResources();
    if (GUI::Button({w - 850, y + 3, 140, 200}, "打开GM界面")) {
        // Only a flag is stored; nothing is opened from here, and the panel closes to clear the
        // screen.
        LocalStorage::Instance().SetString(kGmViewFlag, "1");
        isShow = false;
    }
    const bool onAndroid = OSDef::RunOS == OSDef::Android;
    if (GUI::Button({w - 390, y + 206, 80, 200}, "低性能")) {
        engine::QualitySettings::SetQualityLevel(0);
        // Half of the size saved in Start, not of the current one, so pressing again does not
        // shrink it further. An odd side rounds down: 1125 becomes 562.
        engine::Screen::SetResolution(static_cast<int>(std::floor(orgScreenW_ * 0.5)),
                                      static_cast<int>(std::floor(orgScreenH_ * 0.5)), true);
        // Deliberately above the standard level's rate: the lower resolution buys the frames.
        if (onAndroid) engine::Application::SetTargetFrameRate(kLowFrameRate);
    }
    if (GUI::Button({w - 490, y + 206, 80, 200}, "标准性能")) {
        engine::QualitySettings::SetQualityLevel(3);
        engine::Screen::SetResolution(orgScreenW_, orgScreenH_, true);
        if (onAndroid) engine::Application::SetTargetFrameRate(kStandardFrameRate);
    }
}

// Builds one tab-separated line for the memory log. Unlike the overlay it keeps fractions of a
// megabyte for all engine figures, and the Java and Lua parts are left out when their source is
// not available.
std::string PerformanceDebugger::GetMemory() {
    using engine::Profiler;
    std::string line;
    line += "\tTotalAllocated:\t" + Megabytes(Fractional(Profiler::GetTotalAllocatedMemoryLong()));
    line += "\tTotalUnused:\t" + Megabytes(Fractional(Profiler::GetTotalUnusedReservedMemoryLong()));
    line += "\tTotalReserved:\t" + Megabytes(Fractional(Profiler::GetTotalReservedMemoryLong()));
    line += "\tVexoUsed:\t" + Megabytes(Fractional(Profiler::GetVexoUsedSizeLong()));
    line += "\tVexoHeap:\t" + Megabytes(Fractional(Profiler::GetVexoHeapSizeLong()));
    line += "\tTempAllocator:\t" + Megabytes(Fractional(Profiler::GetTempAllocatorSize()));
    // A failing Java call is this step's failure and reaches the caller.
    if (NativeMgr* native = NativeMgr::Instance()) {
        const std::optional<std::string> stats = native->CallStaticString(kMemoryStatsClass, kMemoryStatsMethod, "");
        // Appended as it comes, without a label or a separator of its own.
        if (stats && !stats->empty()) line += *stats;
    }
    LuaClient* host = LuaClient::Instance();
    lunex::LuaState* state = host != nullptr ? host->luaState() : nullptr;
    // The host can still hold a state that has been disposed of, and calling into that one must be
    // avoided.
    if (state != nullptr && !state->IsDisposed()) {
        if (lunex::LuaFunctionPtr collect = state->GetGlobalFunction("collectgarbage")) {
            // Lua answers in kilobytes. The fraction is dropped before dividing, so 2560.7 becomes
            // 2560 and is logged as 2.5 MB.
            const double kilobytes = collect->Invoke<double>(std::string("count"));
            line += "\tLuaHeapSize:\t" + Megabytes(static_cast<float>(static_cast<std::int64_t>(kilobytes)) / 1024.f);
        }
    }
    return line;
}

void PerformanceDebugger::LogMemory() {
    if (!memRecorder_) memRecorder_ = std::make_unique<FileLogRecorder>(kMemoryLogName);
    // GetMemory runs first, so if it throws, no line is written for this interval.
    memRecorder_->Log(GetMemory());
}

// Needs the main thread, as it changes scene objects. A new message replaces the one showing and
// restarts the frame count; without a built toast the message is dropped.
void PerformanceDebugger::ShowToast(const std::string& message) {
    engine::SceneObject* toastObject = toastBG_.Get();
    engine::Text* text = toastTxt_.Get();
    if (toastObject == nullptr || text == nullptr) return;
    text->SetText(kToastPrefix + message);
    showToastExcepUItime_ = 0;
    showToastExcepUItimecur_ = 0;
    toastObject->SetActive(true);
}

void PerformanceDebugger::ToastFromAnyThread(std::string message) {
    if (std::this_thread::get_id() == mainThread_) {
        ShowToast(message);
        return;
    }
    // Another thread only reads a runner that exists (start-up adds it beside the overlay); the
    // overlay may be gone by the time the action runs.
    if (!MainThreadRunner::Exists()) return;
    MainThreadRunner* runner = MainThreadRunner::Instance();
    if (runner == nullptr) return;
    // The message is moved into the action, which outlives this call. The overlay is looked up
    // again when the action runs instead of capturing this, which could dangle by then.
    runner->RunOnMainThread(
        [message = std::move(message)] {
            if (PerformanceDebugger* overlay = PerformanceDebugger::Instance()) overlay->ShowToast(message);
        },
        "PerformanceDebugger.ShowToast");
}

void PerformanceDebugger::OnLogMessage(const std::string& message, const std::string& stackTrace,
                                       engine::LogType type) {
    // Other log types are ignored, so the toast stays reserved for failures.
    if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
    ToastFromAnyThread(message + "\n" + stackTrace);
}

void PerformanceDebugger::OnUnhandledException(const void* /*sender*/, const engine::UnhandledExceptionArgs* args) {
    // The error-log switch silences this hook only; OnLogMessage does not look at it.
    if (args == nullptr || !CLogger::enableErrorLog || !args->exceptionObject) return;
    // Only the base exception type itself; a derived type ends the hook quietly.
    const engine::ExceptionRecord& e = *args->exceptionObject;
    if (!e.IsExactly(engine::ExceptionRecord::kBaseType)) return;
    ToastFromAnyThread(e.message + "\n" + e.StackTrace());
}

void PerformanceDebugger::OnDestroy() {
    SingletonScenelet<PerformanceDebugger>::OnDestroy();
    // Both hooks captured this, so they have to go before the object does. When Start stopped at
    // the toast, there are no handles to remove.
    if (hooksInstalled_) {
        engine::Application::RemoveLogHandler(logHook_);
        engine::UnhandledException::Remove(exceptionHook_);
        hooksInstalled_ = false;
    }
    // Asked first because the result of Instance is used without a null check. The handler built
    // here names the same object and method as the one added in Start, which is how the listener
    // is identified.
    if (Scheduler::Exists()) {
        Scheduler::Instance()->RemoveListener(ScheduleHandler(this, &PerformanceDebugger::LogMemory));
    }
}

}  // namespace Framework
