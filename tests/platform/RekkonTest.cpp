// The game-recording facade: the SDK's router, the helper's callbacks, the notify object's
// parsing, the Java bridge against the recording assistant stand-in's call log, and a script
// that drives the recorder through the real bindings.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bindings/BindingsTestSupport.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Diagnostics.h"
#include "engine/Player.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/ServiceLoop.h"
#include "platform/Rekkon.h"
#include "platform/RekkonAndroid.h"
#include "platform/RekkonRouter.h"
#include "sdk/JavaClass.h"
#include "sdk/RecorderAssistantStandIn.h"
#include "support/ScriptTestSupport.h"

namespace {

// A delegate type with four arguments, declared here for the router test that passes four values
// through a broadcast.
LUNEX_DELEGATE(FourInts, "Test.FourInts", void(int, int, int, int));

using RekkonAPI::EventID;
using RekkonAPI::EventRouter;
using RekkonAPI::RecordingStartStatus;
using RekkonAPI::SDKFeature;
using sdk::JavaClass;
using sdk::RecorderAssistantStandIn;
using Action = Delegates::System_Action;
using ActionInt = Delegates::System_Action_int;
using Args = std::vector<std::string>;

class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Debug::SetConsoleEnabled(false);
        JavaClass::Reset();
        RecorderAssistantStandIn::Reset();
        Rekkon::ResetForTesting();
        // Plain log lines and everything more serious go into separate lists, so a test can tell a
        // logged fallback from a reported error.
        hook = engine::Application::AddLogHandler([this](const std::string& text, const std::string&, engine::LogType type) {
            (type == engine::LogType::Log ? lines : errors).push_back(text);
        });
    }
    void TearDown() override {
        // Removed before anything else is reset, because the handler captures this fixture and
        // would otherwise still be called by whatever the resets log.
        engine::Application::RemoveLogHandler(hook);
        Rekkon::ResetForTesting();
        engine::ServiceLoop::Reset();
        JavaClass::Reset();
        RecorderAssistantStandIn::Reset();
        engine::Debug::SetConsoleEnabled(true);
    }
    // Without the activity only the assistant class is defined and the player class is left out,
    // which is how calls that need an activity come to find none.
    void Install(bool withActivity = true) {
        RecorderAssistantStandIn::Install(RekkonAndroidProxy::kAssistantClass,
                                          withActivity ? std::optional<std::string>(RekkonAndroidProxy::kPlayerClass)
                                                       : std::nullopt);
    }
    // The arguments of every call of `method`, in order.
    static std::vector<Args> CallsOf(const std::string& method) {
        std::vector<Args> out;
        for (const auto& c : JavaClass::Calls()) {
            if (c.method == method) out.push_back(c.args);
        }
        return out;
    }
    // Compares whole lines, including trailing spaces, and looks only at plain log lines, not at
    // errors.
    bool Logged(const std::string& text) const { return std::find(lines.begin(), lines.end(), text) != lines.end(); }

    engine::Player player;
    engine::Application::HandlerId hook = 0;
    std::vector<std::string> lines, errors;
};

// --- the router -------------------------------------------------------------------------------

TEST_F(Recording, TheRouterKeepsOneExactDelegateTypePerId) {
    EventRouter router;
    std::vector<std::string> seen;
    // Both delegates are kept in variables because removal needs the same delegate again; one
    // built inline from a lambda could not be taken out later.
    const ActionInt first([&](int v) { seen.push_back("first " + std::to_string(v)); });
    const ActionInt second([&](int v) { seen.push_back("second " + std::to_string(v)); });
    router.AddEventHandler("e", first);
    router.AddEventHandler("e", second);
    router.AddEventHandler("e", Action([&] { seen.push_back("plain"); }));  // another type: ignored
    router.BroadCastEvent<ActionInt>("e", 5);
    EXPECT_EQ(seen, (std::vector<std::string>{"first 5", "second 5"}));

    seen.clear();
    // The type given to a broadcast must match the chain's type exactly. With any other nothing is
    // called and nothing is thrown, and an unknown id gets no entry in the table.
    router.BroadCastEvent<Action>("e");                  // the chain is no Action
    router.BroadCastEvent<Delegates::System_Action_bool>("e", true);
    router.BroadCastEvent<ActionInt>("never added", 1);  // adds nothing either
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(router.m_eventTable.count("never added"), 0u);

    router.RemoveEventHandler("e", Action([] {}));  // another type: ignored
    router.RemoveEventHandler("e", first);
    router.BroadCastEvent<ActionInt>("e", 6);
    EXPECT_EQ(seen, (std::vector<std::string>{"second 6"}));
    router.RemoveEventHandler("e", second);
    // The count is asserted first because operator[] on the next line would itself insert an empty
    // delegate for a missing id and make the check pass for the wrong reason.
    ASSERT_EQ(router.m_eventTable.count("e"), 1u);  // the id stays, holding none
    EXPECT_FALSE(router.m_eventTable["e"]);
    // With no delegate left there is no type to match, so an id that used to carry an int can now
    // start a chain of another type.
    router.AddEventHandler("e", Action([&] { seen.push_back("plain"); }));  // any type fits an empty id
    router.BroadCastEvent<Action>("e");
    EXPECT_EQ(seen.back(), "plain");

    router.ClearAllEvents();
    EXPECT_TRUE(router.m_eventTable.empty());
}

TEST_F(Recording, TheRouterCarriesFourArgumentsAndLetsAHandlersExceptionThrough) {
    EventRouter router;
    int sum = 0;
    router.AddEventHandler("four", FourInts([&](int a, int b, int c, int d) { sum = a + b + c + d; }));
    router.BroadCastEvent<FourInts>("four", 1, 2, 3, 4);
    EXPECT_EQ(sum, 10);

    bool later = false;
    // The order of adding matters: the handler that throws runs first, so the flag of the second
    // shows that the exception ended the broadcast and was not held back until the chain was done.
    router.AddEventHandler("boom", Action([] { throw std::runtime_error("handler failed"); }));
    router.AddEventHandler("boom", Action([&] { later = true; }));
    EXPECT_THROW(router.BroadCastEvent<Action>("boom"), std::runtime_error);
    EXPECT_FALSE(later);
}

// --- the helper ---------------------------------------------------------------------------------

TEST_F(Recording, AHelperCallbackReplacesItsEventsChainAndNoneRemovesIt) {
    // The helper is a single shared object whose setters put the callback under the matching id of
    // the shared router. Setting one replaces the whole chain, unlike AddEventHandler, which
    // appends to it.
    RekkonHelper& helper = *RekkonHelper::Instance();
    std::vector<std::string> seen;
    helper.SetOnRekkonStartRecordingResult(
        RekkonHelper::StatusCallback([&](RecordingStartStatus s) { seen.push_back("one " + std::to_string(int(s))); }));
    helper.SetOnRekkonStartRecordingResult(
        RekkonHelper::StatusCallback([&](RecordingStartStatus s) { seen.push_back("two " + std::to_string(int(s))); }));
    // A handler of another type cannot join the chain.
    EventRouter::instance().AddEventHandler(EventID::REKKON_STARTRECORDING_RESULT, Action([&] { seen.push_back("x"); }));
    Rekkon::OnStartMomentsRecording(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"two 2"}));

    // Setting null takes the handler out, after which the getter is empty and the broadcast
    // reaches nobody: the list keeps its one entry from before.
    helper.SetOnRekkonStartRecordingResult(nullptr);
    EXPECT_FALSE(helper.OnRekkonStartRecordingResult());
    Rekkon::OnStartMomentsRecording(1);
    EXPECT_EQ(seen.size(), 1u);
    // Unset callbacks do nothing, but are there.
    EXPECT_TRUE(helper.OnRekkonVideoShareNotification());
    EXPECT_NO_THROW(Rekkon::OnVideoShareNotify(3));
}

// --- the notify object ---------------------------------------------------------------------------

TEST_F(Recording, TheNotifyObjectParsesEachAnswerIntoItsEvent) {
    RekkonHelper& helper = *RekkonHelper::Instance();
    std::vector<std::string> seen;
    // Every callback writes its kind and value as text, so a single list shows which event was
    // raised, how often, and what the parsed argument was.
    auto note = [&](const std::string& what) { seen.push_back(what); };
    helper.SetOnRekkonSDKFeatureCheckResult(
        RekkonHelper::FeatureCallback([&](SDKFeature f) { note("features " + std::to_string(int(f))); }));
    helper.SetOnRekkonSDKPermissionCheckResult(
        RekkonHelper::FlagCallback([&](bool b) { note(std::string("permission ") + (b ? "yes" : "no")); }));
    helper.SetOnRekkonStartRecordingResult(
        RekkonHelper::StatusCallback([&](RecordingStartStatus s) { note("moments " + std::to_string(int(s))); }));
    helper.SetOnRekkonStopRecordingResult(
        RekkonHelper::DurationCallback([&](std::int64_t d) { note("duration " + std::to_string(d)); }));
    helper.SetOnRekkonStartJudgementRecordingResult(
        RekkonHelper::StatusCallback([&](RecordingStartStatus s) { note("judgement " + std::to_string(int(s))); }));
    helper.SetOnRekkonSDKClosedJudgementNotification(
        RekkonHelper::TextCallback([&](std::string_view t) { note("closed " + std::string(t)); }));
    helper.SetOnRekkonShowVideoPlayerNotification(
        RekkonHelper::NumberCallback([&](int v) { note("player " + std::to_string(v)); }));
    helper.SetOnRekkonVideoShareNotification(
        RekkonHelper::ShareCallback([&](RekkonAPI::VideoShareType t) { note("share " + std::to_string(int(t))); }));

    // The component is created directly on an object of its own and its methods are called by
    // hand, so only the parsing is tested, without the Java side.
    RekkonVantorNotify& n = *engine::SceneObject::Create("notify")->AddComponent<RekkonVantorNotify>();
    // Pairs a notify method with the answer it receives. The text may be null, as an answer from
    // Java can be, which is a different case from an empty string.
    struct Case {
        void (RekkonVantorNotify::*method)(const RekkonText&);
        RekkonText text;
        const char* event;  // "" when there is none
    };
    // The fallbacks differ by method. A status, feature or share type that cannot be read becomes
    // 0, as does 99999999999, which does not fit 32 bits. Permission needs exactly "true"; a
    // trailing space already means no. An unreadable player number is -1. A null duration is -1
    // too, but an empty or malformed one raises no event. Durations are 64-bit, so 90000000000
    // comes through whole.
    const Case cases[] = {
        {&RekkonVantorNotify::OnCheckSupportedSDKFeatureCompletion, "5", "features 5"},
        {&RekkonVantorNotify::OnCheckSupportedSDKFeatureCompletion, "x", "features 0"},
        {&RekkonVantorNotify::OnFinishCheckSDKPremission, "true", "permission yes"},
        {&RekkonVantorNotify::OnFinishCheckSDKPremission, "true ", "permission no"},
        {&RekkonVantorNotify::OnFinishCheckSDKPremission, std::nullopt, "permission no"},
        {&RekkonVantorNotify::onStartMomentRecordingStatus, "2", "moments 2"},
        {&RekkonVantorNotify::onStartMomentRecordingStatus, std::nullopt, "moments 0"},
        {&RekkonVantorNotify::StopMomentRecordingDuration, "90000000000", "duration 90000000000"},
        {&RekkonVantorNotify::StopMomentRecordingDuration, std::nullopt, "duration -1"},
        {&RekkonVantorNotify::StopMomentRecordingDuration, "x", ""},
        {&RekkonVantorNotify::StopMomentRecordingDuration, "", ""},
        {&RekkonVantorNotify::onStartJudgementRecordingStatus, "99999999999", "judgement 0"},
        {&RekkonVantorNotify::ClosedJudgementRecording, R"({"id":1})", R"(closed {"id":1})"},
        {&RekkonVantorNotify::OnShowVideoPlayer, "", "player -1"},
        {&RekkonVantorNotify::OnShowVideoPlayer, "-4", "player -4"},
        {&RekkonVantorNotify::OnVideoShareNotify, "abc", "share 0"},
        {&RekkonVantorNotify::OnVideoShareNotify, "7", "share 7"},
    };
    for (const Case& c : cases) {
        seen.clear();
        (n.*c.method)(c.text);
        // An empty event name stands for no event at all, so the expected list is then empty and
        // not a list with one empty string.
        const std::vector<std::string> want = *c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{};
        EXPECT_EQ(seen, want) << "answer \"" << c.text.value_or("(null)") << "\"";
    }
    // A malformed duration is an error line, not an event.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("\"x\" is not a whole number"), std::string::npos) << errors[0];
    EXPECT_TRUE(Logged("RekkonVantorNotify:OnFinishCheckSDKPremission: true "));
    // The logged number is the one after parsing, so the empty answer shows up here as -1.
    EXPECT_TRUE(Logged("RekkonVantorNotify:OnShowVideoPlayer is called ：-1"));
    EXPECT_TRUE(Logged("OnFinishCheckSDKPremission: NO"));
}

// --- the bridge ---------------------------------------------------------------------------------

TEST_F(Recording, PositionsAreTurnedOverForTheSdk) {
    Install();
    Rekkon& r = Rekkon::instance();
    EXPECT_EQ(r.currentRecorderPosition().x, 0.0f);  // nothing set yet: the SDK answers null
    // The vertical axis is reversed between the game and the SDK: 0.3 goes out as 1 - 0.3 = 0.7
    // and the horizontal value is unchanged. Reading the position applies the same turn again, 1 -
    // 0.7 = 0.3, so the caller gets back what was set.
    r.SetCurrentRecorderPosition(0.2f, 0.3f);
    EXPECT_EQ(CallsOf("setCurrentRecorderPosition"), (std::vector<Args>{{"0.2", "0.7"}}));
    const engine::Vector2 p = r.currentRecorderPosition();
    EXPECT_FLOAT_EQ(p.x, 0.2f);
    EXPECT_FLOAT_EQ(p.y, 0.3f);

    // Only a height on the screen is turned over. 1.5 and -0.5 are passed on untouched, while 0.25
    // becomes 0.75.
    r.SetDefaultUploadShareDialogPosition(0.5f, 1.5f);  // off the screen: as it is
    r.SetDefaultUploadShareDialogPosition(0.5f, 0.25f);
    r.SetDefaultUploadShareDialogPosition(0.5f, -0.5f);
    EXPECT_EQ(CallsOf("setDefaultUploadShareDialogPosition"),
              (std::vector<Args>{{"0.5", "1.5"}, {"0.5", "0.75"}, {"0.5", "-0.5"}}));

    // A position the SDK garbles is an error for the caller, not a made-up point.
    JavaClass::DefineStatic(RekkonAndroidProxy::kAssistantClass, "currentRecorderPositionStr", sdk::JavaKind::String,
                            [](const sdk::JavaArgs&) { return sdk::JavaResult{std::optional<std::string>("0.5")}; });
    EXPECT_THROW(r.currentRecorderPosition(), std::invalid_argument);
}

TEST_F(Recording, DictionariesArePackedWithoutEscaping) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // A key and its value are joined by an apostrophe and entries by a caret, in the order given.
    // An empty dictionary packs to an empty string, while an absent one stays absent, a difference
    // the Java side gets to see as "" and null.
    EXPECT_EQ(RekkonAndroid::PackDictionary(Entries{{"a", "b"}}), "a'b");
    EXPECT_EQ(RekkonAndroid::PackDictionary(Entries{{"key1", "value1"}, {"key2", "value2"}}), "key1'value1^key2'value2");
    EXPECT_EQ(RekkonAndroid::PackDictionary(Entries{}), "");
    EXPECT_EQ(RekkonAndroid::PackDictionary(std::nullopt), std::nullopt);
    EXPECT_EQ(RekkonAndroid::PackDictionary(Entries{{"it's", "a^b"}}), "it's'a^b");
}

TEST_F(Recording, MomentVideosSendTheirListsAsParallelArrays) {
    Install();
    Rekkon& r = Rekkon::instance();
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // The lists are sent differently. The short one becomes four arrays of titles, priorities,
    // starts and ends, whereas the large one sends only its starts and ends, [10, 30] and [20,
    // 40]; its titles l1 and l2 do not appear in the call.
    const std::vector<RekkonAPI::TimeStamp> shortList{{"ace", RekkonAPI::TimeStampPriority::Level_2, 100, 200}};
    const std::vector<RekkonAPI::TimeStamp> largeList{{"l1", RekkonAPI::TimeStampPriority::Level_1, 10, 20},
                                                      {"l2", RekkonAPI::TimeStampPriority::Level_5, 30, 40}};
    // An empty list is sent as null arrays, just like an absent one, but an empty dictionary is
    // sent as an empty string. The quotes in the recorded arguments tell a string from a null.
    r.GenerateMomentsVideo(std::vector<RekkonAPI::TimeStamp>{}, "empty", Entries{});
    r.GenerateMomentsVideo(std::nullopt, std::nullopt, std::nullopt);
    r.GenerateMomentsVideo(shortList, largeList, "match", Entries{{"map", "7"}});
    r.StopJudgementRecording("judge", Entries{{"round", "3"}});
    EXPECT_EQ(CallsOf("generateMomentsVideo"),
              (std::vector<Args>{{"null", "null", "null", "null", "\"empty\"", "\"\""},
                                 {"null", "null", "null", "null", "null", "null"},
                                 {"[\"ace\"]", "[2]", "[100]", "[200]", "[10, 30]", "[20, 40]", "\"match\"",
                                  "\"map'7\""}}));
    EXPECT_EQ(CallsOf("stopJudgementRecording"), (std::vector<Args>{{"\"judge\"", "\"round'3\""}}));
}

TEST_F(Recording, AFailingFeatureCheckStillAnswersNoFeatures) {
    Install();
    std::vector<int> answers;
    RekkonHelper::Instance()->SetOnRekkonSDKFeatureCheckResult(
        RekkonHelper::FeatureCallback([&](SDKFeature f) { answers.push_back(int(f)); }));
    Rekkon::CheckSDKFeature();
    engine::ServiceLoop::Tick();
    EXPECT_EQ(answers, (std::vector<int>{3}));  // the stand-in's answer, by message

    JavaClass::DefineStatic(RekkonAndroidProxy::kAssistantClass, "checkSDKFeature", sdk::JavaKind::Void,
                            [](const sdk::JavaArgs&) -> sdk::JavaResult {
                                throw sdk::JavaException("java.lang.IllegalStateException", "not ready");
                            });
    Rekkon::CheckSDKFeature();
    // Checked without another tick: when the Java call throws, the facade gives the answer 0
    // itself, before CheckSDKFeature returns. The caller therefore hears something even though no
    // message will come.
    EXPECT_EQ(answers, (std::vector<int>{3, 0}));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("GameRecorder call Exception ", 0) == 0; }));
    // Other calls let the Java side's failure through to the caller.
    JavaClass::DefineStatic(RekkonAndroidProxy::kAssistantClass, "startRecorder", sdk::JavaKind::Void,
                            [](const sdk::JavaArgs&) -> sdk::JavaResult {
                                throw sdk::JavaException("java.lang.IllegalStateException", "no surface");
                            });
    EXPECT_THROW(Rekkon::instance().StartRecorder(), sdk::JavaException);
}

TEST_F(Recording, WithoutAnActivityTheCallsThatNeedOneAreSkippedUntilThereIsOne) {
    Install(/*withActivity=*/false);
    Rekkon& r = Rekkon::instance();
    int answers = 0;
    RekkonHelper::Instance()->SetOnRekkonSDKFeatureCheckResult(RekkonHelper::FeatureCallback([&](SDKFeature) { ++answers; }));
    r.StartMomentsRecording();
    Rekkon::CheckSDKFeature();
    r.EndMomentsRecording();  // needs none
    // Gives an answer that might be waiting the chance to arrive, so that the count of 0 below
    // means none was sent.
    engine::ServiceLoop::Tick();
    EXPECT_TRUE(CallsOf("initialized").empty());
    EXPECT_TRUE(CallsOf("startMomentsRecording").empty());
    EXPECT_TRUE(CallsOf("checkSDKFeature").empty());
    EXPECT_EQ(CallsOf("endMomentsRecording").size(), 1u);
    EXPECT_EQ(answers, 0);  // no activity, no answer
    EXPECT_TRUE(Logged("Rekkon:Get VantorPlayer Class failed"));

    // Now the class is there but its activity is null, which is logged differently from a missing
    // class. The lookup is made again on each call, so the third attempt works as soon as the
    // field holds an object.
    JavaClass::SetStaticField(RekkonAndroidProxy::kPlayerClass, "currentActivity", std::nullopt);
    r.StartMomentsRecording();
    EXPECT_TRUE(Logged("Rekkon:get context failed"));
    JavaClass::SetStaticField(RekkonAndroidProxy::kPlayerClass, "currentActivity", sdk::JavaObject{"android.app.Activity", 4});
    r.StartMomentsRecording();
    EXPECT_EQ(CallsOf("startMomentsRecording"), (std::vector<Args>{{"android.app.Activity@4"}}));
}

TEST_F(Recording, AMissingAssistantClassGivesDefaults) {
    // The assistant class is deliberately not installed. Queries return false or 0, commands do
    // nothing, and no Java call is recorded.
    Rekkon& r = Rekkon::instance();
    EXPECT_FALSE(r.isShowed());
    EXPECT_EQ(Rekkon::getSystemCurrentTimeMillis(), 0);
    EXPECT_NO_THROW(r.LockRecorderPosition());
    EXPECT_TRUE(JavaClass::Calls().empty());
    EXPECT_TRUE(Logged("Rekkon:RekkonSDK: Unable to find RekkonSDK java class."));
    // Found once it exists.
    Install();
    RecorderAssistantStandIn::SetClock(1234);
    EXPECT_EQ(Rekkon::getSystemCurrentTimeMillis(), 1234);
}

TEST_F(Recording, TheNotifyObjectIsMadeOnceAndSurvivesSceneLoads) {
    Install();
    // Three ways into the facade in a row, which together may create the bridge and the notify
    // object only once.
    Rekkon::GetInstance();
    Rekkon::CheckSDKFeature();
    Rekkon::CheckSDKFeature();
    ASSERT_TRUE(RekkonAndroid::RekkonSDKAndroidObj);
    // The raw pointer is kept for comparison after the scene change. An object of the same name
    // created anew would have another address, so equality shows that the original survived.
    engine::SceneObject* notify = RekkonAndroid::RekkonSDKAndroidObj.Get();
    engine::SceneManager::AddBuildScene("Arena", [] {});
    engine::SceneManager::LoadScene("Arena");
    // The scene change is carried out in this step, so the object has to be looked up after it.
    player.Step(0.02);
    EXPECT_EQ(engine::SceneObject::Find("RekkonVantorNotify"), notify);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "RekkonVantorNotify is create! "), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "RekkonAndroid is create! "), 1);
    // One entry for several calls shows that the SDK is initialized once, with the activity and
    // the engine version as its arguments.
    EXPECT_EQ(CallsOf("initialized"), (std::vector<Args>{{"android.app.Activity@1", "\"Vantor3D_" + engine::EngineVersion() + "\""}}));
}

// --- from scripts -------------------------------------------------------------------------------

class RecordingScript : public Recording {
protected:
    void SetUp() override {
        Recording::SetUp();
        Install();
        L = bindings_test::NewBoundState();
    }
    void TearDown() override {
        L.reset();
        Recording::TearDown();
    }
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(RecordingScript, AScriptStartsMomentsAndHearsTheAnswer) {
    // The callbacks only store globals, which the test reads back as text. Comparing the status
    // with the enum member inside the script shows that it arrives as an enum value. 0.25 and 0.75
    // are exact in binary, so turning the height over twice gives back the same digits.
    L->DoString(R"(
        local Status = RekkonAPI.RecordingStartStatus
        RekkonHelper.Instance.OnRekkonStartRecordingResult = function(status) started = (status == Status.Recording) end
        RekkonHelper.Instance.OnRekkonStopRecordingResult = function(ms) stopped = ms end
        local r = Rekkon.GetInstance()
        r:StartMomentsRecording()
        r:SetCurrentRecorderPosition(0.25, 0.75)
        local p = r.currentRecorderPosition
        px, py = p.x, p.y
        recording = r.isRecordingMoments
        held = RekkonHelper.Instance.OnRekkonStartRecordingResult ~= nil
    )");
    // Recording began while the clock was still at its reset value, so ending it at 4000 must
    // report a duration of 4000 ms.
    RecorderAssistantStandIn::SetClock(4000);
    player.Step(0.02);  // the SDK's answer arrives on the next frame
    EXPECT_EQ(kivtest::ScriptText(*L, "started"), "true");
    EXPECT_EQ(kivtest::ScriptText(*L, "px"), "0.25");
    EXPECT_EQ(kivtest::ScriptText(*L, "py"), "0.75");
    EXPECT_EQ(kivtest::ScriptText(*L, "recording"), "true");
    EXPECT_EQ(kivtest::ScriptText(*L, "held"), "true");
    L->DoString("Rekkon.GetInstance():EndMomentsRecording()");
    player.Step(0.02);
    EXPECT_EQ(kivtest::ScriptText(*L, "stopped"), "4000");
}

TEST_F(RecordingScript, AScriptBuildsTimeStampsAndUsesTheRouter) {
    // The event id is a field that scripts may change. It is set before the callback, so the
    // handler is stored under "share", and the notification raised afterwards uses the new id as
    // well. The dictionary has one entry because Lua gives no fixed order to the keys of a table.
    L->DoString(R"(
        local ts = RekkonAPI.TimeStamp.New()
        ts.title = "triple"
        ts.priority = RekkonAPI.TimeStampPriority.Level_3
        ts.startTime = 5
        ts.endTime = 9
        Rekkon.GetInstance():GenerateMomentsVideo({ts}, "best", {mvp = "me"})
        Rekkon.ConfigSDK(RekkonAPI.SDKConfig.EnableTLXMiniAppShare)

        local router = RekkonAPI.EventRouter.instance
        hits = 0
        router:AddEventHandler("ping", function() hits = hits + 1 end)
        router:BroadCastEvent("ping")
        RekkonAPI.EventID.REKKON_VIDEO_SHARE_NOTIFICATION = "share"
        RekkonHelper.Instance.OnRekkonVideoShareNotification = function(t) shared = (t == RekkonAPI.VideoShareType.TLXG) end
        held = router.m_eventTable["share"] ~= nil
        Rekkon.OnVideoShareNotify(5)
    )");
    EXPECT_EQ(CallsOf("generateMomentsVideo"),
              (std::vector<Args>{{"[\"triple\"]", "[3]", "[5]", "[9]", "\"best\"", "\"mvp'me\""}}));
    EXPECT_EQ(CallsOf("configSDK"), (std::vector<Args>{{"1"}}));
    EXPECT_TRUE(Logged("Rekkon:ConfigSDK ：EnableTLXMiniAppShare(1)"));
    EXPECT_EQ(kivtest::ScriptText(*L, "hits"), "1");
    EXPECT_EQ(kivtest::ScriptText(*L, "held"), "true");
    EXPECT_EQ(kivtest::ScriptText(*L, "shared"), "true");
    // The number converted to an enum must equal the member itself, so scripts can compare values
    // built either way.
    EXPECT_EQ(kivtest::ScriptText(*L, "RekkonAPI.RecordingStartStatus.IntToEnum(3) == RekkonAPI.RecordingStartStatus.Success"),
              "true");
    // Two arguments, five arguments, and a number in place of the list: none fits one of the
    // method's forms. Each must end in an error that names the method, not in a call with missing
    // values.
    for (const char* call : {"Rekkon.GetInstance():GenerateMomentsVideo({}, 'x')",
                             "Rekkon.GetInstance():GenerateMomentsVideo({}, {}, 'x', nil, 1)",
                             "Rekkon.GetInstance():GenerateMomentsVideo(1, 'x', nil)"}) {
        EXPECT_NE(kivtest::ScriptError(*L, call).find("invalid arguments to method: Rekkon.GenerateMomentsVideo"),
                  std::string::npos)
            << call;
    }
}

}  // namespace
