// The manager's room half: the app id and room-type conversions, volume ratios, the room events
// reaching script functions, focus, and leaving the room when the manager goes.
#include <cmath>
#include <limits>

#include "voice/ZavContext.h"
#include "voice/manager/VmxManagerSupport.h"

namespace {

using kivtest::VmxManagerTest;
using QuorrelMobileGaming::IQMGContext;

constexpr const char* kEnter = "ZavSDK_AVContext_EnterRoom";

TEST_F(VmxManagerTest, AnAppIdThatIsNoNumberEntersNothingAndRoomTypesOutsideTwoAndThreeAreFluent) {
    StartSdk();
    // Counted after the SDK has started, so an equal count later proves that the three refused
    // entries made no library call at all.
    const int before = VmxTest_CallCount();
    EXPECT_EQ(manager->EnterRoom("abc", "room-1", "alice", 2, "test-key"), -1);
    EXPECT_EQ(manager->EnterRoom("", "room-1", "alice", 2, "test-key"), -1);
    // All digits, yet beyond 2147483647, the largest 32-bit integer, so it is refused with -1 just
    // like text and the empty string.
    EXPECT_EQ(manager->EnterRoom("99999999999", "room-1", "alice", 2, "test-key"), -1);
    EXPECT_EQ(VmxTest_CallCount(), before);

    struct Case {
        int given;
        const char* sent;
    };
    // Only 2 and 3 pass through unchanged. Values below, between and above them, such as 0, 1, 4
    // and -5, all go out as 1, on entering as well as on a later change.
    for (const Case& c : {Case{0, "1"}, Case{1, "1"}, Case{4, "1"}, Case{-5, "1"}, Case{2, "2"}, Case{3, "3"}}) {
        SCOPED_TRACE(c.given);
        // Blanks around the number are accepted, unlike the letters above.
        ASSERT_EQ(manager->EnterRoom(" 1400 ", "room-1", "alice", c.given, "test-key"), 0);
        Frame();
        const auto entered = LastArgs(kEnter);
        // LastArgs splits at every comma, so the size is checked before indexing. Strings are
        // logged with their quotes, hence the escaped ones around the room name.
        ASSERT_EQ(entered.size(), 14u);
        EXPECT_EQ(entered[1], "\"room-1\"");
        EXPECT_EQ(entered[4], c.sent);
        manager->ChangeRoomtype(c.given);
        const auto changed = LastArgs("ZavSDK_AVRoom_ChangeRoomType");
        ASSERT_EQ(changed.size(), 3u);
        EXPECT_EQ(changed[1], c.sent);
        // Each round must be out of the room again before the next one enters; the frame delivers
        // the exit.
        manager->ExitRoom();
        Frame();
    }
    // The key reaches only the library's generator, which never shows it.
    for (int i = 0; i < VmxTest_CallCount(); ++i) EXPECT_EQ(std::string(VmxTest_Call(i)).find("test-key"), std::string::npos);
    // An app id that is no number makes the buffer's app id 0.
    manager->GenAuthBuffer("x1", "room-1", "alice", "test-key");
    // Unlike EnterRoom, which stops at a bad app id, this call still reaches the library, with 0
    // in the first argument.
    EXPECT_EQ(LastArgs("ZavSDK_AuthBuffer_GenAuthBuffer").at(0), "0");
}

TEST_F(VmxManagerTest, VolumeRatiosBecomeTruncatedSdkVolumes) {
    struct Case {
        float ratio;
        const char* volume;
    };
    // A ratio is held to 0..1 and multiplied by 200, then cut to an integer: 1.5 becomes 1 and
    // gives 200, 0.999 gives 199.8 and so 199, where rounding would give 200. NaN has no integer
    // value and must end as 0.
    for (const Case& c : {Case{1.5f, "200"}, Case{-2.0f, "0"}, Case{0.5f, "100"}, Case{0.999f, "199"},
                          Case{std::numeric_limits<float>::quiet_NaN(), "0"}}) {
        SCOPED_TRACE(c.ratio);
        manager->SetMicVolume(c.ratio);
        EXPECT_STREQ(VmxTest_State("micVolume"), c.volume);
        manager->SetSpeakerVolume(c.ratio);
        EXPECT_STREQ(VmxTest_State("speakerVolume"), c.volume);
    }
    // Set on the control directly, past the manager, so the getters have to read the control and
    // not a remembered ratio: 150 / 200 = 0.75 and 30 / 200 = 0.15.
    IQMGContext::GetInstance()->GetAudioCtrl()->SetMicVolume(150);
    IQMGContext::GetInstance()->GetAudioCtrl()->SetSpeakerVolume(30);
    EXPECT_FLOAT_EQ(manager->GetMicVolume(), 0.75f);
    EXPECT_FLOAT_EQ(manager->GetSpeakerVolume(), 0.15f);

    // Devices, voices and members go to the controls and answer what they answer.
    manager->EnableMic(true);
    manager->EnableSpeaker(true);
    EXPECT_EQ(manager->GetMicState(), 1);
    EXPECT_EQ(manager->GetSpeakerState(), 1);
    VmxTest_SetMicLevel(42);
    EXPECT_EQ(manager->GetMicLevel(), 42);
    EXPECT_EQ(manager->SetVoiceType(3), 0);
    EXPECT_STREQ(VmxTest_State("voiceType"), "3");
    EXPECT_EQ(manager->ForbidMemberVoice("bob", true), 0);
    EXPECT_EQ(manager->ForbidMemberVoice("carol", true), 0);
    // Lifting the ban on bob must leave carol's in place, so the list ends with her alone.
    EXPECT_EQ(manager->ForbidMemberVoice("bob", false), 0);
    EXPECT_STREQ(VmxTest_State("blackList"), "carol");
}

TEST_F(VmxManagerTest, RoomEventsReachTheScriptFunctionsThatAreSet) {
    manager->onEnterRoomCompleteCall = Noting("enter");
    manager->onExitRoomCompleteCall = Noting("exit");
    manager->onChangeRoomtypeCall = Noting("type");
    manager->onEndPointUpdateInfoCall = Noting("members");
    manager->onRoomDisconnectCall = Noting("lost");
    StartSdk();

    VmxTest_SetEnterRoomResult(1004, "busy");
    // The 0 says only that the request went out. The refusal with 1004 comes through the event in
    // the next frame, and the room stays unentered.
    ASSERT_EQ(manager->EnterRoom("1400", "room-1", "alice", 1, "test-key"), 0);
    Frame();
    EXPECT_FALSE(manager->IsRoomEntered());
    VmxTest_SetEnterRoomResult(0, "");
    ASSERT_EQ(manager->EnterRoom("1400", "room-1", "alice", 3, "test-key"), 0);
    Frame();
    EXPECT_TRUE(manager->IsRoomEntered());
    EXPECT_EQ(manager->GetRoomType(), 3);
    EXPECT_EQ(Log(), "enter,false,busy,1004 | enter,true,,0");

    const char* ids[] = {"bob", "carol", "dave"};
    VmxTest_InjectEndpointsUpdate(VmxManager::EVENT_ID_ENDPOINT_ENTER, 3, ids);
    // Without an id array the script gets nil instead of a list, and the logged list length is 0
    // although the count stays 2.
    VmxTest_InjectEndpointsUpdate(VmxManager::EVENT_ID_ENDPOINT_NO_AUDIO, 2, nullptr);
    manager->ChangeRoomtype(2);
    Frame();
    EXPECT_EQ(Lines(engine::LogType::Log, "OnEndPointsUpdateInfo eventID:1  count:3  openIdListLength:3"), 1);
    EXPECT_EQ(Lines(engine::LogType::Log, "OnEndPointsUpdateInfo eventID:6  count:2  openIdListLength:0"), 1);
    EXPECT_EQ(Log(), "members,1,3,list | members,6,2,nil | type,true,");

    // A field holding a released function, or set to none, is skipped.
    manager->onChangeRoomtypeCall->Dispose();
    manager->ChangeRoomtype(1);
    Frame();
    manager->ExitRoom();
    Frame();
    // The change to type 1 left no note because its function is disposed, while the exit after it
    // is still reported: one dead function does not stop the other events.
    EXPECT_EQ(Log(), "exit");
    manager->onRoomDisconnectCall = nullptr;
    VmxTest_InjectRoomDisconnect(0, "");
    Frame();
    EXPECT_EQ(Log(), "");
    // Assigned long after the SDK started and still called, so the field is looked up when the
    // event arrives.
    manager->onRoomDisconnectCall = Noting("lost");
    VmxTest_InjectRoomDisconnect(0, "");
    // Result 0 is passed on as true and any other code here as false, with the message after it.
    VmxTest_InjectRoomDisconnect(1201, "gone");
    Frame();
    EXPECT_EQ(Log(), "lost,true, | lost,false,gone");
}

TEST_F(VmxManagerTest, FocusPausesAndResumesTheAudioWhileTheRoomStays) {
    StartSdk();
    ASSERT_EQ(manager->EnterRoom("1400", "room-1", "alice", 1, "test-key"), 0);
    Frame();
    // Losing focus must pause the audio only; leaving the room would force a new entry on return.
    player->Focus(false);
    EXPECT_STREQ(VmxTest_State("paused"), "1");
    EXPECT_TRUE(manager->IsRoomEntered());
    player->Focus(true);
    EXPECT_STREQ(VmxTest_State("paused"), "0");
    EXPECT_TRUE(manager->IsRoomEntered());
    // The application pausing changes nothing.
    player->Pause(true);
    EXPECT_STREQ(VmxTest_State("paused"), "0");
    // One poll per frame.
    const int polls = VmxTest_PollCount();
    Frames(3);
    EXPECT_EQ(VmxTest_PollCount(), polls + 3);
}

TEST_F(VmxManagerTest, ADestroyedManagerLeavesItsRoomWithoutTellingTheScripts) {
    manager->onExitRoomCompleteCall = Noting("exit");
    manager->onEnterRoomCompleteCall = Noting("enter");
    StartSdk();
    ASSERT_EQ(manager->EnterRoom("1400", "room-1", "alice", 1, "test-key"), 0);
    Frame();
    // Also empties the notes, so the last check of this test sees only what the destruction
    // caused.
    EXPECT_EQ(Log(), "enter,true,,0");

    // A second manager is refused and, when it goes, leaves the first in charge and in the room.
    engine::SceneObject* other = engine::SceneObject::Create("Other");
    // The component is still created and returned; the refusal shows only in the logged exception.
    ASSERT_NE(other->AddComponent<VmxManager>(), nullptr);
    EXPECT_EQ(Lines(engine::LogType::Exception, "Cannot have two instances of a SingletonScenelet : VmxManager."), 1);
    Frame();
    engine::Object::DestroyImmediate(other);
    EXPECT_EQ(VmxManager::Instance(), manager);
    // The refused manager must not run the leaving code on its way out, or it would end the first
    // one's room.
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_AVContext_ExitRoom"), 0);

    auto context = QuorrelMobileGaming::ZavContext::GetInstance();
    auto ptt = QuorrelMobileGaming::ZavPTT::GetInstance();
    // Shows that handlers were attached before the destruction; without this the checks for empty
    // handlers below could pass for nothing.
    EXPECT_TRUE(context->OnExitRoomCompleteEvent && ptt->OnRecordFileComplete);
    engine::Object::DestroyImmediate(&manager->sceneObject());
    EXPECT_FALSE(VmxManager::Exists());
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_AVContext_ExitRoom"), 1);
    // Every handler is gone.
    EXPECT_FALSE(context->OnEnterRoomCompleteEvent || context->OnExitRoomCompleteEvent ||
                 context->OnEndpointsUpdateInfoEvent || context->OnRoomDisconnectEvent ||
                 context->RoomObject()->OnChangeRoomtypeCallback);
    EXPECT_FALSE(ptt->OnRecordFileComplete || ptt->OnUploadFileComplete || ptt->OnSpeechToTextComplete ||
                 ptt->OnStreamingSpeechComplete || ptt->OnPlayFileComplete || ptt->OnDownloadFileComplete);
    // No manager polls any more, so the test does it by hand to let the exit complete. The room is
    // then left, and no script function hears of it.
    ZavSDK_Poll();
    EXPECT_FALSE(IQMGContext::GetInstance()->IsRoomEntered());
    EXPECT_EQ(Log(), "");
}

}  // namespace
