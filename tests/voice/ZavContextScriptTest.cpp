// Scripts drive the voice object layer in a bound state: events subscribed with + and removed
// with -, the SDK started, a room entered with its completion inside the poll, the microphone
// switched, a route change received; and the script surface's types, constants and errors.
#include <gtest/gtest.h>

#include <string>

#include "bindings/BindingsTestSupport.h"
#include "sdk/JavaPlayer.h"
#include "sdk/VmxJavaStandIn.h"
#include "sdk/vmxsdk/VmxTestControl.h"
#include "voice/ZavContext.h"

namespace {

using bindings_test::Contains;
using namespace QuorrelMobileGaming;

// Runs Lua chunks against the process-wide voice context and checks the results from both sides,
// through script expressions and through the C++ object. Script handlers append lines to a global
// log table, and Log joins them so that one comparison covers both content and order. Requests
// return at once and their events arrive in a later Poll, so a chunk has to poll before it can
// expect a handler to have run. The context outlives each test's Lua state, so TearDown takes the
// script's handlers off it.
class ZavContextScriptTest : public bindings_test::BoundStateTest {
protected:
    void SetUp() override {
        sdk::JavaClass::Reset();
        sdk::JavaPlayer::SetCurrentActivity(sdk::JavaPlayer::DefaultActivity());
        sdk::VmxJavaStandIn::Install();
        VmxTest_Reset();
        // Q, log and the names the chunks assign without "local" are Lua globals, which is what
        // lets later chunks and Eval expressions in the same test reach them.
        L.DoString("Q = QuorrelMobileGaming; log = {}");
    }
    void TearDown() override {
        // The script's handlers go with this state.
        auto ctx = ZavContext::GetInstance();
        // The context is stopped while the handlers are still in place, and the library is reset
        // only after both the stop and the clearing.
        ctx->Uninit();
        ctx->OnEnterRoomCompleteEvent = nullptr;
        ctx->OnExitRoomCompleteEvent = nullptr;
        ctx->GetAudioCtrlInner()->OnAudioRouteChangeComplete = nullptr;
        ctx->GetRoomInner()->OnChangeRoomtypeCallback = nullptr;
        VmxTest_Reset();
        sdk::VmxJavaStandIn::Reset();
        sdk::JavaClass::Reset();
    }
    std::string Log() { return Eval<std::string>("table.concat(log, ' | ')"); }
};

TEST_F(ZavContextScriptTest, AScriptStartsEntersSwitchesTheMicAndFollowsEvents) {
    // Lua has no += operator, so subscribing is written as reading the event, adding the function
    // and assigning the result. The handlers are kept in globals because removing one later needs
    // the same function value.
    L.DoString(R"LUA(
        ctx = Q.IQMGContext.GetInstance()
        onEnter = function(result, info) log[#log + 1] = "enter " .. result .. " " .. tostring(info) end
        onExit = function() log[#log + 1] = "exit" end
        onRoute = function(code) log[#log + 1] = "route " .. code end
        ctx.OnEnterRoomCompleteEvent = ctx.OnEnterRoomCompleteEvent + onEnter
        ctx.OnExitRoomCompleteEvent = ctx.OnExitRoomCompleteEvent + onExit
        assert(ctx:Init("1400", "alice") == 0)
        ctx:Poll()
        auth = Q.ZavAuthBuffer.GenAuthBuffer(1400, "room-1", "alice", "secret")
        assert(#auth == 32, #auth)
        assert(ctx:EnterRoom("room-1", Q.IQMGRoomType.IQMG_ROOM_TYPE_STANDARD, auth) == 0)
        log[#log + 1] = "requested"
        ctx:Poll()
        assert(ctx:IsRoomEntered())
        audio = ctx:GetAudioCtrl()
        audio.OnAudioRouteChangeComplete = audio.OnAudioRouteChangeComplete + onRoute
    )LUA");
    // "requested" comes first because EnterRoom only asks and the completion waits for Poll. The
    // trailing space is the separator before an empty info text.
    EXPECT_EQ(Log(), "requested | enter 0 ");

    // The microphone's combined codes: the device's failure first.
    VmxTest_SetResult("ZavSDK_AVAudioCtrl_EnableAudioCaptureDevice", 1301);
    EXPECT_EQ(Eval<int>("audio:EnableMic(true)"), 1301);
    VmxTest_ClearResult("ZavSDK_AVAudioCtrl_EnableAudioCaptureDevice");
    VmxTest_SetResult("ZavSDK_AVAudioCtrl_EnableAudioSend", 1101);
    // With the device step succeeding, the code of the send step is what comes back.
    EXPECT_EQ(Eval<int>("audio:EnableMic(true)"), 1101);
    VmxTest_ClearResult("ZavSDK_AVAudioCtrl_EnableAudioSend");
    EXPECT_EQ(Eval<int>("audio:EnableMic(true)"), 0);
    EXPECT_EQ(Eval<int>("audio:GetMicState()"), 1);

    VmxTest_InjectAudioRouteChange(3);
    L.DoString("ctx:Poll()");
    // The two spaces after "enter 0" are that line's own trailing one and the first of the " | "
    // separator.
    EXPECT_EQ(Log(), "requested | enter 0  | route 3");

    // Unsubscribed handlers hear nothing more; the one left still does.
    L.DoString(R"LUA(
        audio.OnAudioRouteChangeComplete = audio.OnAudioRouteChangeComplete - onRoute
        ctx.OnEnterRoomCompleteEvent = ctx.OnEnterRoomCompleteEvent - onEnter
        assert(ctx:ExitRoom() == 0)
    )LUA");
    // Injected after onRoute was removed, so the next Poll has a route change to deliver but no
    // script handler to log it.
    VmxTest_InjectAudioRouteChange(1);
    L.DoString(R"LUA(
        ctx:Poll()
        assert(ctx:EnterRoom("room-1", Q.IQMGRoomType.IQMG_ROOM_TYPE_STANDARD, auth) == 0)
        ctx:Poll()
    )LUA");
    // The second entry adds no line because onEnter is gone, while onExit, still subscribed, has
    // logged the exit.
    EXPECT_EQ(Log(), "requested | enter 0  | route 3 | exit");
    // Removing the last handler leaves the event empty again, not holding a delegate with nothing
    // in it.
    EXPECT_FALSE(ZavContext::GetInstance()->OnEnterRoomCompleteEvent);
}

TEST_F(ZavContextScriptTest, TheSurfaceGivesConcreteTypesWritableStaticsAndClearErrors) {
    L.DoString(R"LUA(
        ctx = Q.ZavContext.GetInstance()
        assert(ctx == Q.IQMGContext.GetInstance())
        assert(ctx:GetRoomInner().Init ~= nil and ctx:GetAudioCtrlInner().Init ~= nil)
        assert(ctx:GetAudioEffectCtrlInner().Init ~= nil)
        assert(ctx:GetRoom() == ctx:GetRoomInner())
        ctx.mOpenID = "carol"
    )LUA");
    // The script's write is read back through the C++ instance, which shows that both sides hold
    // the same object and not a copy.
    EXPECT_EQ(ZavContext::GetInstance()->mOpenID, "carol");

    // The last row turns a comparison of enum values into 1 or 0, so that it fits the integer
    // table.
    const std::pair<const char*, int> constants[] = {
        {"Q.IQMGContext.LOG_LEVEL_VERBOSE", 4}, {"Q.IQMGContext.EVENT_ID_ENDPOINT_NO_AUDIO", 6},
        {"Q.IQMGAudioCtrl.AUDIOROUTE_OTHERS", -1}, {"Q.IQMGAudioCtrl.AUDIOROUTE_BLUETOOTH", 3},
        {"Q.IQMGAudioEffectCtrl.VOICE_TYPE_HUANG", 12}, {"Q.IQMGRoomType.IntToEnum(2) == Q.IQMGRoomType.IQMG_ROOM_TYPE_STANDARD and 1 or 0", 1},
    };
    for (const auto& [expr, value] : constants) EXPECT_EQ(Eval<int>(expr), value) << expr;
    L.DoString("Q.IQMGContext.LOG_LEVEL_INFO = 9");
    EXPECT_EQ(IQMGContext::LOG_LEVEL_INFO, 9);
    // The static is shared by the whole process, so the value is put back by hand. The check
    // before it is an EXPECT, which lets this line run even when that check fails.
    IQMGContext::LOG_LEVEL_INFO = 2;

    EXPECT_EQ(Eval<std::string>("Q.ZavAuthBuffer.MyLibName"), "vmxsdk");
    // No room: the library's 0 names no type and stays 0.
    EXPECT_TRUE(Eval<bool>("ctx:GetRoom():GetRoomType() == Q.IQMGRoomType.IntToEnum(0)"));

    // A missing authentication buffer is the caller's error; so is assigning an event.
    L.DoString("assert(ctx:Init('1400', 'alice') == 0) ctx:Poll()");
    EXPECT_TRUE(Contains(Error("ctx:EnterRoom('room-1', Q.IQMGRoomType.IQMG_ROOM_TYPE_STANDARD, nil)"),
                         "needs an authentication buffer"));
    // The missing buffer is refused before the library is called, so no entry is counted.
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_AVContext_EnterRoom"), 0);
    EXPECT_TRUE(Contains(Error("ctx.OnEnterRoomCompleteEvent = function() end"),
                         "can only appear on the left hand side of += or -="));
    // The count is 2 although one argument is written, because the colon call passes ctx itself as
    // the first.
    EXPECT_TRUE(Contains(Error("ctx:Init('1400')"), "no overload for method takes '2' arguments"));
    EXPECT_EQ(Eval<int>("Q.ZavAudioEffectCtrl.New():PlayEffect(1, 'a.wav', false, 1.0, 0.0, 1.0)"), 0);
}

}  // namespace
