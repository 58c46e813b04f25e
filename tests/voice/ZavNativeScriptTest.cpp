// Scripts reach the voice library through the raw entries of QuorrelMobileGaming.ZavNative and its
// status codes through ZavError, against the stand-in library in a bound state.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bindings/BindingsTestSupport.h"
#include "engine/Application.h"
#include "sdk/vmxsdk/VmxTestControl.h"
#include "voice/ZavError.h"
#include "voice/ZavNativeWrap.h"

namespace {

using bindings_test::Contains;

class ZavNativeScriptTest : public bindings_test::BoundStateTest {
protected:
    void SetUp() override {
        VmxTest_Reset();
        L.DoString("N = QuorrelMobileGaming.ZavNative; events = {}");
    }
    void TearDown() override {
        // A callback outlives the chunk that handed it over, so the callbacks are let go while L
        // still exists, ahead of stopping the context and resetting the library.
        QuorrelMobileGaming_ZavNativeWrap::ForgetScriptCallbacks();
        ZavSDK_AVContext_Stop(ZavSDK_AVContext_GetInstance());
        VmxTest_Reset();
    }
    // Joins what the callbacks have appended so far. Reading does not clear the table, so a later
    // check in the same test sees the earlier entries again; an empty table gives an empty string.
    std::string Events() { return Eval<std::string>("table.concat(events, ' | ')"); }
};

TEST_F(ZavNativeScriptTest, TheSixtySixCodesAreWritableAndCppSeesAScriptsWrite) {
    // The names and numbers are written out here instead of being taken from KIV_ZAV_ERRORS, so a
    // changed value in that list fails against this table. A code added to the list without a row
    // here fails the count of 66 further down.
    const std::vector<std::pair<const char*, int>> table = {
        {"OK", 0}, {"ERR_FAIL", 1}, {"ERR_REPETITIVE_OPERATION", 1001}, {"ERR_EXCLUSIVE_OPERATION", 1002},
        {"ERR_HAS_IN_THE_STATE", 1003}, {"ERR_INVALID_ARGUMENT", 1004}, {"ERR_TIMEOUT", 1005},
        {"ERR_NOT_IMPLEMENTED", 1006}, {"ERR_NOT_IN_MAIN_THREAD", 1007}, {"ERR_CONTEXT_NOT_START", 1101},
        {"ERR_ROOM_NOT_EXIST", 1201}, {"ERR_DEVICE_NOT_EXIST", 1301}, {"ERR_SERVER_FAILED", 10001},
        {"ERR_SERVER_NO_PERMISSION", 10003}, {"ERR_SERVER_REQUEST_ROOM_ADDRESS_FAIL", 10004},
        {"ERR_SERVER_CONNECT_ROOM_FAIL", 10005}, {"ERR_SERVER_FREE_FLOW_AUTH_FAIL", 10006},
        {"ERR_SERVER_ROOM_DISSOLVED", 10007}, {"ERR_IMLINK_UNKNOWN", 6999}, {"ERR_IMLINK_TIMEOUT", 7000},
        {"ERR_HTTP_REQ_FAIL", 7001}, {"ERR_UNKNOWN", 65536}, {"ERR_ACC_OPENFILE_FAILED", 2001},
        {"ERR_ACC_FILE_FORAMT_NOTSUPPORT", 2002}, {"ERR_ACC_DECODER_FAILED", 2003}, {"ERR_ACC_BAD_PARAM", 2004},
        {"ERR_ACC_MEMORY_ALLOC_FAILED", 2005}, {"ERR_ACC_CREATE_THREAD_FAILED", 2006}, {"ERR_ACC_NOT_STARTED", 2007},
        {"ERR_VOICE_RECORD_PARAM_NULL", 4097}, {"ERR_VOICE_RECORD_INIT_ERR", 4098},
        {"ERR_VOICE_RECORD_RECORDING_ERR", 4099}, {"ERR_VOICE_RECORD_NODATA_ERR", 4100},
        {"ERR_VOICE_RECORD_OPENFILE_ERR", 4101}, {"ERR_VOICE_RECORD_PERMISSION_MIC_ERR", 4102},
        {"ERR_VOICE_RECORD_AUDIO_TOO_SHORT", 4103}, {"ERR_VOICE_UPLOAD_FILE_ACCESSERROR", 8193},
        {"ERR_VOICE_UPLOAD_SIGN_CHECK_FAIL", 8194}, {"ERR_VOICE_UPLOAD_NETWORK_FAIL", 8195},
        {"ERR_VOICE_UPLOAD_GET_SIGN_NETWORK_FAIL", 8196}, {"ERR_VOICE_UPLOAD_GET_SIGN_RSP_NULL", 8197},
        {"ERR_VOICE_UPLOAD_GET_SIGN_RSP_INVALID", 8198}, {"ERR_VOICE_UPLOAD_SIGN_CHECK_EXPIRED", 8199},
        {"ERR_VOICE_UPLOAD_APPINFO_UNSET", 8200}, {"ERR_VOICE_DOWNLOAD_FILE_ACCESSERROR", 12289},
        {"ERR_VOICE_DOWNLOAD_SIGN_CHECK_FAIL", 12290}, {"ERR_VOICE_DOWNLOAD_NETWORK_FAIL", 12291},
        {"ERR_VOICE_DOWNLOAD_REMOTEFILE_ACCESSERROR", 12292}, {"ERR_VOICE_DOWNLOAD_GET_SIGN_NETWORK_FAIL", 12293},
        {"ERR_VOICE_DOWNLOAD_GET_SIGN_RSP_NULL", 12294}, {"ERR_VOICE_DOWNLOAD_GET_SIGN_RSP_INVALID", 12295},
        {"ERR_VOICE_DOWNLOAD_SIGN_CHECK_EXPIRED", 12296}, {"ERR_VOICE_DOWNLOAD_APPINFO_UNSET", 12297},
        {"ERR_VOICE_PLAYER_INIT_ERR", 20481}, {"ERR_VOICE_PLAYER_PLAYING_ERR", 20482},
        {"ERR_VOICE_PLAYER_PARAM_NULL", 20483}, {"ERR_VOICE_PLAYER_OPENFILE_ERR", 20484},
        {"ERR_VOICE_S2T_INTERNAL_ERROR", 32769}, {"ERR_VOICE_S2T_NETWORK_FAIL", 32770},
        {"ERR_VOICE_S2T_RSP_DATA_NULL", 32771}, {"ERR_VOICE_S2T_RSP_DATA_DECODE_FAIL", 32772},
        {"ERR_VOICE_S2T_SIGN_CHECK_EXPIRED", 32773}, {"ERR_VOICE_S2T_APPINFO_UNSET", 32774},
        {"ERR_VOICE_STREAMIN_RECORD_SUC_REC_FAIL", 32775}, {"ERR_VOICE_V2T_SIGN_CHECK_FAIL", 32776},
        {"ERR_VOICE_STREAMIN_UPLOADANDRECORD_SUC_REC_FAIL", 32777},
    };
    ASSERT_EQ(table.size(), 66u);
    // Each value is read by name through the script state, which tests the binding as well as the
    // number.
    for (const auto& [name, value] : table) {
        EXPECT_EQ(Eval<int>(std::string("QuorrelMobileGaming.ZavError.") + name), value) << name;
    }
    // The class declares exactly these, and none is 10002.
    int declared = 0;
// KIV_ZAV_ERRORS applies this macro to each entry of its list. The braces make every expansion a
// complete block, so the entries need no separator between them, and #Name puts the code's name
// into the failure text.
#define KIV_COUNT_CODE(Name, Value) \
    {                                \
        ++declared;                  \
        EXPECT_NE(Value, 10002) << #Name; \
    }
    KIV_ZAV_ERRORS(KIV_COUNT_CODE)
#undef KIV_COUNT_CODE
    EXPECT_EQ(declared, 66);

    // The codes are plain variables shared by both sides: the script's 5 shows up in C++, and the
    // 0 written back from C++ shows up in the script.
    L.DoString("QuorrelMobileGaming.ZavError.OK = 5");
    EXPECT_EQ(QuorrelMobileGaming::ZavError::OK, 5);
    // The variable is static and outlives this test, so OK must be 0 again before other code
    // compares a result with it.
    QuorrelMobileGaming::ZavError::OK = 0;
    EXPECT_EQ(Eval<int>("QuorrelMobileGaming.ZavError.OK"), 0);
    EXPECT_EQ(Eval<std::string>("type(tostring(QuorrelMobileGaming.ZavError.New()))"), "string");
}

TEST_F(ZavNativeScriptTest, AScriptReadsTheVersionAndTakesTheContextHandle) {
    // The value of same needs two things to hold: a second request returns an equal context
    // handle, and the room handle taken from the context is a different one.
    L.DoString(R"(
        version = N.ZavSDK_GetSDKVersion()
        ctx = N.ZavSDK_AVContext_GetInstance()
        same = N.ZavSDK_AVContext_GetInstance() == ctx and N.ZavSDK_AVContext_GetRoom(ctx) ~= ctx
    )");
    EXPECT_EQ(Eval<std::string>("version"), ZavSDK_GetSDKVersion());
    EXPECT_EQ(Eval<std::string>("type(ctx)"), "userdata");
    // The script holds the library's own pointer, not a wrapper, so it equals the pointer C++ gets
    // from the same entry.
    EXPECT_EQ(Global<void*>("ctx"), ZavSDK_AVContext_GetInstance());
    EXPECT_TRUE(Eval<bool>("same"));
    EXPECT_EQ(Eval<std::string>("N.MyLibName"), "vmxsdk");

    // Null and empty text must stay distinct on the way to a script: a null pointer becomes nil,
    // while "" becomes an empty string.
    VmxTest_SetSDKVersion(nullptr);
    VmxTest_SetQualityTips(nullptr);
    EXPECT_TRUE(Eval<bool>("N.ZavSDK_GetSDKVersion() == nil"));
    EXPECT_TRUE(Eval<bool>("N.ZavSDK_AVRoom_GetQualityTips(N.ZavSDK_AVContext_GetRoom(ctx)) == nil"));
    VmxTest_SetSDKVersion("");
    EXPECT_TRUE(Eval<bool>("N.ZavSDK_GetSDKVersion() == ''"));
}

TEST_F(ZavNativeScriptTest, AScriptCallbackStartsTheContextAndHearsOnlyFromThePoll) {
    // Here the delegate is built explicitly with an owner table, which arrives as the function's
    // first argument; that is how self.name gives "lobby". The brackets around info make an empty
    // string visible as [].
    L.DoString(R"(
        ctx = N.ZavSDK_AVContext_GetInstance()
        local owner = {name = 'lobby'}
        local cb = QuorrelMobileGaming.ZavCallback(function(self, result, info)
            events[#events + 1] = self.name .. ' ' .. result .. ' [' .. info .. ']'
        end, owner)
        result = N.ZavSDK_AVContext_Start(ctx, '1400', 'user-1', cb)
        before = #events
        startedBefore = N.ZavSDK_AVContext_IsContextStarted(ctx)
        delivered = N.ZavSDK_Poll()
    )");
    // A result of 0 says that the start was accepted, not that it is done. Until the poll runs, no
    // event has been logged and the context does not count as started.
    EXPECT_EQ(Eval<int>("result"), 0);
    EXPECT_EQ(Eval<int>("before"), 0);
    EXPECT_FALSE(Eval<bool>("startedBefore"));
    // Poll returns how many callbacks it delivered: 1 for the start, then 0 on the next poll,
    // because a completion is handed out once.
    EXPECT_EQ(Eval<int>("delivered"), 1);
    EXPECT_EQ(Events(), "lobby 0 []");
    EXPECT_TRUE(Eval<bool>("N.ZavSDK_AVContext_IsContextStarted(ctx)"));
    EXPECT_EQ(Eval<int>("N.ZavSDK_Poll()"), 0);
    EXPECT_EQ(Events(), "lobby 0 []");
}

TEST_F(ZavNativeScriptTest, AScriptEntersARoomOnTheRawEntriesAndHearsItsMembers) {
    // Plain functions are passed straight in as callbacks here, and Start gets nil since its
    // completion is of no interest. The auth string holds four unprintable bytes, so its length
    // travels separately as #auth, which is 4. The member list is an array counted from 0 with a
    // Length, unlike a Lua table, and may be nil, so the handler tests it before indexing.
    L.DoString(R"(
        ctx = N.ZavSDK_AVContext_GetInstance()
        N.ZavSDK_AVContext_Start(ctx, '1400', 'user-1', nil)
        N.ZavSDK_Poll()
        local function add(text) events[#events + 1] = text end
        local auth = string.char(1, 2, 3, 4)
        result = N.ZavSDK_AVContext_EnterRoom(ctx, 'room-7', auth, #auth, 2, 0, 0,
            function(code, info) add('enter ' .. code) end,
            function() add('exit') end,
            function(code, info) add('lost ' .. code .. ' ' .. info) end,
            function(id, count, list)
                if list == nil then add('members ' .. id .. ' ' .. count .. ' none')
                else add('members ' .. id .. ' ' .. count .. ' ' .. list.Length .. ' ' .. list[0] .. list[2]) end
            end,
            function(t) add('type ' .. t) end,
            function(kind, id, open) add('device ' .. kind .. ' ' .. id .. ' ' .. tostring(open)) end,
            function() add('ready') end)
        N.ZavSDK_Poll()
        entered = N.ZavSDK_AVContext_IsRoomEntered(ctx)
    )");
    EXPECT_EQ(Eval<int>("result"), 0);
    EXPECT_TRUE(Eval<bool>("entered"));
    EXPECT_EQ(Events(), "enter 0");
    // Poll leaves no entry in the call log, so IsRoomEntered is the last one and EnterRoom stands
    // just before it, at count - 2. The log shows a buffer by its size and a callback as fn.
    EXPECT_EQ(std::string(VmxTest_Call(VmxTest_CallCount() - 2)),
              "ZavSDK_AVContext_EnterRoom(context, \"room-7\", 4 bytes, 4, 2, 0, 0, fn, fn, fn, fn, fn, fn, fn)");

    const char* ids[] = {"u1", "u2", "u3"};
    // The first update carries id 1, count 3 and three names, which the handler logs as "1 3 3
    // u1u3". The second has a count of 1 but a null list, and must reach the script as nil.
    VmxTest_InjectEndpointsUpdate(1, 3, ids);
    VmxTest_InjectEndpointsUpdate(2, 1, nullptr);
    VmxTest_InjectRoomTypeChanged(3);
    // The 0 has to arrive as the boolean false. As a number it would count as true in a Lua
    // condition.
    VmxTest_InjectDeviceStateChanged(1, "mic-0", 0);
    VmxTest_InjectAudioReady();
    VmxTest_InjectRoomDisconnect(10007, "dissolved");
    // One poll delivers all six injected events in the order of injection. The exit handler stays
    // silent, because a lost connection goes to the disconnect handler.
    L.DoString("N.ZavSDK_Poll()");
    EXPECT_EQ(Events(), "enter 0 | members 1 3 3 u1u3 | members 2 1 none | type 3 | device 1 mic-0 false | ready | "
                        "lost 10007 dissolved");
}

TEST_F(ZavNativeScriptTest, AFailingScriptCallbackIsLoggedAndTheRestOfThePollArrives) {
    L.DoString(R"(
        ctx = N.ZavSDK_AVContext_GetInstance()
        audio = N.ZavSDK_AVContext_GetAudioCtrl(ctx)
        N.ZavSDK_AVAudioCtrl_SetAudioRouteChangeCallback(audio, function(code) error('route handler broke') end)
        N.ZavSDK_AVAudioCtrl_StartAccompany(audio, '/music/a.mp3', false, 1, 0,
            function(code, finished, file) events[#events + 1] = file .. ' ' .. tostring(finished) end)
    )");
    std::vector<std::string> errors;
    // The handler holds a reference to the local errors, so it must be removed before the test
    // returns. No ASSERT stands between adding and removing it, since a failing one would return
    // early and leave it registered.
    const auto handler = engine::Application::AddLogHandler(
        [&errors](const std::string& message, const std::string&, engine::LogType type) {
            if (type == engine::LogType::Error) errors.push_back(message);
        });
    // The failing callback is queued first, so the accompany event shows that delivery goes on
    // after a script error.
    VmxTest_InjectAudioRouteChange(2);
    VmxTest_InjectAccompanyFinished(0);
    // The count is 2 because the callback that raised an error still counts as delivered.
    EXPECT_EQ(Eval<int>("N.ZavSDK_Poll()"), 2);
    engine::Application::RemoveLogHandler(handler);
    EXPECT_EQ(Events(), "/music/a.mp3 true");
    // An ASSERT, since the next lines index errors[0]. The logged message carries both the
    // delegate's type and the script's own error text.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Contains(errors[0], "QuorrelMobileGaming.ZavAudioRouteChangeCallback failed"));
    EXPECT_TRUE(Contains(errors[0], "route handler broke"));
    // A nil callback reaches the library as none.
    L.DoString("N.ZavSDK_AVAudioCtrl_SetAudioRouteChangeCallback(audio, nil)");
    EXPECT_STREQ(VmxTest_State("routeCallback"), "0");
}

TEST_F(ZavNativeScriptTest, WrongCallsAreScriptErrorsAndReachNoEntry) {
    struct Case {
        const char* code;
        const char* error;
    };
    // The handles are fetched before the call count is taken, so fetching them does not disturb
    // the comparison after the loop.
    L.DoString("ctx = N.ZavSDK_AVContext_GetInstance(); room = N.ZavSDK_AVContext_GetRoom(ctx)");
    const int32_t calls = VmxTest_CallCount();
    // The cases cover a missing argument, one too many, a length above the bytes given (8 for
    // 'abc', 3 for 'ab'), a vector of two numbers where three are needed, a string in place of a
    // handle, and an entry that scripts cannot call at all. Error runs the code and returns the
    // script's error message.
    for (const Case c : {
             Case{"N.ZavSDK_AVContext_Start(ctx, '1400')",
                  "invalid arguments to method: QuorrelMobileGaming.ZavNative.ZavSDK_AVContext_Start"},
             Case{"N.ZavSDK_Poll(1)", "invalid arguments to method: QuorrelMobileGaming.ZavNative.ZavSDK_Poll"},
             // A length beyond the bytes given would make the library read past them.
             Case{"N.ZavSDK_PTT_ApplyPTTAuthbuffer(N.ZavSDK_PTT_GetInstance(), 'abc', 8)",
                  "invalid arguments to method: QuorrelMobileGaming.ZavNative.ZavSDK_PTT_ApplyPTTAuthbuffer"},
             Case{"N.ZavSDK_AVContext_EnterRoom(ctx, 'r', 'ab', 3, 1, 0, 0, nil, nil, nil, nil, nil, nil, nil)",
                  "invalid arguments to method: QuorrelMobileGaming.ZavNative.ZavSDK_AVContext_EnterRoom"},
             Case{"N.ZavSDK_AVRoom_UpdateSelfPosition(room, {1, 2, 3}, {0, 0, 1}, {1, 0}, {0, 1, 0}, 3)",
                  "invalid arguments to method: QuorrelMobileGaming.ZavNative.ZavSDK_AVRoom_UpdateSelfPosition"},
             Case{"N.ZavSDK_AVContext_Stop('ctx')", "lightuserdata expected"},
             Case{"N.ZavSDK_AuthBuffer_GenAuthBuffer(1, 'r', 'o', 'k', '', 0)", "attempt to call"},
         }) {
        EXPECT_TRUE(Contains(Error(c.code), c.error)) << c.code;
    }
    // Lua evaluates arguments before the call, so ZavSDK_PTT_GetInstance had already run when
    // ApplyPTTAuthbuffer turned down the length of 8.
    EXPECT_EQ(VmxTest_CallCount(), calls + 1);  // only the message object's handle was fetched
    // The right call reaches the library with the floats it was given.
    EXPECT_EQ(Eval<int>("N.ZavSDK_AVRoom_UpdateSelfPosition(room, {1, 2, 3}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 3)"), 0);
    EXPECT_STREQ(VmxTest_State("position"), "[1 2 3] [0 0 1] [1 0 0] [0 1 0]");
    // Scripts can read MyLibName but not assign it; the error names the field.
    EXPECT_TRUE(Contains(Error("N.MyLibName = 'other'"), "MyLibName"));
}

}  // namespace
