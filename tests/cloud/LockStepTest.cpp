// The lock-step entry, its buffer strategies and the test-room tool against the "halvane"
// stand-in on a frame-stepped engine.
#include <gtest/gtest.h>

#include "CloudTestSupport.h"
#include "SessionTranscript.h"
#include "cloud/LockStep.h"
#include "sdk/CloudServiceStandIns.h"
#include "sdk/StandInWire.h"

namespace {

using namespace Halvane;
using namespace Halvane::LockStep;
using sdk::LockStepStandIn;
using sdk::NativeStandIns;
using sdk::OstrelStandIn;
using Bytes = std::vector<std::uint8_t>;

// A frame of `relays` relays with payloads of `payload` bytes, as the client encodes it.
Bytes FrameBytes(std::int32_t frameId, int relays, std::size_t payload = 2) {
    // Each relay gets values from its index: relay 0 has player 1, sequence 0 and payload bytes of
    // 1, relay 1 has player 2, sequence 1 and bytes of 2. Tests can therefore tell relays apart.
    FrameInfo frame;
    frame.FrameId = frameId;
    frame.RecvTickMS = 40;
    for (int i = 0; i < relays; ++i) {
        auto relay = std::make_shared<RelayData>();
        relay->PlayerId = i + 1;
        relay->Flag = RelayDataFlag::PlayerStatus;
        relay->SequenceId = static_cast<std::int16_t>(i);
        // SetData refuses a payload that reaches the capacity, so for such a size the relay is
        // left without data.
        if (payload < static_cast<std::size_t>(RelayData::kDataCapacity)) {
            const Bytes data(payload, static_cast<std::uint8_t>(i + 1));
            relay->SetData(data.data(), static_cast<std::int32_t>(data.size()));
        }
        frame.DataCollection.push_back(relay);
    }
    // The count is set separately because the list may hold more entries than belong to the frame.
    frame.ValidDataCount = relays;
    Bytes bytes;
    // EXPECT is used since an ASSERT needs a function returning void.
    EXPECT_TRUE(frame.Encode(bytes));
    return bytes;
}

// Gives each test the lock-step singleton as its concrete LockStepImpl, which exposes members such
// as bufferStrategy() and ReadFrame that the tests look at. Start() brings it to the ready state;
// tests about start-up itself call Initialize on their own.
class LockStepFacadeTest : public kivtest::CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        steper = std::dynamic_pointer_cast<LockStepImpl>(LockSteper::Instance());
        ASSERT_NE(steper, nullptr);
    }
    void TearDown() override {
        // The fixture's reference goes before the base class tears the engine side down, so it
        // does not keep the object alive past that point.
        steper.reset();
        CloudTest::TearDown();
    }
    // Initialised, logged in and ready.
    void Start(std::shared_ptr<IBufferStrategy> strategy = nullptr, std::int32_t maxBuffer = 102400) {
        LockStepInitializeInfo info;
        info.MaxBufferSize = maxBuffer;
        // The two overloads differ in more than the strategy: without one the object is also
        // updated every frame, with one the caller must call Update itself.
        ASSERT_TRUE(strategy ? steper->Initialize(info, strategy) : steper->Initialize(info));
        steper->Login(Bytes{1, 2}, nullptr);
        steper->Ready(nullptr);
        // Login and Ready answers are delivered by the frame pump, so hasReady() turns true only
        // after this frame.
        Frame();
        ASSERT_TRUE(steper->hasReady());
    }

    std::shared_ptr<LockStepImpl> steper;
};

TEST_F(LockStepFacadeTest, WholeSessionWithTheDefaultStrategy) {
    kivtest::SessionTranscript t("lock-step");
    EXPECT_EQ(LockSteper::Instance(), steper);
    const std::uint64_t id = steper->ObjectId();
    // The object is registered with the platform under its id and type name; native replies find
    // it by that id.
    EXPECT_EQ(OstrelStandIn::PlatformObjects().at(id), "Halvane.LockStep.LockStepImpl");
    steper->AddStateChangedEvent([&](LockStepState s, const LockStepResult& r) {
        t.Note("StateChanged " + std::to_string(static_cast<int>(s)) + " " + r.ToString());
    });
    steper->AddBroadcastEvent([&](const FrameCollection& frames) {
        t.Note("Broadcast " + std::to_string(frames.Frames.size()) + " frame(s), " +
               std::to_string(frames.Frames.at(0)->ValidDataCount) + " relay(s)");
    });

    LockStepInitializeInfo info;
    // The first frame after a start at 100 is numbered 101, as checked below.
    info.StartFrameId = 100;
    ASSERT_TRUE(steper->Initialize(info));
    // Now updated every frame, still addressable under the same id.
    EXPECT_EQ(steper->ObjectId(), id);
    EXPECT_NE(DrovelObjectManager::Existing()->Find(id), nullptr);
    EXPECT_NE(dynamic_cast<DefaultBufferStrategy*>(steper->bufferStrategy().get()), nullptr);

    steper->Login(Bytes{0xAA, 0xBB, 0xCC}, [&](const LockStepResult& r) { t.Note("Login " + r.ToString()); });
    steper->Ready([&](const LockStepResult& r) { t.Note("Ready " + r.ToString()); });
    // Ready has been asked for, but its answer is still waiting for the pump.
    EXPECT_FALSE(steper->hasReady());
    Frame();
    EXPECT_TRUE(steper->hasReady());
    EXPECT_TRUE(steper->HasLogined());
    EXPECT_TRUE(steper->HasStarted());
    EXPECT_EQ(steper->PlayerID(), 7u);

    const Bytes move{1, 2, 3};
    const Bytes jump{4};
    // Two inputs are sent before one update, so both land in the same frame as two relays, in the
    // order sent. This form sends the whole vector, the next one gives the length.
    EXPECT_TRUE(steper->Input(&move, false, LockStepInputFlag::None));
    EXPECT_TRUE(steper->Input(&jump, 1, true, LockStepInputFlag::Subscribe));
    EXPECT_EQ(steper->PopFrame(), nullptr);  // no frame before the update
    Frame();
    const std::shared_ptr<FrameInfo> frame = steper->PopFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->FrameId, 101);
    ASSERT_EQ(frame->ValidDataCount, 2);
    Bytes payload;
    EXPECT_EQ(frame->DataCollection[0]->PeekData(&payload), 3);
    EXPECT_EQ(payload, move);
    EXPECT_TRUE(frame->DataCollection[0]->IsPlayerOnline());
    // The relay carries the local player's own id, the 7 reported by PlayerID() above.
    EXPECT_EQ(frame->DataCollection[1]->PlayerId, 7);
    EXPECT_EQ(steper->GetCurrentMaxFrameId(), 101);

    // The default strategy refills its one frame.
    EXPECT_TRUE(steper->Input(&jump, false, LockStepInputFlag::None));
    Frame();
    const std::shared_ptr<FrameInfo> next = steper->PopFrame();
    // The very same object comes back with new contents, so a caller that wants to keep a frame
    // past the next PopFrame() must copy it.
    EXPECT_EQ(next, frame);
    EXPECT_EQ(next->FrameId, 102);
    // The frame before had two relays; the count is what tells that one of them is no longer part
    // of this frame.
    EXPECT_EQ(next->ValidDataCount, 1);

    EXPECT_TRUE(steper->SendBroadcast(&move, -1, false, LockStepBroadcastFlag::Subscribe));
    EXPECT_TRUE(steper->SendToServer(&move, 2, false));
    std::int32_t udp = 0, tcp = 0;
    steper->GetSpeed(udp, tcp);
    EXPECT_EQ(udp, 20);
    steper->Seek(1, 2, 66);
    steper->SetStartFrame(5);
    steper->Logout([&](const LockStepResult& r) { t.Note("Logout " + r.ToString()); });
    // The 1 is the new state and the bytes are the result: code 3 (Timeout), the reason, then the
    // two extra codes. It shows up as "StateChanged 1 Timeout, 1, 2, lag".
    OstrelStandIn::QueueSendResultBuffer(id, "OnStateChangedProc", 1,
                                         sdk::StandInWriter().I32(3).Str("lag").I32(1).I32(2).Data());
    // This message leaves no line in the transcript.
    OstrelStandIn::QueueSendResult(id, "OnRecvedFrameProc", 3);
    Frame();
    EXPECT_FALSE(steper->HasLogined());
    // The order is that of delivery: the broadcast sent above arrives with the last frame, ahead
    // of the logout answer and the queued state change.
    EXPECT_EQ(t.Events(), (std::vector<std::string>{"Login Success, 0, 0, ", "Ready Success, 0, 0, ",
                                                    "Broadcast 1 frame(s), 1 relay(s)", "Logout Success, 0, 0, ",
                                                    "StateChanged 1 Timeout, 1, 2, lag"}));
    // The call line records the size of the access data, not its bytes.
    EXPECT_EQ(NativeStandIns::Calls("halvane_lockstep_login").at(0).detail, "access=3 bytes");
}

TEST_F(LockStepFacadeTest, JitterStrategyMakesANewFrameEachPop) {
    // The form with a strategy leaves the object out of the frame updates: the caller drives it.
    Start(std::make_shared<JitterBufferStrategy>());
    EXPECT_EQ(DrovelObjectManager::Existing()->UpdatedCount(), 1u);  // the base layer only
    const Bytes a{1};
    steper->Input(&a, false, LockStepInputFlag::None);
    // Each manual update turns the pending input into one frame, so two frames are waiting before
    // the first pop.
    steper->Update(0.02f);
    steper->Input(&a, false, LockStepInputFlag::None);
    steper->Update(0.02f);
    const auto first = steper->PopFrame();
    const auto second = steper->PopFrame();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Separate objects mean that a frame popped earlier stays unchanged by a later pop, unlike
    // with the default strategy.
    EXPECT_NE(first, second);
    EXPECT_EQ(second->FrameId, first->FrameId + 1);
    // Both frames have been taken, and an empty buffer gives null.
    EXPECT_EQ(steper->PopFrame(), nullptr);
}

TEST_F(LockStepFacadeTest, ARelayListThatShrinksKeepsItsEntries) {
    Start();
    LockStepStandIn::PushFrame(FrameBytes(1, 5));
    LockStepStandIn::PushFrame(FrameBytes(2, 2));
    FrameInfo frame;
    ASSERT_TRUE(steper->ReadFrame(&frame));
    // A raw pointer is enough to check identity later, as the list goes on owning the entry.
    const RelayData* fifth = frame.DataCollection.at(4).get();
    // The same FrameInfo is filled again, going from five relays to two.
    ASSERT_TRUE(steper->ReadFrame(&frame));
    EXPECT_EQ(frame.FrameId, 2);
    EXPECT_EQ(frame.ValidDataCount, 2);
    // Entries are reused, not removed: slots 2 to 4 still hold relays of frame 1. Loops over
    // relays must stop at ValidDataCount, not at the size of the list.
    ASSERT_EQ(frame.DataCollection.size(), 5u);
    EXPECT_EQ(frame.DataCollection[4].get(), fifth);

    // A copy carries only the frame's own relays; a clone carries every entry.
    FrameInfo copy;
    frame.CopyTo(copy);
    EXPECT_EQ(copy.DataCollection.size(), 2u);
    EXPECT_EQ(frame.Clone()->DataCollection.size(), 5u);
    frame.Clear();
    EXPECT_TRUE(frame.DataCollection.empty());
    EXPECT_FALSE(steper->ReadFrame(nullptr));
}

TEST_F(LockStepFacadeTest, APayloadThatDoesNotFitFailsTheFrame) {
    Start();
    // 1023 bytes is the largest payload a relay takes, one below its buffer of 1024.
    LockStepStandIn::PushFrame(FrameBytes(1, 1, 1023));
    FrameInfo frame;
    ASSERT_TRUE(steper->ReadFrame(&frame));
    EXPECT_EQ(frame.DataCollection[0]->dataLength, 1023);

    // A payload of 1024 bytes, written by hand since the record refuses to hold one.
    sdk::StandInWriter w;
    w.I32(2).I32(0).I32(1).I32(1).I32(1).I32(0).Bytes(Bytes(1024, 0xEE)).I16(0);
    LockStepStandIn::PushFrame(w.Data());
    // The whole frame is refused, not cut to 1023 bytes.
    EXPECT_FALSE(steper->ReadFrame(&frame));
    // The data buffer keeps its fixed 1024 bytes; the length in use is held apart in dataLength.
    EXPECT_EQ(frame.DataCollection[0]->data.size(), 1024u);

    // A relay count beyond the bytes is no frame either (and allocates nothing for it).
    LockStepStandIn::PushFrame(sdk::StandInWriter().I32(3).I32(0).I32(1 << 30).Data());
    EXPECT_FALSE(steper->ReadFrame(&frame));

    RelayData relay;
    const Bytes big(1024, 1);
    // The record applies the same limit when it is filled by hand, and a refused payload leaves
    // the length at 0.
    EXPECT_FALSE(relay.SetData(big.data(), 1024));
    EXPECT_EQ(relay.dataLength, 0);
    // A null destination is allowed: PeekData then just returns the length.
    EXPECT_EQ(relay.PeekData(nullptr), 0);
}

TEST_F(LockStepFacadeTest, APopSizeBeyondTheBufferIsClamped) {
    Start(nullptr, 64);
    LockStepStandIn::PushFrame(FrameBytes(9, 1));
    LockStepStandIn::SetOversizeReport(100000);
    FrameInfo frame;
    ASSERT_TRUE(steper->ReadFrame(&frame));
    EXPECT_EQ(frame.FrameId, 9);
    EXPECT_EQ(log->Count(engine::LogType::Warning, "for a buffer of 64"), 1);
    // A frame larger than the buffer stays with the native side.
    LockStepStandIn::PushFrame(FrameBytes(10, 3, 30));
    EXPECT_FALSE(steper->ReadFrame(&frame));
    EXPECT_EQ(LockStepStandIn::FramesWaiting(), 1u);
}

TEST_F(LockStepFacadeTest, UpdateTicksAreTruncated) {
    struct Case {
        float dt;
        std::int32_t ticks;
    };
    // One tick is a ten-thousandth of a second, and the fraction is cut towards zero: 0.03125
    // gives 312.5 and so 312, -0.00015 gives -1.5 and so -1, where rounding down would give -2.
    // Values too large stop at INT32_MAX and NaN becomes 0, since converting either directly to an
    // integer is undefined.
    for (const Case c : {Case{0.03125f, 312}, Case{0.00009f, 0}, Case{0.5f, 5000}, Case{-0.00015f, -1},
                         Case{1e9f, INT32_MAX}, Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        EXPECT_EQ(LockStepImpl::UpdateTicks(c.dt), c.ticks) << c.dt;
    }
    Start();
    // 0.03125 is a power of two, so the frame time reaches UpdateTicks without a rounding error of
    // its own.
    Frame(0.03125);
    EXPECT_EQ(LockStepStandIn::UpdateTicks().back(), 312);
}

TEST_F(LockStepFacadeTest, WritesAndSendsSizeRule) {
    Start();
    const Bytes data{1, 2, 3, 4};
    struct Case {
        std::int32_t length;
        int sent;
    };
    // A negative length means the whole vector, a length past the end is cut to it, and 0 really
    // sends zero bytes. With four bytes of data, -3 and 10 both send 4.
    for (const Case c : {Case{-1, 4}, Case{-3, 4}, Case{10, 4}, Case{3, 3}, Case{0, 0}}) {
        // Clearing per case keeps at(0) on the call made in this round.
        NativeStandIns::ClearCalls();
        EXPECT_TRUE(steper->Write(&data, c.length, false, LockStepInputFlag::None));
        steper->SendBroadcast(&data, c.length, true, LockStepBroadcastFlag::GameServerOnly);
        // The boolean false is recorded as tcp here, and true as udp in the broadcast below.
        EXPECT_EQ(NativeStandIns::Calls("halvane_lockstep_input").at(0).detail,
                  "size=" + std::to_string(c.sent) + " tcp flag=0");
        EXPECT_EQ(NativeStandIns::Calls("halvane_lockstep_send_broadcast").at(0).detail,
                  "size=" + std::to_string(c.sent) + " udp flag=2");
    }
    NativeStandIns::ClearCalls();
    // Null data is treated differently by the two calls: Write fails without reaching the native
    // side, while SendToServer goes through with size 0.
    EXPECT_FALSE(steper->Write(nullptr, -1, false, LockStepInputFlag::None));
    EXPECT_TRUE(NativeStandIns::Calls("halvane_lockstep_input").empty());
    steper->SendToServer(nullptr, -1, false);
    EXPECT_EQ(NativeStandIns::Calls("halvane_lockstep_send_to_server").at(0).detail, "size=0 tcp");
}

TEST_F(LockStepFacadeTest, FailedAnswersAndBadReplies) {
    LockStepStandIn::SetInitResult(false);
    // A refused Initialize leaves no strategy behind, and the same object can be initialised again
    // afterwards.
    EXPECT_FALSE(steper->Initialize(LockStepInitializeInfo()));
    EXPECT_EQ(steper->PopFrame(), nullptr);  // no strategy yet
    LockStepStandIn::SetInitResult(true);
    ASSERT_TRUE(steper->Initialize(LockStepInitializeInfo()));

    std::vector<std::string> answers;
    // Code 10 is answered to both requests and reads as AuthFailed. The callbacks still run, so a
    // caller learns of the refusal.
    LockStepStandIn::SetAnswerCode(10);
    steper->Login(Bytes{1}, [&](const LockStepResult& r) { answers.push_back("login " + r.ToString()); });
    steper->Ready([&](const LockStepResult& r) { answers.push_back("ready " + r.ToString()); });
    Frame();
    EXPECT_FALSE(steper->hasReady());
    // No bytes: nothing; bytes cut in a value: a failure, never a success.
    const std::uint64_t id = steper->ObjectId();
    OstrelStandIn::QueueSendBuffer(id, "OnReadyProc", {});
    OstrelStandIn::QueueSendBuffer(id, "OnReadyProc", {0, 0});
    // Five bytes hold one full integer and a single byte of the next value, so decoding stops part
    // way.
    OstrelStandIn::QueueSendBuffer(id, "OnBroadcastProc", {0, 0, 0, 1, 0});
    Frame();
    EXPECT_FALSE(steper->hasReady());
    // The Ready callback survives its first answer and runs again for the cut reply, with Unknown.
    // The empty reply adds no line.
    EXPECT_EQ(answers, (std::vector<std::string>{"login AuthFailed, 0, 0, ", "ready AuthFailed, 0, 0, ",
                                                 "ready Unknown, 0, 0, "}));
    // The two warnings belong to the cut Ready and Broadcast replies; the empty one logs none.
    EXPECT_EQ(log->Count(engine::LogType::Warning, "could not be decoded"), 2);
}

TEST_F(LockStepFacadeTest, TestRoom) {
    kivtest::SessionTranscript t("lock-step test room");
    LockStepTest room;
    LockStepCreateRoomInitInfo info;
    info.UserCount = 3;
    info.BusinessId = "biz";
    info.BusinessKey = "room-secret";
    // The room stays in creation for three updates, which is why the loop below checks the
    // unfinished state before each of its three Update() calls.
    LockStepStandIn::SetRoomCreatingUpdates(3);
    ASSERT_TRUE(room.Initialize("http://127.0.0.1:8080", info));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(room.IsCreatingRoom()) << i;
        EXPECT_FALSE(room.IsFinishedCreated());
        // The user list is null until creation has finished, so callers must test for that first.
        EXPECT_EQ(room.GetRoomUserCollection(), nullptr);
        room.Update();
    }
    EXPECT_FALSE(room.IsCreatingRoom());
    ASSERT_TRUE(room.IsFinishedCreated());
    const auto users = room.GetRoomUserCollection();
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->RoomUserCollection, (std::vector<std::string>{"user-1", "user-2", "user-3"}));
    users->Clear();
    EXPECT_TRUE(users->RoomUserCollection.empty());
    EXPECT_EQ(NativeStandIns::Calls("halvane_loackstep_test_update").size(), 3u);
    // The business key must show neither in the recorded native calls nor in the record's own
    // text.
    for (const auto& c : NativeStandIns::Calls()) EXPECT_EQ(c.detail.find("room-secret"), std::string::npos);
    EXPECT_EQ(info.ToString().find("room-secret"), std::string::npos);
}

TEST(LockStepRecords, ResultProfileAndInitRoundTrip) {
    LockStepResult r(LockStepErrorCode::BusinessError);
    r.Reason = "no";
    r.ExtCode = 5;
    Bytes bytes;
    ASSERT_TRUE(r.Encode(bytes));
    LockStepResult back;
    ASSERT_TRUE(back.Decode(bytes));
    EXPECT_EQ(back.ToString(), "BusinessError, 5, 0, no");
    EXPECT_FALSE(back.IsSuccess());

    FrameProfile profile;
    profile.frameID = 9;
    profile.inputCount = 3;
    profile.peekIntervalMS = -4;
    profile.recvSpeedMS = 65535;
    // The vector still holds the encoded result from above. The exact size check that follows
    // shows that Encode replaces the contents and does not append.
    ASSERT_TRUE(profile.Encode(bytes));
    // The sum is 54 bytes.
    EXPECT_EQ(bytes.size(), 4u + 1 + 1 + 4 * 4 + 3 * 4 + 10 * 2);
    FrameProfile profileBack;
    ASSERT_TRUE(profileBack.Decode(bytes));
    // A negative interval and 65535, the largest unsigned 16-bit value, both come back unchanged,
    // so neither field may be narrowed or change its sign handling.
    EXPECT_EQ(profileBack.peekIntervalMS, -4);
    EXPECT_EQ(profileBack.recvSpeedMS, 65535);

    LockStepInitializeInfo info;
    EXPECT_EQ(info.MaxBufferSize, 102400);
    ASSERT_TRUE(info.Encode(bytes));
    // 102400 is 0x00019000, written with the highest byte first as 0, 1, 0x90, 0. The other fields
    // at their defaults make up the nine zero bytes after it.
    EXPECT_EQ(bytes, (Bytes{0, 1, 0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(LockStepCreateRoomInitInfo().FrameIntervalTimeMs, 66);
}

}  // namespace
