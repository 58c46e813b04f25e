// The stand-in voice library through its C entries and its test control: callbacks only from the
// poll, in order, never from a nested poll; the context, room, audio and accompaniment rules; the
// authentication buffer's bounds and its key kept out of the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/vmxsdk/VmxTestControl.h"
#include "voice/VmxSdk.h"

namespace {

// The callbacks are plain C function pointers with no user-data argument, so they can't reach the
// fixture and write to this shared list instead.
std::vector<std::string> events;

void Add(std::string e) { events.push_back(std::move(e)); }
// Quotes a text and leaves null bare, so the two look different in the expected lines. The test
// comes first because std::string can't be built from a null pointer.
std::string Q(const char* s) { return s ? "'" + std::string(s) + "'" : "null"; }

void OnStart(int32_t r, const char* e) { Add("start " + std::to_string(r) + " " + Q(e)); }
void OnEnter(int32_t r, const char* e) { Add("enter " + std::to_string(r) + " " + Q(e)); }
void OnExit() { Add("exit"); }
void OnDisconnect(int32_t r, const char* e) { Add("disconnect " + std::to_string(r) + " " + Q(e)); }
// Writes the id, the count and then each name: a and b under id 1 give "members 1 2 a b". A null
// list becomes nolist and the loop is skipped, because the count may be above zero even then, as
// in "members 2 1 nolist".
void OnEndpoints(int32_t id, int32_t count, const char* const* list) {
    std::string e = "members " + std::to_string(id) + " " + std::to_string(count);
    if (list == nullptr) {
        e += " nolist";
    } else {
        for (int32_t i = 0; i < count; ++i) e += " " + std::string(list[i]);
    }
    Add(e);
}
void OnRoomType(int32_t t) { Add("roomtype " + std::to_string(t)); }
void OnDevice(int32_t type, const char* id, int32_t open) {
    Add("device " + std::to_string(type) + " " + Q(id) + " " + std::to_string(open));
}
void OnAudioReady() { Add("ready"); }
void OnChangeType(int32_t r, const char* e) { Add("changed " + std::to_string(r) + " " + Q(e)); }
void OnAudio(int32_t on, int32_t r, const char*) { Add("audio " + std::to_string(on) + " " + std::to_string(r)); }
void OnRoute(int32_t code) { Add("route " + std::to_string(code)); }
void OnAccompany(int32_t code, int32_t finished, const char* file) {
    Add("accompany " + std::to_string(code) + " " + std::to_string(finished) + " " + Q(file));
}
void OnRecord(int32_t, const char*) { Add("record"); }
void OnUpload(int32_t, const char*, const char*) { Add("upload"); }
void OnDownload(int32_t, const char*, const char*) { Add("download"); }
void OnPlay(int32_t, const char*) { Add("play"); }
void OnText(int32_t, const char*, const char*) { Add("text"); }
void OnStream(int32_t, const char*, const char*, const char*) { Add("stream"); }

// Callers pass the length 4 as a literal, so a change of size here must be made there as well.
const uint8_t kAuth[] = {1, 2, 3, 4};

// Holds the handles and the steps the tests share. The library keeps one global state behind its C
// functions, so each test starts and ends with a reset.
class VmxStandInTest : public ::testing::Test {
protected:
    // Fetches the handles before the reset, so that these calls are gone from the log when a test
    // starts; the authentication test relies on this when it expects its own call as the first
    // line. The handles stay usable after the reset.
    void SetUp() override {
        ctx = ZavSDK_AVContext_GetInstance();
        room = ZavSDK_AVContext_GetRoom(ctx);
        audio = ZavSDK_AVContext_GetAudioCtrl(ctx);
        ptt = ZavSDK_PTT_GetInstance();
        VmxTest_Reset();
        events.clear();
    }
    void TearDown() override { VmxTest_Reset(); }

    // Starts the context and delivers the start. The poll must return exactly 1, so nothing else
    // may be queued at this point. A failed ASSERT returns from this helper only, not from the
    // test that called it.
    void StartContext() {
        ASSERT_EQ(ZavSDK_AVContext_Start(ctx, "1400", "user-1", &OnStart), 0);
        ASSERT_EQ(ZavSDK_Poll(), 1);
    }
    // Returns the library's code without polling, so a test can check a refusal or the time
    // between request and delivery. The 4 is the length of kAuth and the 2 the room type, which
    // GetRoomType later gives back.
    int32_t Enter(const char* roomID = "room-7") {
        return ZavSDK_AVContext_EnterRoom(ctx, roomID, kAuth, 4, 2, 0, 0, &OnEnter, &OnExit, &OnDisconnect,
                                          &OnEndpoints, &OnRoomType, &OnDevice, &OnAudioReady);
    }
    // Leaves an entered room and an empty event list, so that later expectations hold only what
    // the test itself causes.
    void EnterRoom() {
        StartContext();
        ASSERT_EQ(Enter(), 0);
        ASSERT_EQ(ZavSDK_Poll(), 1);
        events.clear();
    }
    static std::string State(const char* key) {
        // Null has to be caught here, since turning it into a std::string is undefined.
        const char* v = VmxTest_State(key);
        return v ? v : "<none>";
    }
    static std::vector<std::string> Log() {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < VmxTest_CallCount(); ++i) lines.emplace_back(VmxTest_Call(i));
        return lines;
    }

    void* ctx = nullptr;
    void* room = nullptr;
    void* audio = nullptr;
    void* ptt = nullptr;
};

// The order of the calls carries this test. Stop comes before Start because it would drop a start
// still waiting, and the room is entered after the first poll because that needs a started
// context. Callbacks passed along the way collect in the queue, where the counts below find them.
TEST_F(VmxStandInTest, EveryEntryIsLoggedAndNothingArrivesBeforeThePoll) {
    const float v[3] = {1, 2, 3};
    uint8_t buffer[64];
    // Every entry once (but the poll), in an order the library accepts.
    ZavSDK_GetSDKVersion();
    ZavSDK_SetAppVersion("3.2.1");
    ZavSDK_AuthBuffer_GenAuthBuffer(1400, "room-7", "user-1", "k", buffer, sizeof buffer);
    ZavSDK_AVContext_GetInstance();
    ZavSDK_AVContext_SetTestEnv(ctx, 1);
    ZavSDK_AVContext_SetLogLevel(ctx, 3, 1, 0);
    ZavSDK_AVContext_SetLogPath(ctx, "/tmp/voice");
    ZavSDK_AVContext_SetAdvanceParams(ctx, "Mode", "fast");
    ZavSDK_AVContext_SetRecvMixStreamCount(ctx, 4);
    ZavSDK_AVContext_Stop(ctx);
    ZavSDK_AVContext_Destroy(ctx);
    EXPECT_EQ(ZavSDK_AVContext_Start(ctx, "1400", "user-1", &OnStart), 0);
    ZavSDK_AVContext_IsContextStarted(ctx);
    ZavSDK_AVContext_IsRoomEntered(ctx);
    ZavSDK_AVContext_GetRoom(ctx);
    ZavSDK_AVContext_GetAudioCtrl(ctx);
    ZavSDK_AVRoom_GetQualityTips(room);
    ZavSDK_AVRoom_GetRoomType(room);
    ZavSDK_AVRoom_ChangeGameAudioMode(room, 1);
    ZavSDK_AVRoom_UpdateAudioRecvRange(room, 50);
    ZavSDK_AVRoom_UpdateSelfPosition(room, v, v, v, v, 3);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_SetVoiceType(audio, 2), 0);
    ZavSDK_AVAudioCtrl_SetKaraokeType(audio, 1);
    ZavSDK_AVAudioCtrl_EnableAudioCaptureDevice(audio, 1);
    ZavSDK_AVAudioCtrl_EnableAudioPlayDevice(audio, 1);
    ZavSDK_AVAudioCtrl_IsAudioCaptureDeviceEnabled(audio);
    ZavSDK_AVAudioCtrl_IsAudioPlayDeviceEnabled(audio);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_EnableAudioSend(audio, 1, &OnAudio), 0);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_EnableAudioRecv(audio, 0, &OnAudio), 0);
    ZavSDK_AVAudioCtrl_IsAudioSendEnabled(audio);
    ZavSDK_AVAudioCtrl_IsAudioRecvEnabled(audio);
    ZavSDK_AVAudioCtrl_PauseAudio(audio);
    ZavSDK_AVAudioCtrl_ResumeAudio(audio);
    ZavSDK_AVAudioCtrl_GetMicLevel(audio);
    ZavSDK_AVAudioCtrl_SetMicVolume(audio, 150);
    ZavSDK_AVAudioCtrl_GetMicVolume(audio);
    ZavSDK_AVAudioCtrl_GetSpeakerLevel(audio);
    ZavSDK_AVAudioCtrl_SetSpeakerVolume(audio, 80);
    ZavSDK_AVAudioCtrl_GetSpeakerVolume(audio);
    ZavSDK_AVAudioCtrl_SetAudioRouteChangeCallback(audio, &OnRoute);
    ZavSDK_AVAudioCtrl_GetVolumeByUin(audio, "user-2");
    ZavSDK_AVAudioCtrl_EnableLoopBack(audio, 1);
    ZavSDK_AVAudioCtrl_AddAudioBlackList(audio, "user-3");
    ZavSDK_AVAudioCtrl_RemoveAudioBlackList(audio, "user-3");
    ZavSDK_AVAudioCtrl_InitSpatializer(audio, "/models/3d.bin");
    ZavSDK_AVAudioCtrl_EnableSpatializer(audio, 1, 0);
    ZavSDK_AVAudioCtrl_IsEnableSpatializer(audio);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_StartAccompany(audio, "/music/a.mp3", 1, 2, 0, &OnAccompany), 0);
    ZavSDK_AVAudioCtrl_IsAccompanyPlayEnd(audio);
    ZavSDK_AVAudioCtrl_PauseAccompany(audio);
    ZavSDK_AVAudioCtrl_ResumeAccompany(audio);
    ZavSDK_AVAudioCtrl_EnableAccompanyPlay(audio, 1);
    ZavSDK_AVAudioCtrl_EnableAccompanyLoopBack(audio, 0);
    ZavSDK_AVAudioCtrl_SetAccompanyVolume(audio, 90);
    ZavSDK_AVAudioCtrl_GetAccompanyVolume(audio);
    ZavSDK_AVAudioCtrl_GetAccompanyFileTotalTimeByMs(audio);
    ZavSDK_AVAudioCtrl_SetAccompanyFileCurrentPlayedTimeByMs(audio, 1000);
    ZavSDK_AVAudioCtrl_GetAccompanyFileCurrentPlayedTimeByMs(audio);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_StopAccompany(audio, 0), 0);
    ZavSDK_PTT_GetInstance();
    ZavSDK_PTT_SetAppInfo(ptt, "1400", "user-1");
    ZavSDK_PTT_SetMaxMessageLength(ptt, 60000);
    ZavSDK_PTT_StartRecording(ptt, "/data/vmxAudio.silk", &OnRecord);
    ZavSDK_PTT_GetRecordingLevel(ptt);
    ZavSDK_PTT_StopRecording(ptt);
    ZavSDK_PTT_CancelRecording(ptt);
    ZavSDK_PTT_ApplyPTTAuthbuffer(ptt, kAuth, 4);
    ZavSDK_PTT_UploadRecordedFile(ptt, "/data/vmxAudio.silk", &OnUpload);
    ZavSDK_PTT_DownloadRecordedFile(ptt, "file-1", "/data/in.silk", &OnDownload);
    ZavSDK_PTT_StartPlayFile(ptt, "/data/in.silk", &OnPlay);
    ZavSDK_PTT_GetPlayingLevel(ptt);
    ZavSDK_PTT_StopPlayFile(ptt);
    ZavSDK_PTT_GetFileSize(ptt, "/data/in.silk");
    ZavSDK_PTT_GetVoiceFileDuration(ptt, "/data/in.silk");
    ZavSDK_PTT_SpeechToText(ptt, "file-1", "cmn-Hans-CN", "cmn-Hans-CN", &OnText);
    ZavSDK_PTT_StartRecordingWithStreamingRecognition(ptt, "/tmp/vmxAudio.silk", "cmn-Hans-CN", &OnStream);
    // The room entries last: they need the start delivered.
    EXPECT_TRUE(events.empty());
    // Without this wait the pending count would depend on how far the transfers had got.
    ASSERT_EQ(VmxTest_WaitTransfers(5000), 1);
    // Start, send, receive, accompaniment stopped, the short recording and the three transfers
    // (no service is set); the playback has no file and the streaming recording still runs.
    EXPECT_EQ(VmxTest_Pending(), 8);
    EXPECT_EQ(ZavSDK_Poll(), 8);
    for (const char* e : {"record", "upload", "download", "play", "text", "stream"}) {
        const bool reported = e != std::string("play") && e != std::string("stream");
        EXPECT_EQ(std::count(events.begin(), events.end(), e), reported ? 1 : 0) << e;
    }
    events.clear();
    // Taken after the long list so that the five room calls below can be counted apart from it.
    // Refused calls are logged like accepted ones, so the two that return 1201 count as well.
    const int32_t before = VmxTest_CallCount();
    EXPECT_EQ(Enter(), 0);
    EXPECT_EQ(ZavSDK_AVContext_ExitRoom(ctx), 1201);  // not entered until the poll
    EXPECT_EQ(ZavSDK_AVRoom_ChangeRoomType(room, 3, &OnChangeType), 1201);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(VmxTest_Pending(), 1);
    EXPECT_EQ(ZavSDK_Poll(), 1);
    EXPECT_EQ(ZavSDK_AVContext_ExitRoom(ctx), 0);
    // Still accepted after the exit, because ExitRoom only queues it: the room counts as entered
    // until the next poll.
    EXPECT_EQ(ZavSDK_AVRoom_ChangeRoomType(room, 3, &OnChangeType), 0);
    EXPECT_EQ(VmxTest_CallCount(), before + 5);
    EXPECT_EQ(events, (std::vector<std::string>{"enter 0 ''"}));
    EXPECT_EQ(ZavSDK_Poll(), 2);
    EXPECT_EQ(events, (std::vector<std::string>{"enter 0 ''", "exit", "changed 0 ''"}));

    std::set<std::string> names;
    // Cutting each line at the bracket leaves the entry's name, and the set counts entries, not
    // calls: ExitRoom was called twice but adds one name.
    for (const std::string& line : Log()) names.insert(line.substr(0, line.find('(')));
    EXPECT_EQ(names.size(), 79u);  // all 80 entries but the poll, which is counted instead
    EXPECT_EQ(names.count("ZavSDK_Poll"), 0u);
    EXPECT_EQ(VmxTest_PollCount(), 3);
}

// Queues four callbacks, of which the third polls again and queues a fifth. The outer poll must
// return 4 and leave the fifth for the next one, so a callback that queues more can't keep a
// single poll running.
TEST_F(VmxStandInTest, APollDeliversInOrderOnlyWhatWasQueuedAndNothingWhenNested) {
    // Static so that the lambda can use it without a capture, which would stop it from converting
    // to a C function pointer. The -1 tells a nested poll that returned 0 from one that never ran.
    static int nested = -1;
    EnterRoom();
    const char* ids[] = {"a", "b"};
    VmxTest_InjectEndpointsUpdate(1, 2, ids);
    VmxTest_InjectAudioReady();
    ZavSDK_AVAudioCtrl_SetAudioRouteChangeCallback(audio, [](int32_t code) {
        Add("route " + std::to_string(code));
        nested = ZavSDK_Poll();                     // inside a callback: nothing
        VmxTest_InjectRoomTypeChanged(3);           // queued for the next poll
    });
    VmxTest_InjectAudioRouteChange(2);
    VmxTest_InjectRoomDisconnect(10005, "lost");
    EXPECT_EQ(ZavSDK_Poll(), 4);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"members 1 2 a b", "ready", "route 2", "disconnect 10005 'lost'"}));
    // Delivering the disconnect also ends the entered state, with no call to ExitRoom.
    EXPECT_EQ(ZavSDK_AVContext_IsRoomEntered(ctx), 0);
    EXPECT_EQ(ZavSDK_Poll(), 1);
    EXPECT_EQ(events.back(), "roomtype 3");
    EXPECT_EQ(ZavSDK_Poll(), 0);

    // Handles are stable and distinct.
    EXPECT_EQ(ZavSDK_AVContext_GetInstance(), ctx);
    EXPECT_EQ(ZavSDK_AVContext_GetRoom(ctx), room);
    EXPECT_EQ(ZavSDK_AVContext_GetAudioCtrl(ctx), audio);
    EXPECT_EQ(ZavSDK_PTT_GetInstance(), ptt);
    EXPECT_EQ((std::set<void*>{ctx, room, audio, ptt}).size(), 4u);
    EXPECT_EQ(ZavSDK_AVContext_GetRoom(room), nullptr);  // a handle of the wrong kind
}

// The exception passes through the poll to its caller. The callback that threw is off the queue by
// then and the one behind it is still there, so the second poll returns 1 and gives only route 2.
TEST_F(VmxStandInTest, ACallbackThatThrowsLosesNoLaterCallback) {
    ZavSDK_AVAudioCtrl_SetAudioRouteChangeCallback(audio, [](int32_t code) {
        if (code == 1) throw std::runtime_error("caller's handler failed");
        Add("route " + std::to_string(code));
    });
    VmxTest_InjectAudioRouteChange(1);
    VmxTest_InjectAudioRouteChange(2);
    EXPECT_THROW(ZavSDK_Poll(), std::runtime_error);
    EXPECT_EQ(ZavSDK_Poll(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"route 2"}));
}

// A start is first queued, when IsContextStarted is still 0 and a second start gets 1001. A stop
// at that stage drops it; otherwise the next poll delivers it and the context counts as started.
TEST_F(VmxStandInTest, TheContextStartsFromThePollAndStopCancelsAStartNotDelivered) {
    EXPECT_EQ(ZavSDK_AVContext_Stop(ctx), 0);  // not started: still 0
    EXPECT_EQ(ZavSDK_AVContext_Start(ctx, "1400", "user-1", &OnStart), 0);
    EXPECT_EQ(ZavSDK_AVContext_IsContextStarted(ctx), 0);
    EXPECT_EQ(ZavSDK_AVContext_Start(ctx, "1400", "user-1", &OnStart), 1001);
    EXPECT_EQ(ZavSDK_AVContext_Stop(ctx), 0);
    EXPECT_EQ(ZavSDK_Poll(), 0);  // the start was dropped
    EXPECT_TRUE(events.empty());

    StartContext();
    EXPECT_EQ(events, (std::vector<std::string>{"start 0 ''"}));
    EXPECT_EQ(ZavSDK_AVContext_IsContextStarted(ctx), 1);
    EXPECT_EQ(State("sdkAppId") + "/" + State("openId"), "1400/user-1");

    // Bad arguments are refused with 1004 and queue nothing.
    EXPECT_EQ(ZavSDK_AVContext_Stop(room), 1004);
    // Stops the context first, so that the codes below come from the arguments and not from a
    // context that already runs.
    ZavSDK_AVContext_Stop(ctx);
    EXPECT_EQ(ZavSDK_AVContext_Start(ctx, nullptr, "user-1", &OnStart), 1004);
    EXPECT_EQ(ZavSDK_AVContext_Start(nullptr, "1400", "user-1", &OnStart), 1004);
    EXPECT_EQ(VmxTest_Pending(), 0);

    // What the context records.
    ZavSDK_AVContext_SetLogLevel(ctx, 4, 1, 0);
    ZavSDK_AVContext_SetLogPath(ctx, "/logs");
    ZavSDK_AVContext_SetTestEnv(ctx, 1);
    ZavSDK_AVContext_SetAdvanceParams(ctx, "Codec", "opus");
    ZavSDK_AVContext_SetRecvMixStreamCount(ctx, 6);
    // One comparison covers all the setters: the values join as 4, 1, 0, /logs, 1, opus and 6, in
    // the order of the State calls.
    EXPECT_EQ(State("logLevel") + State("logWrite") + State("logPrint") + State("logPath") + State("testEnv") +
                  State("advance:Codec") + State("mixCount"),
              "410/logs1opus6");
}

// EnterRoom answers twice: the return value says whether the request was taken, the callback how
// it ended. Refusals depend on the state: 1101 without a started context, 1001 while a request
// waits for the poll, 1003 once inside.
TEST_F(VmxStandInTest, RoomsNeedAStartedContextAndReportTheInjectedResult) {
    EXPECT_EQ(Enter(), 1101);
    StartContext();
    events.clear();
    // Sets what the callback reports; the call itself still returns 0. The failed entry leaves the
    // room not entered and does not block the next attempt.
    VmxTest_SetEnterRoomResult(1004, "bad auth");
    EXPECT_EQ(Enter(), 0);
    EXPECT_EQ(Enter(), 1001);  // one entry at a time
    ZavSDK_Poll();
    EXPECT_EQ(ZavSDK_AVContext_IsRoomEntered(ctx), 0);
    VmxTest_SetEnterRoomResult(0, "");
    EXPECT_EQ(Enter(), 0);
    ZavSDK_Poll();
    EXPECT_EQ(ZavSDK_AVContext_IsRoomEntered(ctx), 1);
    EXPECT_EQ(Enter(), 1003);
    EXPECT_EQ(ZavSDK_AVRoom_GetRoomType(room), 2);  // the type it entered with
    EXPECT_EQ(State("roomID"), "room-7");

    const char* ids[] = {"u1", "u2", "u3"};
    VmxTest_InjectEndpointsUpdate(5, 3, ids);
    VmxTest_InjectEndpointsUpdate(2, 1, nullptr);
    VmxTest_InjectDeviceStateChanged(1, "mic-0", 1);
    EXPECT_EQ(ZavSDK_AVRoom_ChangeRoomType(room, 3, &OnChangeType), 0);
    ZavSDK_Poll();
    EXPECT_EQ(ZavSDK_AVRoom_GetRoomType(room), 3);
    // GetRoomType hands through what the test control set, even a negative number.
    for (int32_t t : {7, -1}) {
        VmxTest_SetRoomType(t);
        EXPECT_EQ(ZavSDK_AVRoom_GetRoomType(room), t);
    }
    EXPECT_EQ(ZavSDK_AVContext_ExitRoom(ctx), 0);
    ZavSDK_Poll();
    EXPECT_EQ(ZavSDK_AVContext_IsRoomEntered(ctx), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"enter 1004 'bad auth'", "enter 0 ''", "members 5 3 u1 u2 u3",
                                                "members 2 1 nolist", "device 1 'mic-0' 1", "changed 0 ''", "exit"}));

    // Texts the library may not have.
    EXPECT_NE(ZavSDK_AVRoom_GetQualityTips(room), nullptr);
    // Both getters can return null, so a caller has to test the pointer before reading the text.
    VmxTest_SetQualityTips(nullptr);
    VmxTest_SetSDKVersion(nullptr);
    EXPECT_EQ(ZavSDK_AVRoom_GetQualityTips(room), nullptr);
    EXPECT_EQ(ZavSDK_GetSDKVersion(), nullptr);
    VmxTest_SetSDKVersion("9.9");
    EXPECT_STREQ(ZavSDK_GetSDKVersion(), "9.9");
}

TEST_F(VmxStandInTest, AudioSwitchesVolumesAndTheRouteCallback) {
    struct VolumeCase {
        int32_t volume;
        int32_t result;
        int32_t after;
    };
    // The cases run in order on the same state, so each expected volume depends on the case
    // before: 200 is accepted, then 201 and -1 get 1004 and leave the 200 in place.
    for (const VolumeCase c : {VolumeCase{0, 0, 0}, VolumeCase{200, 0, 200}, VolumeCase{201, 1004, 200},
                               VolumeCase{-1, 1004, 200}}) {
        EXPECT_EQ(ZavSDK_AVAudioCtrl_SetMicVolume(audio, c.volume), c.result) << c.volume;
        EXPECT_EQ(ZavSDK_AVAudioCtrl_GetMicVolume(audio), c.after) << c.volume;
        EXPECT_EQ(ZavSDK_AVAudioCtrl_SetSpeakerVolume(audio, c.volume), c.result) << c.volume;
        EXPECT_EQ(ZavSDK_AVAudioCtrl_GetSpeakerVolume(audio), c.after) << c.volume;
    }
    VmxTest_SetMicLevel(37);
    VmxTest_SetSpeakerLevel(12);
    VmxTest_SetVolumeByUin("user-2", 55);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_GetMicLevel(audio), 37);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_GetSpeakerLevel(audio), 12);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_GetVolumeByUin(audio, "user-2"), 55);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_GetVolumeByUin(audio, nullptr), 0);

    EXPECT_EQ(ZavSDK_AVAudioCtrl_IsAudioCaptureDeviceEnabled(audio), 0);
    ZavSDK_AVAudioCtrl_EnableAudioCaptureDevice(audio, 1);
    // Without a completion the switch still takes effect, and nothing is queued. With one, as in
    // the first test, a report waits for the poll.
    ZavSDK_AVAudioCtrl_EnableAudioSend(audio, 1, nullptr);  // the layer passes no completion
    EXPECT_EQ(ZavSDK_AVAudioCtrl_IsAudioCaptureDeviceEnabled(audio), 1);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_IsAudioSendEnabled(audio), 1);
    EXPECT_EQ(VmxTest_Pending(), 0);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_EnableAudioCaptureDevice(ctx, 1), 1004);

    ZavSDK_AVAudioCtrl_AddAudioBlackList(audio, "u1");
    ZavSDK_AVAudioCtrl_AddAudioBlackList(audio, "u2");
    ZavSDK_AVAudioCtrl_RemoveAudioBlackList(audio, "u1");
    EXPECT_EQ(ZavSDK_AVAudioCtrl_AddAudioBlackList(audio, ""), 1004);
    EXPECT_EQ(State("blackList"), "u2");
    // Enabling returns 1 until InitSpatializer has been given a model path, so the order of these
    // calls matters.
    EXPECT_EQ(ZavSDK_AVAudioCtrl_EnableSpatializer(audio, 1, 1), 1);  // no model yet
    ZavSDK_AVAudioCtrl_InitSpatializer(audio, "/models/3d.bin");
    EXPECT_EQ(ZavSDK_AVAudioCtrl_EnableSpatializer(audio, 1, 1), 0);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_IsEnableSpatializer(audio), 1);

    // The route callback: set, injected, cleared.
    ZavSDK_AVAudioCtrl_SetAudioRouteChangeCallback(audio, &OnRoute);
    VmxTest_InjectAudioRouteChange(3);
    ZavSDK_Poll();
    ZavSDK_AVAudioCtrl_SetAudioRouteChangeCallback(audio, nullptr);
    EXPECT_EQ(State("routeCallback"), "0");
    // With the callback cleared this change reaches nobody, and the list still holds only route 3.
    VmxTest_InjectAudioRouteChange(1);
    ZavSDK_Poll();
    EXPECT_EQ(events, (std::vector<std::string>{"route 3"}));
}

// A stop and a natural end report through the same callback, and the second number tells them
// apart: 0 for a.mp3, which was stopped, 1 for b.mp3, which ended by itself. Stop and pause with
// nothing playing return 2007.
TEST_F(VmxStandInTest, TheAccompanimentEndsOnStopOrByItself) {
    EXPECT_EQ(ZavSDK_AVAudioCtrl_StopAccompany(audio, 0), 2007);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_StartAccompany(audio, nullptr, 0, 1, 0, &OnAccompany), 2004);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_IsAccompanyPlayEnd(audio), 1);
    // This length bounds the seeks below: 6000 lies past 5000 and gets 2004, while 2500 is taken
    // and read back unchanged.
    VmxTest_SetAccompanyTotalTime(5000);
    ASSERT_EQ(ZavSDK_AVAudioCtrl_StartAccompany(audio, "/music/a.mp3", 0, 1, 100, &OnAccompany), 0);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_IsAccompanyPlayEnd(audio), 0);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_GetAccompanyFileTotalTimeByMs(audio), 5000u);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_SetAccompanyFileCurrentPlayedTimeByMs(audio, 6000), 2004);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_SetAccompanyFileCurrentPlayedTimeByMs(audio, 2500), 0);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_GetAccompanyFileCurrentPlayedTimeByMs(audio), 2500u);
    EXPECT_EQ(ZavSDK_AVAudioCtrl_StopAccompany(audio, 100), 0);
    // Playback counts as over as soon as the stop returns, although its callback still waits for
    // the poll.
    EXPECT_EQ(ZavSDK_AVAudioCtrl_IsAccompanyPlayEnd(audio), 1);
    EXPECT_TRUE(events.empty());
    ZavSDK_Poll();
    ASSERT_EQ(ZavSDK_AVAudioCtrl_StartAccompany(audio, "/music/b.mp3", 0, 1, 0, &OnAccompany), 0);
    VmxTest_InjectAccompanyFinished(0);
    ZavSDK_Poll();
    EXPECT_EQ(events, (std::vector<std::string>{"accompany 0 0 '/music/a.mp3'", "accompany 0 1 '/music/b.mp3'"}));
    EXPECT_EQ(ZavSDK_AVAudioCtrl_PauseAccompany(audio), 2007);
}

// An override answers ahead of the entry's own checks. StartRecording with a null handle therefore
// gives 4102 while its override stands, and 1004 once the reset has removed it. An overridden call
// is still logged, so both EnterRoom calls are counted.
TEST_F(VmxStandInTest, OverridesAnswerForAnEntryUntilCleared) {
    StartContext();
    events.clear();
    VmxTest_SetResult("ZavSDK_AVContext_EnterRoom", 10004);
    VmxTest_SetResult("ZavSDK_PTT_GetFileSize", 4096);
    VmxTest_SetResult("ZavSDK_PTT_StartRecording", 4102);
    EXPECT_EQ(Enter(), 10004);
    EXPECT_EQ(VmxTest_Pending(), 0);  // refused: nothing queued
    EXPECT_EQ(ZavSDK_PTT_GetFileSize(ptt, "/a.silk"), 4096);
    EXPECT_EQ(ZavSDK_PTT_StartRecording(ptt, "/a.silk", &OnRecord), 4102);
    VmxTest_ClearResult("ZavSDK_AVContext_EnterRoom");
    EXPECT_EQ(Enter(), 0);
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_AVContext_EnterRoom"), 2);
    EXPECT_EQ(ZavSDK_PTT_StartRecording(nullptr, "/a.silk", &OnRecord), 4102);
    VmxTest_Reset();
    EXPECT_EQ(ZavSDK_PTT_StartRecording(nullptr, "/a.silk", &OnRecord), 1004);
    EXPECT_EQ(ZavSDK_PTT_StartRecording(ptt, "/a.silk", &OnRecord), 0);
}

TEST_F(VmxStandInTest, TheAuthBufferIsBoundedDeterministicAndNeverLogsTheKey) {
    // Fills 64 bytes with 0xEE and takes the length separately, so a test can claim less room than
    // there is and still see a write past it: bytes outside the claimed length must keep 0xEE.
    auto gen = [](const char* room, const char* open, const char* key, int32_t length, int32_t* used) {
        std::vector<uint8_t> buffer(64, 0xEE);
        *used = ZavSDK_AuthBuffer_GenAuthBuffer(1400, room, open, key, buffer.data(), length);
        return buffer;
    };
    int32_t n = 0;
    const std::vector<uint8_t> a = gen("room-7", "user-1", "secret-key", 64, &n);
    EXPECT_EQ(n, 32);
    EXPECT_EQ(std::count(a.begin() + 32, a.end(), 0xEE), 32);  // nothing written past what it reports
    int32_t m = 0;
    EXPECT_EQ(gen("room-7", "user-1", "secret-key", 64, &m), a);
    // Another key, or the same characters split differently between the ids, signs differently.
    EXPECT_NE(gen("room-7", "user-1", "other-key", 64, &m), a);
    // Both pairs join to room-7user-1, so a signature over the bare joined text would come out
    // equal here.
    EXPECT_NE(gen("room-7u", "ser-1", "secret-key", 64, &m), a);

    // A short buffer is not refused: it gets the first 10 of the 32 bytes, and the return value is
    // the number written.
    const std::vector<uint8_t> cut = gen("room-7", "user-1", "secret-key", 10, &n);
    EXPECT_EQ(n, 10);
    EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + 10, a.begin()));
    EXPECT_EQ(cut[10], 0xEE);
    // The cast gives both entries the type const char*; with a bare nullptr the list would have no
    // single element type to deduce.
    for (const char* key : {"", static_cast<const char*>(nullptr)}) {
        gen("room-7", "user-1", key, 64, &n);
        EXPECT_EQ(n, 0);
    }
    gen("room-7", "user-1", "secret-key", 0, &n);
    EXPECT_EQ(n, 0);

    // The hooks report a length the caller must not trust; the bytes stay within the buffer.
    for (int32_t hook : {-1, 2000}) {
        // The override changes the reported number, not the bounds: with 16 bytes claimed, the
        // other 64 - 16 = 48 must keep 0xEE for either report.
        VmxTest_SetResult("ZavSDK_AuthBuffer_GenAuthBuffer", hook);
        const std::vector<uint8_t> b = gen("room-7", "user-1", "secret-key", 16, &n);
        EXPECT_EQ(n, hook);
        EXPECT_EQ(std::count(b.begin() + 16, b.end(), 0xEE), 48);
    }

    for (const std::string& line : Log()) {
        // Looks for part of the key and not the whole, so that a shortened key in the log would be
        // found too.
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        EXPECT_EQ(line.find("other-key"), std::string::npos) << line;
    }
    EXPECT_EQ(Log().front(), "ZavSDK_AuthBuffer_GenAuthBuffer(1400, \"room-7\", \"user-1\", <key>, 64 bytes, 64)");
}

}  // namespace
