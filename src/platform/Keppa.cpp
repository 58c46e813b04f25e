/*
 * Forwards the game's calls to static Java methods and turns the Java side's text messages back
 * into local actions. A launch must come first, because it sets the shared platform class that the
 * forwarding calls need. A start message with code 0 creates a frame-rate recorder; its scene node
 * counts frames, feeds samples to it through a weak pointer, and the recorder tallies drops and
 * low readings. Ending the period closes the recorder, sends its summary and then tells the Java
 * side to end. The recorder, platform class and callback object are static, so one of each is
 * current at a time.
 */
#include "platform/Keppa.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "engine/Debug.h"
#include "engine/Diagnostics.h"
#include "engine/Time.h"
#include "sdk/JavaObjects.h"

namespace com::quorrel::keppa {

namespace {

// Accepts a whole decimal integer only: empty text, trailing characters ("12 ") and values outside
// int all give nullopt. from_chars rejects a leading plus, so "+8" has it skipped first.
std::optional<int> ParseInt(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    int value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (first == last || ec != std::errc() || end != last) return std::nullopt;
    return value;
}

// Keeps empty fields, so positions stay fixed: "0||8" gives three parts, and empty text gives one
// empty part.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(sep, start)) != std::string::npos; start = at + 1) {
        parts.push_back(text.substr(start, at - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Shortest text that reads back as the same float, independent of locale: 59.8f gives "59.8",
// where std::to_string would give "59.799999".
std::string Number(float v) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

double Now() { return engine::Time::realtimeSinceStartup(); }

// Ids start at 1 and are not reused within a run, so two recorders never name their nodes alike.
// The counter has no lock and relies on main-thread use.
int NextRecorderId() {
    static int next = 0;
    return ++next;
}

}  // namespace

void KeppaUtils::Logger(std::string_view s) {
    if (isDebug) engine::Debug::Log("KeppaTag " + std::string(s));
}

// --- FpsInfo ---------------------------------------------------------------------------------

FpsInfo::FpsInfo(float avg, std::int32_t max, std::int32_t min, std::int32_t totalTimes, std::int32_t heavyTimes,
                 std::int32_t lightTimes, std::int32_t cusTimes, std::int32_t lightTimes1, std::int32_t lightTimes2,
                 std::int32_t lightTimes3, std::string fpsdots)
    : avg(avg), max(max), min(min), totalTimes(totalTimes), heavyTimes(heavyTimes), lightTimes(lightTimes),
      cusTimes(cusTimes), lightTimes1(lightTimes1), lightTimes2(lightTimes2), lightTimes3(lightTimes3),
      fpsdots(std::move(fpsdots)) {}

// A band that is switched off shows as -1 here, not as 0.
std::string FpsInfo::ToString() const {
    return "均值：" + Number(avg) + "，最大值：" + std::to_string(max) + "，最小值：" + std::to_string(min) +
           "，统计次数：" + std::to_string(totalTimes) + "，严重抖动次数：" + std::to_string(heavyTimes) +
           "，轻微抖动次数：" + std::to_string(lightTimes) + "，轻微抖动次数1：" + std::to_string(lightTimes1) +
           "，轻微抖动次数2：" + std::to_string(lightTimes2) + "，轻微抖动次数3：" + std::to_string(lightTimes3) +
           "，自定义抖动次数：" + std::to_string(cusTimes) + "\n";
}

// --- FpsRecorder -----------------------------------------------------------------------------

FpsRecorder::FpsRecorder(float interval, int cusTs, int lTs1, int lTs2, int lTs3, int dotFreq)
    : interval_(interval), mCusTs(cusTs), mLTs1(lTs1), mLTs2(lTs2), mLTs3(lTs3),
      dotPeriod_(static_cast<float>(dotFreq) / 1000.0f), lastDot_(Now()), id_(NextRecorderId()) {
    Reset();
}

// The node is left to the engine: a recorder may outlive the scene graph at exit, and the node's
// component only holds it weakly.
FpsRecorder::~FpsRecorder() = default;

// A band whose threshold is below 1 is marked -1, meaning not measured, as opposed to 0 for
// measured but never hit. The mark survives because Add rejects negative rates, and no remaining
// rate lies below such a threshold. lastDot_ is left alone, so the dot clock runs on across a
// reset.
void FpsRecorder::Reset() {
    samples_.clear();
    dots_.clear();
    lastInfo_.reset();
    last_ = -1;
    heavy_ = light_ = cus_ = band1_ = band2_ = band3_ = 0;
    if (mLTs1 < 1) band1_ = -1;
    if (mLTs2 < 1) band2_ = -1;
    if (mLTs3 < 1) band3_ = -1;
}

void FpsRecorder::Start() {
    Reset();
    DestroyNode();  // a restarted recorder samples on one node only
    engine::SceneObject* node = engine::SceneObject::Create("KeppaFpsSceneNode" + std::to_string(id_));
    // weak_from_this yields a usable pointer only when a shared_ptr already owns the recorder;
    // otherwise the component would find no recorder and drop its samples.
    node->AddComponent<FpsComponent>()->Bind(weak_from_this(), interval_);
    engine::SceneObject::DontDestroyOnLoad(node);
    node_ = engine::Ref<engine::SceneObject>(node);
}

void FpsRecorder::Add(int fps) {
    if (fps < 0) return;
    samples_.push_back(fps);
    // The first sample, and one that follows a 0, has no usable predecessor and is not compared.
    if (last_ > 0) {
        const int d = fps - last_;
        // Both limits are strict and a drop lands in one class only. From 60, a fall to 48 (-12)
        // is heavy, to 50 (-10) or 55 (-5) is light, and to 56 (-4) is neither.
        if (d < hTs) {
            ++heavy_;
        } else if (d < lrTs) {
            ++light_;
        }
        // Counted independently of heavy and light, so one drop can raise two counters. The limit
        // is negative and inclusive: with -8, a fall from 60 to 52 counts.
        if (d <= mCusTs) ++cus_;
    }
    last_ = fps;
    const double now = Now();
    // Dots are a thinner series than the samples: a sample becomes a dot only once dotPeriod_ has
    // passed since the last one. A period of 0 or less turns off dots, and with them the band
    // counts.
    if (dotPeriod_ > 0 && now - lastDot_ >= dotPeriod_) {
        dots_.push_back(fps);
        lastDot_ = now;
        // Bands count dots, not samples, and the first match wins, so the thresholds should rise.
        // With 20, 30 and 40, a dot of 25 goes to the second band and a dot of 40 to none.
        if (fps < mLTs1) {
            ++band1_;
        } else if (fps < mLTs2) {
            ++band2_;
        } else if (fps < mLTs3) {
            ++band3_;
        }
    }
}

void FpsRecorder::Save() {
    // Without samples there is no mean or minimum to take, so any earlier summary stays as it was.
    if (samples_.empty()) return;
    long long sum = 0;
    for (int s : samples_) sum += s;
    // Samples 59, 59, 59 and 60 sum to 237, a mean of 59.25; the rounding below sees 592.5, takes
    // the even 592 and gives 59.2.
    const float mean = static_cast<float>(sum) / static_cast<float>(samples_.size());
    // One decimal, ties to even (the default rounding mode of nearbyint).
    const float avg = static_cast<float>(std::nearbyint(static_cast<double>(mean) * 10.0) / 10.0);
    const auto [lo, hi] = std::minmax_element(samples_.begin(), samples_.end());
    lastInfo_.emplace(avg, *hi, *lo, static_cast<std::int32_t>(samples_.size()), heavy_, light_, cus_, band1_, band2_,
                      band3_, GetFpsDotsStr());
}

// An existing summary is kept, so finishing twice gives the same result. With no samples the
// summary stays empty, which Keppa::End reports as -1 values. Samples and dots remain readable
// afterwards.
void FpsRecorder::Finish() {
    if (!lastInfo_) Save();
    DestroyNode();
}

void FpsRecorder::Clear() {
    Reset();
    DestroyNode();
}

void FpsRecorder::DestroyNode() {
    if (engine::SceneObject* node = node_.Get()) engine::Object::Destroy(node);
    node_.Reset();
}

// Each value is followed by a comma, the last one too: "58,60,". No dots gives an empty string.
std::string FpsRecorder::GetFpsDotsStr() const {
    std::string out;
    for (int d : dots_) out += std::to_string(d) + ",";
    return out;
}

// --- FpsComponent ----------------------------------------------------------------------------

void FpsComponent::Bind(std::weak_ptr<FpsRecorder> recorder, float interval) {
    recorder_ = std::move(recorder);
    // The floor keeps the interval above zero, so Update never divides by a zero elapsed time.
    interval_ = std::max(interval, minInterval);
    lastSample_ = Now();
    frames_ = 0;
}

// Restarts the clock so that time between binding and starting does not lower the first sample.
void FpsComponent::Start() { lastSample_ = Now(); }

void FpsComponent::Update() {
    ++frames_;
    const double now = Now();
    const double elapsed = now - lastSample_;
    // Waits until the interval is exceeded, then divides by the time really elapsed, not the
    // nominal interval: 13 frames in 0.208 s give 62.5, cut to 62.
    if (elapsed <= interval_) return;
    const int fps = static_cast<int>(frames_ / elapsed);
    frames_ = 0;
    lastSample_ = now;
    // The node can outlive its recorder; the sample is then dropped.
    if (std::shared_ptr<FpsRecorder> recorder = recorder_.lock()) recorder->Add(fps);
}

// --- KeppaCallBackComponent ------------------------------------------------------------------

KeppaCallBackComponent::KeppaCallBackComponent() {
    RegisterMessage("KeppaStartCallback", [this](const std::string& config) { KeppaStartCallback(config); });
    RegisterMessage("KeppaQualityCallback", [this](const std::string& quality) { KeppaQualityCallback(quality); });
}

// Expects seven fields, such as "0|text|8|20|30|40|1000": code, text, drop size, three band
// thresholds and dot period in milliseconds. A text containing the separator changes the field
// count, and the whole message is ignored.
void KeppaCallBackComponent::KeppaStartCallback(const std::string& config) {
    KeppaUtils::Logger("config: " + config);
    const std::vector<std::string> parts = Split(config, '|');
    if (parts.size() != 7) return;
    // code, then the five numbers after the text, in order, up to the first that does not parse.
    int values[6] = {};
    int parsed = 0;
    for (const std::size_t index : {0u, 2u, 3u, 4u, 5u, 6u}) {
        const std::optional<int> v = ParseInt(parts[index]);
        if (!v) break;
        values[parsed++] = *v;
    }
    const int code = values[0], cus = values[1], l1 = values[2], l2 = values[3], l3 = values[4], dot = values[5];
    // A nonzero code logs the text and starts nothing, even if the numbers after it are malformed.
    if (parsed >= 1 && code != 0) {
        engine::Debug::Log(parts[1]);
        return;
    }
    // The drop size arrives positive, while the recorder compares negative differences, so 8 is
    // passed as -8. Thresholds may be 0 or less, which switches that band off.
    if (parsed == 6 && cus > 0 && dot > 0) Keppa::StartFps(-cus, l1, l2, l3, dot);
}

void KeppaCallBackComponent::KeppaQualityCallback(const std::string& qualityString) {
    KeppaUtils::Logger("qualityString: " + qualityString);
    Keppa::notify(qualityString);
}

// --- Keppa -----------------------------------------------------------------------------------

const sdk::JavaClass& Keppa::Platform() {
    // Throws instead of returning an empty class, so a forwarding call made before a launch fails
    // at once.
    if (!platform_) throw std::logic_error("the acceleration SDK is not started (Keppa.Init first)");
    return *platform_;
}

std::optional<sdk::JavaObject> Keppa::Activity() {
    try {
        return sdk::JavaClass(kPlayerClass).GetStaticObjectField("currentActivity");
    } catch (const sdk::JavaException&) {
        return std::nullopt;
    }
}

void Keppa::Launch(const char* method, const std::string& appid, bool debug, int env) {
    KeppaUtils::isDebug = debug;
    // Set before the activity is looked up, so Platform() stops throwing even if the launch then
    // ends for lack of an activity.
    platform_.emplace(kPlatformClass);
    const std::optional<sdk::JavaObject> activity = Activity();
    if (!activity) {
        engine::Debug::LogError("Keppa: no current activity, the acceleration SDK cannot start");
        return;
    }
    // The SDK starts on the phone's UI thread; the task holds its own copies of what it needs.
    sdk::JavaObjects::RunOnUiThread(*activity, [platform = *platform_, method = std::string(method), act = *activity,
                                                appid, debug, env] {
        platform.CallStaticVoid(method, {act, appid, debug, std::int32_t{env}});
    });
}

void Keppa::Init(const std::string& appid, bool debug, int env) { Launch("KeppaInit", appid, debug, env); }
void Keppa::InitWithCorvid(const std::string& appid, bool debug, int env) {
    Launch("KeppaInitWithCorvid", appid, debug, env);
}

void Keppa::SetUserName(int plat, const std::string& openid) {
    Platform().CallStaticVoid("KeppaSetUserName", {std::int32_t{plat}, openid});
}
void Keppa::SetUserNameWithQuality(int plat, const std::string& openid, const std::string& qualityInfo) {
    Platform().CallStaticVoid("KeppaSetUserNameWithQuality", {std::int32_t{plat}, openid, qualityInfo});
}

// Runs before the start calls so that the SDK's replies find a receiver; repeated calls keep the
// existing object.
void Keppa::EnsureCallbackObject() {
    if (callbackObject_) return;
    engine::SceneObject* object = engine::SceneObject::Create(kCallbackObject);
    object->AddComponent<KeppaCallBackComponent>();
    engine::SceneObject::DontDestroyOnLoad(object);
    callbackObject_ = engine::Ref<engine::SceneObject>(object);
}

void Keppa::SetObserver(const KeppaObserver& d) {
    EnsureCallbackObject();
    sQualityNotifyEvent += d;
}

void Keppa::Start(const std::string& zoneid, const std::string& tag, const std::string& roomip) {
    EnsureCallbackObject();
    Platform().CallStaticVoid("KeppaStart", {zoneid, tag, roomip});
}

void Keppa::StartWithQuality(const std::string& zoneid, const std::string& tag, const std::string& roomip,
                             const std::string& fpsMode, const std::string& qualityLev, const std::string& optLev) {
    EnsureCallbackObject();
    Platform().CallStaticVoid("KeppaStartWithQuality", {zoneid, tag, roomip, fpsMode, qualityLev, optLev});
}

void Keppa::TimeOutDetect() { Platform().CallStaticVoid("KeppaTimeOutDetect"); }

void Keppa::End() {
    std::optional<FpsInfo> info;
    if (recorder_) {
        // Finishing comes before Platform(), which may throw, so sampling stops in either case.
        // The recorder is kept, and its summary can still be read until the next StartFps.
        recorder_->Finish();
        info = recorder_->GetLastFpsInfo();
    }
    const sdk::JavaClass& platform = Platform();
    platform.CallStaticVoid("KeppaSaveGpuInfo", {engine::SystemInfo::Current().graphicsDeviceName});
    if (info) {
        platform.CallStaticVoid("KeppaSaveFps", {info->avg, info->max, info->min, info->totalTimes, info->heavyTimes,
                                                 info->lightTimes, info->cusTimes, info->lightTimes1, info->lightTimes2,
                                                 info->lightTimes3, info->fpsdots});
    } else {
        // No recorder or no samples: the same argument types are sent with -1 in every place, so
        // the Java method's signature still matches.
        const std::int32_t none = -1;
        platform.CallStaticVoid("KeppaSaveFps",
                                {-1.0f, none, none, none, none, none, none, none, none, none, std::string("-1")});
    }
    platform.CallStaticVoid("KeppaEnd");
}

void Keppa::StartFps(int cusTs, int lTs1, int lTs2, int lTs3, int dotFreq) {
    // Releasing the old recorder would not remove its node, so it is cleared first. Its data and
    // summary are lost.
    if (recorder_) recorder_->Clear();
    recorder_ = std::make_shared<FpsRecorder>(sFpsInterval, cusTs, lTs1, lTs2, lTs3, dotFreq);
    recorder_->Start();
}

// -1 also when the recorder has not taken a sample yet.
int Keppa::GetFps() { return recorder_ ? recorder_->GetFps() : -1; }

std::optional<FpsInfo> Keppa::GetLastFpsInfo() {
    if (!recorder_) return std::nullopt;
    return recorder_->GetLastFpsInfo();
}

// Returns the dot list, not the summary: "-1" means no recorder, an empty string a recorder
// without dots.
std::string Keppa::GetFpsInfo() { return recorder_ ? recorder_->GetFpsDotsStr() : std::string("-1"); }

void Keppa::SetEvent(int tag, bool state, const std::string& msg, bool authorize, bool finish) {
    Platform().CallStaticVoid("KeppaSetEvent", {std::int32_t{tag}, state, msg, authorize, finish});
}

void Keppa::SetPayEvent(int itemid, int tag, bool status, const std::string& msg) {
    Platform().CallStaticVoid("KeppaSetPayEvent", {std::int32_t{itemid}, std::int32_t{tag}, status, msg});
}

std::optional<std::string> Keppa::GetCpuList() { return Platform().CallStaticString("getCpuList"); }
std::optional<std::string> Keppa::GetMemList() { return Platform().CallStaticString("getMemList"); }
std::optional<std::string> Keppa::GetUdpList() { return Platform().CallStaticString("getUdpList"); }
std::optional<std::string> Keppa::GetSignalList() { return Platform().CallStaticString("getSignalList"); }

int Keppa::GetBatteryLevel() {
    const std::optional<sdk::JavaObject> activity = Activity();
    // Tests platform_ directly instead of calling Platform(), so asking before a launch gives -1
    // rather than an exception.
    if (!activity || !platform_) return -1;
    const int level = platform_->CallStaticInt("getBatteryLevel", {*activity});
    engine::Debug::Log("battery level is:" + std::to_string(level));
    return level;
}

void Keppa::ReportEvent(const std::string& name, const std::vector<std::pair<std::string, std::string>>& values) {
    try {
        const sdk::JavaObject map = sdk::JavaObjects::NewHashMap();
        for (const auto& [key, value] : values) sdk::JavaObjects::Put(map, key, value);
        // Platform() is called inside the try, so reporting before a launch logs the failure text
        // instead of throwing to the caller.
        Platform().CallStaticVoid("KeppaReportEvent", {name, map});
    } catch (const std::exception&) {
        engine::Debug::LogError(kReportFailure);
    }
}

void Keppa::notify(std::string_view ret) {
    if (sQualityNotifyEvent) sQualityNotifyEvent(ret);
}

// Drops the references without destroying the scene nodes; a sampling node left behind finds no
// recorder once its last owner is gone. The Java class names keep any changed values.
void Keppa::ResetForTesting() {
    platform_.reset();
    recorder_.reset();
    callbackObject_.Reset();
    sQualityNotifyEvent = KeppaObserver();
    KeppaUtils::isDebug = false;
}

}  // namespace com::quorrel::keppa
