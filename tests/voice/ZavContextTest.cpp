// The voice object layer against the stand-in library and the stand-in Java layer: starting the
// SDK, rooms and their events, the audio and effect controls, the Java start and the
// authentication buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/Player.h"
#include "sdk/JavaPlayer.h"
#include "sdk/VmxJavaStandIn.h"
#include "sdk/vmxsdk/VmxTestControl.h"
#include "voice/ZavContext.h"
#include "voice/ZavError.h"
#include "voice/ZavSDKInit.h"

namespace {

using namespace QuorrelMobileGaming;
using kivtest::LogCapture;

// Calls the voice objects directly from C++ and checks three things: returned codes, events
// collected in local vectors, and the library's log of calls with their arguments. Tests script a
// library result or inject an event, then call ZavSDK_Poll, inside which callbacks are delivered.
// The context is one object for the whole process, so the fixture resets the library before each
// test and removes the handlers afterwards. The four bytes here only have to be a non-empty buffer
// whose length can be recognised in the call log.
const std::vector<std::uint8_t> kAuth = {1, 2, 3, 4};

// Call counts and logged calls add up until VmxTest_Reset, so a test that compares exact calls
// resets first or works with differences.
class ZavContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdk::JavaClass::Reset();
        sdk::JavaPlayer::SetCurrentActivity(sdk::JavaPlayer::DefaultActivity());
        sdk::VmxJavaStandIn::Reset();
        sdk::VmxJavaStandIn::Install();
        ctx = ZavContext::GetInstance();
        // Resetting after GetInstance keeps anything the library was asked while the context was
        // fetched out of the test's call log.
        VmxTest_Reset();
    }
    // Most handlers capture a test's local variables by reference. Left on the shared context,
    // they would be called in a later test with those variables gone, so a new subscription to
    // another event needs its own line here.
    void TearDown() override {
        ctx->Uninit();
        ctx->OnEnterRoomCompleteEvent = nullptr;
        ctx->OnExitRoomCompleteEvent = nullptr;
        ctx->OnRoomDisconnectEvent = nullptr;
        ctx->OnEndpointsUpdateInfoEvent = nullptr;
        ctx->OnRoomTypeChangedEvent = nullptr;
        ctx->OnAudioReadyEvent = nullptr;
        ctx->GetRoomInner()->OnChangeRoomtypeCallback = nullptr;
        ctx->GetAudioCtrlInner()->OnAudioRouteChangeComplete = nullptr;
        ctx->GetAudioEffectCtrlInner()->OnAccompanyFileCompleteHandler = nullptr;
        VmxTest_Reset();
        sdk::VmxJavaStandIn::Reset();
        sdk::JavaClass::Reset();
    }

    // Starts the SDK and lets the library report the start.
    void Start(const std::string& app = "1400", const std::string& user = "alice") {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test's
        // following lines still run.
        ASSERT_EQ(ctx->Init(app, user), 0);
        ZavSDK_Poll();
        ASSERT_EQ(VmxTest_State("started"), std::string("1"));
    }
    void Enter() {
        ASSERT_EQ(ctx->EnterRoom("room-1", IQMGRoomType::IQMG_ROOM_TYPE_STANDARD, kAuth), 0);
        // The completion is delivered in this poll. Without it the room would only have been
        // requested when the helper returns.
        ZavSDK_Poll();
    }
    static std::vector<std::string> CallLog() {
        std::vector<std::string> lines;
        for (int i = 0; i < VmxTest_CallCount(); ++i) lines.emplace_back(VmxTest_Call(i));
        return lines;
    }
    static std::vector<std::string> Named(const std::string& prefix) {
        std::vector<std::string> lines;
        for (const std::string& l : CallLog()) {
            // The rfind from position 0 matches only at the start of the line. A longer entry name
            // that begins with the same text would be picked up too.
            if (l.rfind(prefix, 0) == 0) lines.push_back(l);
        }
        return lines;
    }

    std::shared_ptr<ZavContext> ctx;
};

TEST_F(ZavContextTest, InitStartsOnceForTheSameIdsAndRestartsForOthers) {
    struct Case {
        const char* what;
        std::string app, user;
        int stops, starts;
    };
    // Each row starts from the ids the row before it left behind. The third row therefore changes
    // only the app id, since "bob" is already set, and the last row repeats that pair.
    const Case cases[] = {
        {"same ids while started", "1400", "alice", 0, 0},
        {"another open id", "1400", "bob", 1, 1},
        {"another app id", "1500", "bob", 1, 1},
        {"same ids again", "1500", "bob", 0, 0},
    };
    Start();
    for (const Case& c : cases) {
        // The counts are taken before the call and subtracted afterwards, because they include the
        // first Start and all earlier rows.
        const int stops = VmxTest_CallsOf("ZavSDK_AVContext_Stop");
        const int starts = VmxTest_CallsOf("ZavSDK_AVContext_Start");
        const int infos = VmxTest_CallsOf("ZavSDK_PTT_SetAppInfo");
        EXPECT_EQ(ctx->Init(c.app, c.user), 0) << c.what;
        ZavSDK_Poll();
        EXPECT_EQ(VmxTest_CallsOf("ZavSDK_AVContext_Stop") - stops, c.stops) << c.what;
        EXPECT_EQ(VmxTest_CallsOf("ZavSDK_AVContext_Start") - starts, c.starts) << c.what;
        // Compared with the starts on purpose: the app info is passed on once for each start and
        // not at all when Init finds the same ids running.
        EXPECT_EQ(VmxTest_CallsOf("ZavSDK_PTT_SetAppInfo") - infos, c.starts) << c.what;
        EXPECT_EQ(ctx->AppId(), c.app) << c.what;
        EXPECT_EQ(ctx->mOpenID, c.user) << c.what;
        EXPECT_EQ(VmxTest_State("openId"), c.user) << c.what;
    }
    const auto info = Named("ZavSDK_PTT_SetAppInfo");
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.back(), "ZavSDK_PTT_SetAppInfo(ptt, \"1500\", \"bob\")");
}

TEST_F(ZavContextTest, AFailedStopOrStartIsReturnedAndTheNextInitRetries) {
    VmxTest_SetResult("ZavSDK_AVContext_Stop", 1004);
    // Init stops the library before it starts it, even on a context that has not been started. A
    // failing stop ends it there, so nothing is started and the app id stays empty.
    EXPECT_EQ(ctx->Init("1400", "alice"), 1004);
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_AVContext_Start"), 0);
    EXPECT_EQ(ctx->AppId(), "");
    VmxTest_ClearResult("ZavSDK_AVContext_Stop");

    VmxTest_SetResult("ZavSDK_AVContext_Start", 1101);
    EXPECT_EQ(ctx->Init("1400", "alice"), 1101);
    // The app info is set only after a start that succeeded.
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_PTT_SetAppInfo"), 0);
    EXPECT_EQ(ctx->AppId(), "1400");  // kept: the next Init stops and starts again
    VmxTest_ClearResult("ZavSDK_AVContext_Start");

    VmxTest_Reset();
    EXPECT_EQ(ctx->Init("1400", "alice"), 0);
    // The ids equal the ones kept from the failed start, yet the library is stopped and started
    // again. Equal ids alone are not enough to skip the work; the SDK must be started as well.
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_AVContext_Stop"), 1);
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_AVContext_Start"), 1);
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_PTT_SetAppInfo"), 1);

    // The capture has to exist before the poll, because the start callback writes its log line
    // inside it.
    LogCapture log;
    ZavSDK_Poll();
    EXPECT_EQ(log.Count(engine::LogType::Log, "s_OnStartContextCallback 0, "), 1);
    EXPECT_EQ(ctx->Uninit(), 0);
    // Uninit clears both ids, so a later Init with the same pair does not take them for a running
    // session.
    EXPECT_EQ(ctx->AppId(), "");
    EXPECT_EQ(ctx->mOpenID, "");
    EXPECT_EQ(VmxTest_State("started"), std::string("0"));
}

TEST_F(ZavContextTest, MixStreamCountIsRefusedWhileStartedWithoutReachingTheLibrary) {
    EXPECT_EQ(ctx->SetRecvMixStreamCount(2), 0);
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_AVContext_SetRecvMixStreamCount"), 1);
    Start();
    VmxTest_Reset();
    VmxTest_SetResult("ZavSDK_AVContext_IsContextStarted", 1);
    // With the library scripted to report itself as started, the context answers 1 by itself and
    // the count below stays at zero. Before the start, the same call was passed on and gave the
    // library's 0.
    EXPECT_EQ(ctx->SetRecvMixStreamCount(2), 1);
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_AVContext_SetRecvMixStreamCount"), 0);
}

TEST_F(ZavContextTest, EnterRoomPassesTeamAndModeZeroWithSevenCallbacksAndNeedsAnAuthBuffer) {
    Start();
    VmxTest_Reset();
    VmxTest_SetResult("ZavSDK_AVContext_EnterRoom", 0);
    EXPECT_EQ(ctx->EnterRoom("room-1", IQMGRoomType::IQMG_ROOM_TYPE_HIGHQUALITY, kAuth), 0);
    EXPECT_EQ(ctx->EnterTeamRoom("room-2", IQMGRoomType::IQMG_ROOM_TYPE_FLUENCY, kAuth, 7, 2), 0);
    const auto entered = Named("ZavSDK_AVContext_EnterRoom");
    ASSERT_EQ(entered.size(), 2u);
    // After the room come the buffer, its length 4, the room type 3, and then team and mode.
    // EnterRoom fills the last two with 0, while EnterTeamRoom below passes its own 7 and 2. Both
    // hand over the same seven callbacks.
    EXPECT_EQ(entered[0], "ZavSDK_AVContext_EnterRoom(context, \"room-1\", 4 bytes, 4, 3, 0, 0, fn, fn, fn, fn, fn, fn, fn)");
    EXPECT_EQ(entered[1], "ZavSDK_AVContext_EnterRoom(context, \"room-2\", 4 bytes, 4, 1, 7, 2, fn, fn, fn, fn, fn, fn, fn)");

    EXPECT_THROW(ctx->EnterRoom("room-1", IQMGRoomType::IQMG_ROOM_TYPE_STANDARD, {}), std::invalid_argument);
    EXPECT_THROW(ctx->EnterTeamRoom("room-1", IQMGRoomType::IQMG_ROOM_TYPE_STANDARD, {}, 1, 1), std::invalid_argument);
    // Still the two entries from above: an empty buffer throws before the library is reached.
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_AVContext_EnterRoom"), 2);
}

TEST_F(ZavContextTest, RoomEventsReachSubscribersInsideThePollAndUnsubscribedOnesNoMore) {
    std::vector<std::string> seen;
    // Kept in a variable because the same handler is handed to the Remove call later. The ones
    // added inline below stay until TearDown.
    const ZavEnterRoomComplete onEnter = [&](int r, std::string_view info) {
        seen.push_back("enter " + std::to_string(r) + " " + std::string(info));
    };
    ctx->AddOnEnterRoomCompleteEvent(onEnter);
    ctx->AddOnExitRoomCompleteEvent([&] { seen.push_back("exit"); });
    ctx->AddOnRoomDisconnectEvent([&](int r, std::string_view info) {
        seen.push_back("disconnect " + std::to_string(r) + " " + std::string(info));
    });
    ctx->AddOnRoomTypeChangedEvent([&](int type) { seen.push_back("type " + std::to_string(type)); });
    ctx->AddOnAudioReadyEvent([&] { seen.push_back("ready"); });
    // A failing handler is logged and does not stop the others or the poll.
    ctx->AddOnAudioReadyEvent([] { throw std::runtime_error("boom"); });
    Start();

    LogCapture log;
    ASSERT_EQ(ctx->EnterRoom("room-1", IQMGRoomType::IQMG_ROOM_TYPE_STANDARD, kAuth), 0);
    // EnterRoom has returned, but its event is raised only by the poll that follows.
    EXPECT_TRUE(seen.empty());
    ZavSDK_Poll();
    EXPECT_EQ(log.Count(engine::LogType::Log,
                        "s_OnEnterRoomComplete:code:0,Msg:,QuorrelMobileGaming.ZavEnterRoomComplete"),
              1);
    // Three events are queued before a single poll, so the order in which they appear in the list
    // is the order of injection.
    VmxTest_InjectRoomTypeChanged(3);
    VmxTest_InjectAudioReady();
    VmxTest_InjectRoomDisconnect(10005, "lost");
    ZavSDK_Poll();
    ctx->RemoveOnEnterRoomCompleteEvent(onEnter);
    VmxTest_SetEnterRoomResult(1201, "gone");
    ASSERT_EQ(ctx->EnterRoom("room-1", IQMGRoomType::IQMG_ROOM_TYPE_STANDARD, kAuth), 0);
    ZavSDK_Poll();
    // The log line is written even though the only entry handler has been removed, so logging does
    // not depend on a subscriber.
    EXPECT_EQ(log.Count(engine::LogType::Log, "s_OnEnterRoomComplete:code:1201,Msg:gone,"), 1);
    // The scripted failure is taken back, because the exit event needs a room that was really
    // entered.
    VmxTest_SetEnterRoomResult(0, "");
    Enter();
    ASSERT_EQ(ctx->ExitRoom(), 0);
    ZavSDK_Poll();

    // Three entries were completed but only the first is listed, since the handler was removed
    // before the other two. The single "ready" comes from the handler that does not throw.
    EXPECT_EQ(seen, (std::vector<std::string>{"enter 0 ", "type 3", "ready", "disconnect 10005 lost", "exit"}));
    EXPECT_EQ(log.Count(engine::LogType::Log, "s_ZavOnRoomTypeChangedEvent:coderoomtype3"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Log, "s_OnRoomDisconnect"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Log, "s_OnExitRoomComplete"), 1);
    // The exception is caught for the one handler and logged with the event's name, and the events
    // injected after it were still delivered.
    EXPECT_EQ(log.Count(engine::LogType::Error, "OnAudioReadyEvent failed: boom"), 1);
}

TEST_F(ZavContextTest, MembersChangedGivesTheIdsNoneForNoListAndNoNegativeCount) {
    struct Seen {
        int event, count;
        lunex::ArrayPtr<std::string> ids;
    };
    std::vector<Seen> seen;
    ctx->AddOnEndpointsUpdateInfoEvent([&](int e, int n, lunex::ArrayPtr<std::string> ids) { seen.push_back({e, n, ids}); });
    Start();
    Enter();
    const char* three[] = {"a", "b", "c"};
    VmxTest_InjectEndpointsUpdate(1, 3, three);
    // A count of 2 without a list is passed on as it is, with a null array. Handlers must test the
    // array and not rely on the count.
    VmxTest_InjectEndpointsUpdate(2, 2, nullptr);
    VmxTest_InjectEndpointsUpdate(5, -1, nullptr);
    ZavSDK_Poll();
    // An ASSERT is needed here, because the lines below index the list and would read past its end
    // if an event were missing.
    ASSERT_EQ(seen.size(), 3u);
    ASSERT_TRUE(seen[0].ids);
    EXPECT_EQ(*seen[0].ids, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(seen[1].count, 2);
    EXPECT_FALSE(seen[1].ids);
    // The injected count of -1 arrives as 0.
    EXPECT_EQ(seen[2].count, 0);
    EXPECT_FALSE(seen[2].ids);
}

TEST_F(ZavContextTest, RoomTypesOutsideTheThreeReadAsZeroAndTheChangeCompletionIsRaisedOnTheRoom) {
    auto room = ctx->GetRoomInner();
    // Each pair is the library's value and the expected one. 1 to 3 pass through, while 7 and -1
    // both read as 0, so an unknown type never reaches the caller as an enum value of its own.
    const std::pair<int, int> table[] = {{1, 1}, {2, 2}, {3, 3}, {7, 0}, {-1, 0}, {0, 0}};
    for (const auto& [library, expected] : table) {
        VmxTest_SetRoomType(library);
        EXPECT_EQ(static_cast<int>(room->GetRoomType()), expected) << library;
    }

    std::vector<std::string> seen;
    room->AddOnChangeRoomtypeCallback([&](int r, std::string_view info) {
        seen.push_back(std::to_string(r) + std::string(info));
    });
    Start();
    Enter();
    LogCapture log;
    // The 0 returned here only says that the request was accepted. The outcome comes through the
    // callback in the next poll, with its own result code.
    EXPECT_EQ(room->ChangeRoomType(IQMGRoomType::IQMG_ROOM_TYPE_FLUENCY), 0);
    ZavSDK_Poll();
    // The handler joins the result and the info text, so a successful change with empty info gives
    // just "0".
    EXPECT_EQ(seen, std::vector<std::string>{"0"});
    EXPECT_EQ(log.Count(engine::LogType::Log, "s_ChangeRoomtypeCallback, result=0err:"), 1);

    // Each position array must hold x, y and z.
    const std::vector<float> v3 = {1, 2, 3}, v2 = {1, 2};
    EXPECT_EQ(room->UpdateSelfPosition(v3, v3, v3, v3), 0);
    // Only the third array is short, which shows that the check is not limited to the first. The
    // count of 1 below belongs to the valid call, so the short array was not passed to the
    // library.
    EXPECT_EQ(room->UpdateSelfPosition(v3, v3, v2, v3), ZavError::ERR_INVALID_ARGUMENT);
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_AVRoom_UpdateSelfPosition"), 1);
}

TEST_F(ZavContextTest, LibraryTextsAreCopiedAndANullOneIsNoneRatherThanEmpty) {
    auto room = ctx->GetRoomInner();
    // The three rows are a text, an empty text and no text. The last two must stay apart, because
    // a null pointer from the library becomes an empty optional and not an empty string.
    const std::optional<std::string> table[] = {std::string("2.9.1"), std::string(), std::nullopt};
    for (const auto& text : table) {
        VmxTest_SetSDKVersion(text ? text->c_str() : nullptr);
        VmxTest_SetQualityTips(text ? text->c_str() : nullptr);
        EXPECT_EQ(ctx->GetSDKVersion(), text) << text.value_or("null");
        EXPECT_EQ(room->GetQualityTips(), text) << text.value_or("null");
    }
}

TEST_F(ZavContextTest, HandlesAreRefreshedOnEveryGetAndTheDeviceCallbackRefreshesTheAudioControl) {
    auto room = ctx->GetRoomInner();
    auto audio = ctx->GetAudioCtrlInner();
    auto effect = ctx->GetAudioEffectCtrlInner();
    // Uninit drops the native handles while the objects stay. The getters below must return the
    // same objects with new handles, so references held by callers remain usable.
    room->Uninit();
    audio->Uninit();
    effect->Uninit();
    EXPECT_EQ(ctx->GetRoom(), room);
    EXPECT_EQ(ctx->GetAudioCtrl(), audio);
    EXPECT_EQ(ctx->GetAudioEffectCtrl(), effect);
    EXPECT_NE(room->NativeHandle(), nullptr);
    EXPECT_NE(audio->NativeHandle(), nullptr);
    EXPECT_EQ(effect->NativeHandle(), audio->NativeHandle());  // one native object behind both

    Start();
    Enter();
    // The handle is dropped once more, this time inside a room, so that only the device callback
    // can bring it back before the check.
    audio->Uninit();
    int passedOn = 0;
    audio->AddOnAudioRouteChangeComplete([&](int) { ++passedOn; });
    VmxTest_InjectDeviceStateChanged(1, "mic-0", 1);
    ZavSDK_Poll();
    EXPECT_NE(audio->NativeHandle(), nullptr);
    // The refresh restores the route callback along with the handle. Without it, route changes
    // would no longer arrive after a device change.
    EXPECT_EQ(VmxTest_State("routeCallback"), std::string("1"));
    // A device change is used for the refresh only and is not raised as a route change.
    EXPECT_EQ(passedOn, 0);
}

TEST_F(ZavContextTest, EnableMicReportsTheDeviceFailureFirstAndAlwaysCallsBoth) {
    auto audio = ctx->GetAudioCtrlInner();
    struct Case {
        int device, send, expected;
    };
    // Each row gives the device code, the send code and the expected answer. When both fail, 1301
    // and 1101 give 1301, the device's code.
    const Case cases[] = {{1301, 0, 1301}, {0, 1101, 1101}, {1301, 1101, 1301}, {0, 0, 0}};
    for (const Case& c : cases) {
        // The reset empties the call log for each row, which the exact comparison at the end of
        // the loop needs.
        VmxTest_Reset();
        VmxTest_SetResult("ZavSDK_AVAudioCtrl_EnableAudioCaptureDevice", c.device);
        VmxTest_SetResult("ZavSDK_AVAudioCtrl_EnableAudioSend", c.send);
        VmxTest_SetResult("ZavSDK_AVAudioCtrl_EnableAudioPlayDevice", c.device);
        VmxTest_SetResult("ZavSDK_AVAudioCtrl_EnableAudioRecv", c.send);
        EXPECT_EQ(audio->EnableMic(true), c.expected) << c.device << "/" << c.send;
        EXPECT_EQ(audio->EnableSpeaker(false), c.expected) << c.device << "/" << c.send;
        // The whole log is compared, so the send and receive calls are proven to happen even in
        // the rows where the device call failed.
        EXPECT_EQ(CallLog(), (std::vector<std::string>{"ZavSDK_AVAudioCtrl_EnableAudioCaptureDevice(audio, 1)",
                                                       "ZavSDK_AVAudioCtrl_EnableAudioSend(audio, 1, null)",
                                                       "ZavSDK_AVAudioCtrl_EnableAudioPlayDevice(audio, 0)",
                                                       "ZavSDK_AVAudioCtrl_EnableAudioRecv(audio, 0, null)"}));
    }
}

TEST_F(ZavContextTest, MicStateAsksTheSendStateOnlyWhileCaptureIsOn) {
    auto audio = ctx->GetAudioCtrlInner();
    Start();
    Enter();
    VmxTest_Reset();
    EXPECT_EQ(audio->GetMicState(), 0);
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_AVAudioCtrl_IsAudioCaptureDeviceEnabled"), 1);
    // With capture off the answer is already 0, so the send state is not asked.
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_AVAudioCtrl_IsAudioSendEnabled"), 0);
    VmxTest_SetResult("ZavSDK_AVAudioCtrl_IsAudioCaptureDeviceEnabled", 1);
    VmxTest_SetResult("ZavSDK_AVAudioCtrl_IsAudioSendEnabled", 1);
    EXPECT_EQ(audio->GetMicState(), 1);
    VmxTest_SetResult("ZavSDK_AVAudioCtrl_IsAudioPlayDeviceEnabled", 1);
    VmxTest_SetResult("ZavSDK_AVAudioCtrl_IsAudioRecvEnabled", 0);
    // The speaker follows the same rule with its own pair: the play device is on but receiving is
    // off, so the state is 0.
    EXPECT_EQ(audio->GetSpeakerState(), 0);
}

TEST_F(ZavContextTest, UninitClearsTheRouteCallbackBeforeTheHandleAndTheNextGetRegistersIt) {
    auto audio = ctx->GetAudioCtrlInner();
    VmxTest_Reset();
    audio->Uninit();
    // The logged call still names the audio handle, so the callback was cleared before the handle
    // was dropped. In the other order there would be no handle left to clear it on.
    EXPECT_EQ(CallLog(), std::vector<std::string>{"ZavSDK_AVAudioCtrl_SetAudioRouteChangeCallback(audio, null)"});
    EXPECT_EQ(audio->NativeHandle(), nullptr);
    EXPECT_EQ(VmxTest_State("routeCallback"), std::string("0"));
    // Fetching the control is enough to register the callback again; no separate call is needed.
    ctx->GetAudioCtrl();
    EXPECT_EQ(VmxTest_State("routeCallback"), std::string("1"));
}

TEST_F(ZavContextTest, RouteChangesAndTheAccompanimentsEndAreRaisedByInjection) {
    auto audio = ctx->GetAudioCtrlInner();
    auto effect = ctx->GetAudioEffectCtrlInner();
    std::vector<std::string> seen;
    audio->AddOnAudioRouteChangeComplete([&](int code) { seen.push_back("route " + std::to_string(code)); });
    effect->AddOnAccompanyFileCompleteHandler([&](int code, bool finished, std::string_view path) {
        seen.push_back("acc " + std::to_string(code) + (finished ? " done " : " cut ") + std::string(path));
    });
    Start();
    Enter();
    // The path given here is the one the completion reports back, since the injection below
    // carries only a result code.
    ASSERT_EQ(effect->StartAccompany("/music/a.mp3", true, 1, 0), 0);
    VmxTest_InjectAudioRouteChange(IQMGAudioCtrl::AUDIOROUTE_HEADPHONE);
    VmxTest_InjectAccompanyFinished(0);
    ZavSDK_Poll();
    // Both events come out of one poll: the headphone route as 2 and the end of the accompaniment
    // with its finished flag set.
    EXPECT_EQ(seen, (std::vector<std::string>{"route 2", "acc 0 done /music/a.mp3"}));
}

TEST_F(ZavContextTest, SoundEffectOperationsAnswerZeroAndReachNoEntry) {
    auto effect = ctx->GetAudioEffectCtrlInner();
    VmxTest_Reset();
    const int results[] = {effect->GetEffectsVolume(), effect->SetEffectsVolume(50),
                           effect->PlayEffect(1, "/fx.wav", true, 1.0, 0.5, 1.0), effect->PauseEffect(1),
                           effect->PauseAllEffects(), effect->ResumeEffect(1), effect->ResumeAllEffects(),
                           effect->StopEffect(1), effect->StopAllEffects()};
    // The nine calls give 0 whatever their arguments, so a caller cannot tell from the result
    // whether a sound was played.
    for (int r : results) EXPECT_EQ(r, 0);
    EXPECT_EQ(VmxTest_CallCount(), 0);
}

TEST_F(ZavContextTest, AuthBuffersHoldExactlyTheReportedBytesClampedToTheBuffer) {
    const std::vector<std::uint8_t> real = ZavAuthBuffer::GenAuthBuffer(1400, "room-1", "alice", "secret");
    EXPECT_EQ(real.size(), 32u);  // an HMAC-SHA256, never the whole buffer
    // The same inputs give the same bytes, which lets the rows below compare their start with this
    // result.
    EXPECT_EQ(ZavAuthBuffer::GenAuthBuffer(1400, "room-1", "alice", "secret"), real);
    // Each pair is the length the library reports and the size expected. 1024 is the buffer's
    // limit, so 1025 is cut to 1024, while -3 and 0 both give an empty result.
    const std::pair<int, std::size_t> table[] = {{5, 5u}, {1024, 1024u}, {1025, 1024u}, {-3, 0u}, {0, 0u}};
    for (const auto& [reported, size] : table) {
        // Only the reported length is scripted. The first five bytes still match the real ones, as
        // the check below shows.
        VmxTest_SetResult("ZavSDK_AuthBuffer_GenAuthBuffer", reported);
        LogCapture log;
        const auto bytes = ZavAuthBuffer::GenAuthBuffer(1400, "room-1", "alice", "secret");
        EXPECT_EQ(bytes.size(), size) << reported;
        // Guards the comparison, because an empty result has no five bytes to read.
        if (size >= 5) {
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 5, real.begin())) << reported;
        }
        // A negative length counts as a failure and is logged once. A length of 0 also gives no
        // bytes but logs nothing.
        EXPECT_EQ(log.Count(engine::LogType::Error, "ZavAuthBuffer"), reported < 0 ? 1 : 0) << reported;
        for (const auto& e : log.Entries()) EXPECT_EQ(e.message.find("secret"), std::string::npos);
    }
}

TEST_F(ZavContextTest, TheContextLogsAndDestroysTheLibrarysContextOnceAtTheEnginesShutdown) {
    LogCapture log;
    {
        engine::Player player;
        player.Shutdown();
    }
    {
        // A second engine run shuts down as well, to show that the clean-up belongs to the first
        // shutdown and is not repeated.
        engine::Player player;
        player.Shutdown();
    }
    // The fixture still holds its shared pointer here, so the line comes from the engine's
    // shutdown and not from the last owner letting go.
    EXPECT_EQ(log.Count(engine::LogType::Log, "~ZavContext"), 1);
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_AVContext_Destroy"), 1);
}

// The Java start, in a test of its own: it runs once per process.
TEST(ZavSDKInitTest, TheJavaPartStartsOnceWithTheActivityEvenAfterFalseAndBeforeEveryAuthBuffer) {
    sdk::JavaClass::Reset();
    sdk::JavaPlayer::SetCurrentActivity(sdk::JavaPlayer::DefaultActivity());
    sdk::VmxJavaStandIn::Reset();
    sdk::VmxJavaStandIn::Install();
    sdk::VmxJavaStandIn::Script().initResult = false;
    // The flag is static, and an earlier test in the same process may have set it. Without
    // clearing it the start would be skipped.
    ZavSDKInit::inited = false;
    LogCapture log;
    // This call, the context's GetInstance and the direct InitSDK each lead to the start, but only
    // the first one performs it.
    ZavAuthBuffer::GenAuthBuffer(1400, "room-1", "alice", "secret");
    IQMGContext::GetInstance();
    ZavSDKInit::InitSDK();
    // The flag records that the start was tried, not that it worked: it is set although the Java
    // part answered false, so later calls do not try again.
    EXPECT_TRUE(ZavSDKInit::inited);
    EXPECT_EQ(sdk::VmxJavaStandIn::Script().constructed, 1);
    EXPECT_EQ(sdk::VmxJavaStandIn::Script().initCalls, 1);
    EXPECT_EQ(sdk::VmxJavaStandIn::Script().activity, sdk::JavaPlayer::DefaultActivity());
    EXPECT_EQ(log.Count(engine::LogType::Log, "initPlexsdk Complete.False"), 1);

    // Without an activity or a wrapper class the start is a logged Java exception, and done.
    const std::function<void()> breakages[] = {
        [] { sdk::JavaPlayer::SetCurrentActivity(std::nullopt); },
        [] { sdk::JavaClass::Remove(sdk::JavaPlayer::kClass); },
        [] { sdk::VmxJavaStandIn::Reset(); },
    };
    for (const auto& breakage : breakages) {
        sdk::JavaPlayer::SetCurrentActivity(sdk::JavaPlayer::DefaultActivity());
        sdk::VmxJavaStandIn::Install();
        // The breakage runs after the activity and the class have been set up again, so each round
        // lacks exactly one thing and does not inherit the gap of the round before.
        breakage();
        ZavSDKInit::inited = false;
        log.Clear();
        ZavSDKInit::InitSDK();
        EXPECT_TRUE(ZavSDKInit::inited);
        // The Java exception is caught and logged once. The completion line is missing because the
        // start did not get that far, yet the flag is set, so a failed start is not repeated
        // either.
        EXPECT_EQ(log.Count(engine::LogType::Error, "java.lang."), 1);
        EXPECT_EQ(log.Count(engine::LogType::Log, "initPlexsdk Complete."), 0);
    }
    sdk::VmxJavaStandIn::Reset();
    sdk::JavaClass::Reset();
}

}  // namespace
