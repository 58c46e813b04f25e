// Performance monitoring and network acceleration against their Java and native stand-ins: the
// agent's starts, guarded Java calls and per-frame posts; the acceleration facade's start message,
// frame-rate recorder and summary, its UI-thread start and event maps; and a frame-stepped play
// period on a manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Diagnostics.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/ServiceLoop.h"
#include "engine/Time.h"
#include "platform/FennicApmAgent.h"
#include "platform/Keppa.h"
#include "sdk/JavaClass.h"
#include "sdk/JavaObjects.h"
#include "sdk/JavaRegistry.h"
#include "sdk/MonitoringStandIns.h"
#include "sdk/NativeStandIns.h"

namespace {

using Framework::FennicApmAgent;
using sdk::JavaClass;
using sdk::JavaRegistry;
using namespace com::quorrel::keppa;
using Args = std::vector<std::string>;

class Monitoring : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Debug::SetConsoleEnabled(false);
        // The reset has to come before the installs and the static field below, as it clears the
        // same registries they fill.
        Forget();
        sdk::FennicAgentStandIn::Install(FennicApmAgent::kAgentClass);
        sdk::AccelerationPlatformStandIn::Install(Keppa::kPlatformClass);
        JavaClass::SetStaticField(Keppa::kPlayerClass, "currentActivity", sdk::JavaObject{"android.app.Activity", 1});
        // Entries of a type other than Log, warnings included, land in errors. The handler
        // captures this, so TearDown has to remove it before the fixture is destroyed.
        hook = engine::Application::AddLogHandler([this](const std::string& text, const std::string&, engine::LogType type) {
            (type == engine::LogType::Log ? lines : errors).push_back(text);
        });
    }
    void TearDown() override {
        // Removed first, so that nothing logged during the resets reaches the fixture's vectors.
        engine::Application::RemoveLogHandler(hook);
        Forget();
        engine::ServiceLoop::Reset();
        engine::SystemInfo::ResetForTesting();
        engine::Debug::SetConsoleEnabled(true);
    }
    static void Forget() {
        sdk::JavaObjects::Reset();
        JavaClass::Reset();
        sdk::NativeStandIns::Reset();
        sdk::FennicAgentStandIn::Reset();
        sdk::AccelerationPlatformStandIn::Reset();
        FennicApmAgent::ResetForTesting();
        Keppa::ResetForTesting();
    }
    // Arguments come back in the recorder's text form: strings keep their quotes, numbers and
    // booleans stand bare. SetLocale("zh") thus reads as "\"zh\"" and "1", and expected values
    // must be written the same way.
    static std::vector<Args> CallsOf(const std::string& method) {
        std::vector<Args> out;
        for (const auto& c : JavaClass::Calls()) {
            if (c.method == method) out.push_back(c.args);
        }
        return out;
    }
    // Names come in call order, so comparing the whole list checks both the order and that nothing
    // else was called.
    static std::vector<std::string> JavaMethods() {
        std::vector<std::string> out;
        for (const auto& c : JavaClass::Calls()) out.push_back(c.method);
        return out;
    }
    static std::vector<std::string> Posts(const char* entry = "qapmNativePostFrame") {
        std::vector<std::string> out;
        for (const auto& c : sdk::NativeStandIns::Calls(entry)) out.push_back(c.detail);
        return out;
    }
    // Matches a whole entry, not a part of it, so the expected text needs its "[xclient]:" prefix
    // where the code writes one.
    bool Logged(const std::vector<std::string>& in, const std::string& text) const {
        return std::find(in.begin(), in.end(), text) != in.end();
    }
    // The clock moves before the step, so code that reads the time during the frame sees the
    // frame's end. dt is in seconds and goes to both, which keeps clock and frame duration in
    // agreement.
    void Frame(double dt) {
        clock->Advance(dt);
        player.Step(dt);
    }

    // Declared before player, which is built from it; members are initialised in declaration
    // order. The recorder's dot timing follows this clock too, which is why some tests advance it
    // without stepping a frame.
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    engine::Player player{clock};
    engine::Application::HandlerId hook = 0;
    std::vector<std::string> lines, errors;
};

// --- the monitoring agent ----------------------------------------------------------------------

TEST_F(Monitoring, EachFramePostsItsDurationTimesAHundredOnce) {
    // An empty id is refused but does not count as a start: the next call still succeeds.
    EXPECT_EQ(FennicApmAgent::InitContext(""), -1);
    EXPECT_EQ(FennicApmAgent::InitContext("app-1"), 0);
    // A second start of either kind is refused and adds no second node.
    EXPECT_EQ(FennicApmAgent::InitContext("app-1"), -1);
    EXPECT_EQ(FennicApmAgent::InitContextWithQGPA("app-1"), -1);
    // One entry for each repeated start. The refused empty id does not add a third.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "[xclient]:_initContext function cannot be invoked more than once"), 2);
    Frame(0.0167);
    Frame(0.25);
    Frame(0.016);
    // The product is cut, not rounded: 0.0167 s gives 1.67 and 0.016 s gives 1.6, and both post 1.
    // Three entries for three frames also show that the refused starts added no second poster.
    EXPECT_EQ(Posts(), (std::vector<std::string>{"1", "25", "1"}));
    EXPECT_EQ(CallsOf("brannocInitForVantor").size(), 1u);
}

TEST_F(Monitoring, TheStartYieldsZeroWhateverTheSdkAnswers) {
    // Empty vendor and version strings go to Java as "NA", while the device name is passed as it
    // is.
    engine::SystemInfo::Current().graphicsDeviceVendor = "";
    engine::SystemInfo::Current().graphicsDeviceVersion = "";
    sdk::FennicAgentStandIn::Script().initResult = 7;
    // The SDK's answer of 7 reaches the log and not the caller, so a return of 0 does not tell
    // whether the SDK came up.
    EXPECT_EQ(FennicApmAgent::InitContext("app-1"), 0);
    EXPECT_EQ(CallsOf("brannocInitForVantor"),
              (std::vector<Args>{{"\"app-1\"", "\"NA\"", "\"Headless Renderer\"", "\"NA\""}}));
    EXPECT_TRUE(Logged(lines, "[xclient]:current version is: 3.9.6"));
    EXPECT_TRUE(Logged(lines, "[xclient]:end qapm init flag : 7"));

    // Without this reset the next start would be refused with -1 before it reached the throwing
    // method.
    FennicApmAgent::ResetForTesting();
    JavaClass::DefineStatic(FennicApmAgent::kAgentClass, "brannocInitForVantor", sdk::JavaKind::Int,
                            [](const sdk::JavaArgs&) -> sdk::JavaResult { throw sdk::JavaException("java.lang.Error", "no agent"); });
    EXPECT_EQ(FennicApmAgent::InitContext("app-1"), 0);
    EXPECT_TRUE(Logged(errors, "[xclient]:invoke initContext failed : java.lang.Error: no agent")) << errors.back();
}

TEST_F(Monitoring, TheGpuAnalysisStartTellsTheGpuThenStartsIt) {
    EXPECT_EQ(FennicApmAgent::InitContextWithQGPA("app-2"), 0);
    // The full list fixes the order: the agent's own start, then the GPU name, then the analysis
    // start.
    EXPECT_EQ(JavaMethods(), (std::vector<std::string>{"brannocInitForVantor", "updateGameStatusToVmp", "initQGPA"}));
    EXPECT_EQ(CallsOf("updateGameStatusToVmp"), (std::vector<Args>{{"10", "\"Headless Renderer\""}}));
}

TEST_F(Monitoring, JavaCallsAreGuardedAndEmptyNamesCallNothing) {
    FennicApmAgent::SetUserId("");
    FennicApmAgent::BeginTag("");
    EXPECT_TRUE(JavaClass::Calls().empty());
    FennicApmAgent::SetUserId("p1");
    FennicApmAgent::BeginTag("boss");
    FennicApmAgent::SetLocale("zh");
    FennicApmAgent::UnsetThreadAffinity(77);
    EXPECT_EQ(JavaMethods(), (std::vector<std::string>{"setUserId", "beginTag", "setLocale", "processAffinitySetting"}));
    EXPECT_EQ(CallsOf("setLocale"), (std::vector<Args>{{"\"zh\"", "1"}}));
    // UnsetThreadAffinity goes through processAffinitySetting, with the thread id first and 0
    // second.
    EXPECT_EQ(CallsOf("processAffinitySetting"), (std::vector<Args>{{"77", "0"}}));
    // With a working agent the answers are handed on. The same two methods are made to throw
    // below, to show their fallback values.
    EXPECT_EQ(FennicApmAgent::CheckDeviceClass("cfg"), 2);
    EXPECT_EQ(FennicApmAgent::GetCurrentThreadTid(), 4242);

    for (const char* m : {"checkDCLSByQcc", "getCurrentThreadTid", "endTag"}) {
        // The declared kind has to fit the method: endTag returns nothing, the other two return an
        // int. The first letter is enough to tell them apart.
        JavaClass::DefineStatic(FennicApmAgent::kAgentClass, m, m[0] == 'e' ? sdk::JavaKind::Void : sdk::JavaKind::Int,
                                [](const sdk::JavaArgs&) -> sdk::JavaResult { throw sdk::JavaException("java.lang.Error", "x"); });
    }
    // The fallbacks differ by method: 0 for the device class, -1 for the thread id.
    EXPECT_EQ(FennicApmAgent::CheckDeviceClass("cfg"), 0);
    EXPECT_EQ(FennicApmAgent::GetCurrentThreadTid(), -1);
    EXPECT_NO_THROW(FennicApmAgent::EndTag());
    // Comparing the whole vector also shows that the earlier calls in this test logged no error.
    // The second message spells the method with a capital G, unlike the Java name, so the texts
    // cannot be built from the Java names alone.
    EXPECT_EQ(errors, (std::vector<std::string>{"[xclient]:invoke checkDCLSByQcc failed : java.lang.Error: x",
                                                "[xclient]:invoke GetCurrentThreadTid failed : java.lang.Error: x",
                                                "[xclient]:invoke endTag failed : java.lang.Error: x"}));
}

TEST_F(Monitoring, TheSdkCallsTheGameBackThroughItsCallbackProxy) {
    struct Effects : Framework::GCallBack {
        std::vector<int> levels;
        void changeSpecialEffects(int level) override { levels.push_back(level); }
    };
    auto effects = std::make_shared<Effects>();
    FennicApmAgent::RegisterGCallback(effects);
    ASSERT_EQ(CallsOf("registerCallBack").size(), 1u);
    // RegisterGCallback is given only the callback here, and Java still receives "NA" as the first
    // argument.
    EXPECT_EQ(CallsOf("registerCallBack")[0][0], "\"NA\"");
    EXPECT_TRUE(Logged(lines, "[xclient]:register vmp callback: True"));
    // Plays the SDK's side of the call. The level arrives before this returns, with no frame in
    // between.
    sdk::FennicAgentStandIn::ChangeSpecialEffects(3);
    EXPECT_EQ(effects->levels, (std::vector<int>{3}));
}

TEST_F(Monitoring, NativePostsReachTheirEntries) {
    FennicApmAgent::PostTrackState(1, 2, 3, 0.5f, 90, 0);
    FennicApmAgent::PostValueF("net", "rtt", 1.5f, 2);
    FennicApmAgent::PostValueI("mem", "pss", 1, 2, 3);
    FennicApmAgent::PostValueS("ui", "panel", "bag");
    FennicApmAgent::BeginTupleWrap("fight");
    FennicApmAgent::EndTupleWrap();
    std::vector<std::string> got;
    // The entry and its detail are joined by a space even when the detail is empty, hence the
    // trailing space after qapmNativeEndTupleWrap in the expected list.
    for (const auto& c : sdk::NativeStandIns::Calls()) got.push_back(c.entry + " " + c.detail);
    EXPECT_EQ(got, (std::vector<std::string>{"qapmNativePostCoordinate 1 2 3 0.5 90 0", "qapmNativePostV2F net rtt 1.5 2",
                                             "qapmNativePostV3I mem pss 1 2 3", "qapmNativePostV1S ui panel bag",
                                             "qapmNativeBeginTupleWrap fight", "qapmNativeEndTupleWrap "}));
}

// --- acceleration: the start message and the recorder ------------------------------------------

TEST_F(Monitoring, TheStartMessageStartsARecorderOnlyWhenWellFormed) {
    KeppaUtils::isDebug = true;
    KeppaCallBackComponent& callback = *engine::SceneObject::Create("cb")->AddComponent<KeppaCallBackComponent>();
    // The fields are code, text, custom threshold, three bands and the dot interval in
    // milliseconds. In turn these messages have a non-zero code, a missing last field, a threshold
    // that is no number, a zero threshold, a zero interval and a code that is no number.
    for (const char* config : {"1|busy|20|10|20|30|3000", "0|ok|20|10|20|30", "0|ok|x|10|20|30|3000",
                               "0|ok|0|10|20|30|3000", "0|ok|20|10|20|30|0", "z|busy|20|10|20|30|3000"}) {
        callback.KeppaStartCallback(config);
        EXPECT_FALSE(Keppa::Recorder()) << config;
    }
    EXPECT_TRUE(Logged(lines, "busy"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "busy"), 1);  // an unparsed code logs nothing
    // This message has only six fields and starts nothing, yet it is echoed whole.
    EXPECT_TRUE(Logged(lines, "KeppaTag config: 0|ok|20|10|20|30"));

    callback.KeppaStartCallback("0|ok|20|10|20|30|3000");
    ASSERT_TRUE(Keppa::Recorder());
    FpsRecorder& r = *Keppa::Recorder();
    ASSERT_NE(r.Node(), nullptr);
    // The id in the name tells the sampling nodes of different recorders apart.
    EXPECT_EQ(r.Node()->GetName(), "KeppaFpsSceneNode" + std::to_string(r.Id()));
    // Custom threshold −20, bands below 10, 20 and 30, a dot every 3 seconds.
    r.Add(60);
    clock->Advance(2.9);
    r.Add(45);   // no dot yet
    clock->Advance(0.1);
    r.Add(25);   // a dot, in the third band; a drop of 20 counts as custom
    r.Save();
    ASSERT_TRUE(r.GetLastFpsInfo());
    const FpsInfo& info = *r.GetLastFpsInfo();
    // The threshold is inclusive: 60 to 45 is a drop of 15 and does not count, 45 to 25 is exactly
    // 20 and does. The 20 in the message is a size; the recorder compares against −20.
    EXPECT_EQ(info.cusTimes, 1);
    EXPECT_EQ(info.fpsdots, "25,");
    EXPECT_EQ(info.lightTimes1, 0);
    EXPECT_EQ(info.lightTimes3, 1);
}

TEST_F(Monitoring, TheRecorderCountsDropsBandsAndDots) {
    FpsRecorder r(0.2f, -12, 0, 20, 30, 1);
    // The changes between neighbouring samples are −15, +7 and −7. Had −3 been taken in, it would
    // have added another large drop and lowered the minimum.
    for (int fps : {60, 45, 52, 45, -3}) {
        clock->Advance(0.5);
        r.Add(fps);
    }
    r.Save();
    ASSERT_TRUE(r.GetLastFpsInfo());
    const FpsInfo& a = *r.GetLastFpsInfo();
    EXPECT_EQ(a.totalTimes, 4);  // the negative sample is ignored
    EXPECT_EQ(a.heavyTimes, 1);  // 45 after 60
    EXPECT_EQ(a.lightTimes, 1);  // 45 after 52
    EXPECT_EQ(a.cusTimes, 1);    // the drop of 15 reaches −12; the first sample is never compared
    EXPECT_EQ(a.lightTimes1, -1);  // band switched off
    EXPECT_EQ(a.max, 60);
    EXPECT_EQ(a.min, 45);
    // 60 + 45 + 52 + 45 is 202, and 202 / 4 is 50.5.
    EXPECT_FLOAT_EQ(a.avg, 50.5f);
    // The labels read, in order: average, maximum, minimum, sample count, heavy drops, light
    // drops, the three bands, custom drops. The dots are not part of this text.
    EXPECT_EQ(a.ToString(),
              "均值：50.5，最大值：60，最小值：45，统计次数：4，严重抖动次数：1，轻微抖动次数：1，轻微抖动次数1：-1，"
              "轻微抖动次数2：0，轻微抖动次数3：0，自定义抖动次数：1\n");

    FpsRecorder dots(0.2f, -20, 10, 20, 30, 1000);
    for (int fps : {30, 31}) {
        clock->Advance(1.0);
        dots.Add(fps);
    }
    // Dots can be read before Save. Each value is followed by a comma, the last one too.
    EXPECT_EQ(dots.GetFpsDotsStr(), "30,31,");
    // Ties round to even at one decimal: samples 50 and 50.25 on average → 50.2.
    FpsRecorder ties(0.2f, -20, 10, 20, 30, 0);
    // 201 / 4 is exactly 50.25 in binary, so this is a true tie; rounding half up would give 50.3.
    for (int fps : {50, 50, 50, 51}) ties.Add(fps);
    ties.Save();
    EXPECT_FLOAT_EQ(ties.GetLastFpsInfo()->avg, 50.2f);
}

TEST_F(Monitoring, EndWithoutSamplesSendsTheEmptySummary) {
    EXPECT_EQ(Keppa::GetFpsInfo(), "-1");
    EXPECT_EQ(Keppa::GetFps(), -1);
    EXPECT_THROW(Keppa::End(), std::logic_error);  // not started
    Keppa::Init("app", false, 1);
    // Starts the recorder directly, without a start message. No frame follows, so End finds no
    // samples.
    Keppa::StartFps(-20, 10, 20, 30, 3000);
    Keppa::End();
    // Ten numeric fields carry -1, and the dots field carries it as a string, hence the quotes.
    EXPECT_EQ(CallsOf("KeppaSaveFps"),
              (std::vector<Args>{{"-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "\"-1\""}}));
    // The summary goes out before the SDK is told to end.
    EXPECT_EQ(JavaMethods().back(), "KeppaEnd");
    EXPECT_TRUE(Keppa::Recorder());  // stays until the next start
}

// --- acceleration: threads and Java objects ------------------------------------------------------

TEST_F(Monitoring, TheStartTaskRunsOnTheUiThread) {
    Keppa::InitWithCorvid("app-7", true, 2);
    // The start is posted to the UI thread, so the test has to wait for that thread before it
    // looks at what ran there.
    sdk::JavaObjects::DrainUiThread();
    ASSERT_TRUE(sdk::AccelerationPlatformStandIn::InitThread());
    EXPECT_NE(*sdk::AccelerationPlatformStandIn::InitThread(), std::this_thread::get_id());
    // The first argument is the currentActivity set in SetUp, written as class name, '@' and id.
    EXPECT_EQ(CallsOf("KeppaInitWithCorvid"), (std::vector<Args>{{"android.app.Activity@1", "\"app-7\"", "true", "2"}}));
    EXPECT_EQ(Keppa::GetBatteryLevel(), 80);
    EXPECT_TRUE(Logged(lines, "battery level is:80"));
}

TEST_F(Monitoring, ReportEventPassesAJavaHashMap) {
    Keppa::Init("app", false, 1);
    Keppa::ReportEvent("match", {{"map", "7"}, {"mode", "rank"}});
    ASSERT_EQ(CallsOf("KeppaReportEvent").size(), 1u);
    // The recorder keeps the map as a handle such as "java.util.HashMap@5". The number after '@'
    // is enough to rebuild the object and look up its contents.
    const std::string handle = CallsOf("KeppaReportEvent")[0][1];
    EXPECT_EQ(CallsOf("KeppaReportEvent")[0][0], "\"match\"");
    const sdk::JavaObject map{"java.util.HashMap", std::stoi(handle.substr(handle.find('@') + 1))};
    EXPECT_EQ(sdk::JavaObjects::MapOf(map), (std::map<std::string, std::string>{{"map", "7"}, {"mode", "rank"}}));

    sdk::JavaObjects::FailPut(true);
    Keppa::ReportEvent("match", {{"map", "8"}});
    // The count is still 1: when filling the map fails, the report is given up before the Java
    // call rather than sent with part of its data.
    EXPECT_EQ(CallsOf("KeppaReportEvent").size(), 1u);
    EXPECT_TRUE(Logged(errors, Keppa::kReportFailure));
}

TEST_F(Monitoring, QualityNotificationsReachTheObservers) {
    std::vector<std::string> seen;
    // The observer receives a view, so the text is copied into a string before the call returns.
    Keppa::SetObserver(KeppaObserver([&](std::string_view q) { seen.emplace_back(q); }));
    Keppa::notify("direct");
    // notify reaches the observer directly, while a message from Java goes to the scene object and
    // needs the frame below to arrive. Its text is passed on whole, not split at '|'.
    JavaRegistry::SendMessageToScene(Keppa::kCallbackObject, "KeppaQualityCallback", "good|3");
    Frame(0.02);
    EXPECT_EQ(seen, (std::vector<std::string>{"direct", "good|3"}));
}

// --- a play period, frame by frame -------------------------------------------------------------

TEST_F(Monitoring, APlayPeriodOnAManualClock) {
    ASSERT_EQ(FennicApmAgent::InitContext("app-1"), 0);
    Keppa::Init("app-1", false, 1);
    Keppa::Start("zone-3", "tag", "10.0.0.1");
    Frame(1.0 / 32);  // the SDK's start message arrives and starts the recorder
    ASSERT_TRUE(Keppa::Recorder());
    std::vector<std::string> frameTimes;
    // Both frame lengths are exact binary fractions, so the summed times carry no rounding error
    // and the sample and dot boundaries fall on predictable frames.
    for (int i = 0; i < 600; ++i) {
        // 32 frames a second, then 16.
        const double dt = i < 336 ? 1.0 / 32 : 1.0 / 16;
        Frame(dt);
        // Hundredths again, cut: 3.125 posts 3 and 6.25 posts 6.
        frameTimes.push_back(i < 336 ? "3" : "6");
    }
    const std::vector<std::string> posts = Posts();
    ASSERT_EQ(posts.size(), 601u);  // once per frame, the first frame included
    // The first post belongs to the frame before the loop, so it is left out of the comparison.
    EXPECT_EQ(std::vector<std::string>(posts.begin() + 1, posts.end()), frameTimes);

    Keppa::End();
    ASSERT_EQ(CallsOf("KeppaSaveFps").size(), 1u);
    const Args sent = CallsOf("KeppaSaveFps")[0];
    const FpsInfo info = Keppa::GetLastFpsInfo().value();
    // The sampler starts counting in the frame it starts, at no elapsed time, so its first
    // sample is 8 frames over 7/32 s = 36. Then 46 samples of 32 (seven frames each) up to frame
    // 329; frames 330 to 336 straddle the change (six at 1/32, one at 1/16: 7 frames in 0.25 s =
    // 28); then 65 samples of 16 (four frames each) and three frames left over.
    EXPECT_EQ(info.totalTimes, 1 + 46 + 1 + 65);
    // 8 / (7/32) is 36.57, cut to 36. The frame numbers above are values of i: 0 to 7 make the
    // first sample, 8 to 329 the 46 samples of 32, 330 to 336 the mixed one, 337 to 596 the
    // samples of 16, and 597 to 599 are left over.
    EXPECT_EQ(info.max, 36);
    EXPECT_EQ(info.min, 16);
    EXPECT_FLOAT_EQ(info.avg, 22.8f);  // (36 + 46·32 + 28 + 65·16) / 113 = 22.796
    EXPECT_EQ(info.heavyTimes, 1);     // 16 after 28; 32 after 36 and 28 after 32 drop by 4 only
    EXPECT_EQ(info.lightTimes, 0);
    EXPECT_EQ(info.cusTimes, 0);       // custom threshold −20
    // A dot every 3 seconds of the 10.5 + 16.5 seconds played: three at 32, five at 16 (below 20).
    EXPECT_EQ(info.fpsdots, "32,32,32,16,16,16,16,16,");
    EXPECT_EQ(info.lightTimes1, 0);
    // Bands count dots, not samples: 65 samples were 16, but only the five dots at 16 count here.
    // Each is counted in one band and not again in the third.
    EXPECT_EQ(info.lightTimes2, 5);
    EXPECT_EQ(info.lightTimes3, 0);
    // The average is sent already rounded to one decimal, and the dots close the list as its only
    // string. Text gives the float the form the recorder uses.
    EXPECT_EQ(sent, (Args{JavaClass::Text(22.8f), "36", "16", "113", "1", "0", "0", "0", "5", "0",
                          "\"32,32,32,16,16,16,16,16,\""}));
    // The recorder outlives its node, which is why GetLastFpsInfo still answers after End.
    EXPECT_EQ(Keppa::Recorder()->Node(), nullptr);  // the sampling node is gone
    EXPECT_EQ(CallsOf("KeppaSaveGpuInfo"), (std::vector<Args>{{"\"Headless Renderer\""}}));
}

}  // namespace
