// The object protocol on a frame-stepped engine: ids, the id table and the update list, time-outs,
// the eight callbacks delivered inside the base library's frame pump, errors of dispatched methods,
// and quit.
#include <gtest/gtest.h>

#include "CloudTestSupport.h"
#include "cloud/DrovelObject.h"
#include "sdk/StandInWire.h"

namespace {

using namespace Halvane;
using sdk::OstrelStandIn;
using Bytes = std::vector<std::uint8_t>;

// Records what reaches an object through the object protocol, using a probe that notes each
// callback and, for dispatched calls, the pump that brought it. The tests queue native calls by
// object id and method name, run a frame and compare the notes; the manager finds the object by
// id, and its method table finds the method by name. Objects on the update list also get updates,
// time-outs, pause and quit.
class Probe : public DrovelObject {
    KIV_TYPE(Probe, DrovelObject, "KivTest.Cloud.Probe")

    Probe() = default;
    // The first flag gives the object an id and a place in the id table, the second puts it on the
    // update list. The two are independent of each other.
    Probe(bool reflectible, bool updated) : DrovelObject(reflectible, updated) {}

    std::vector<std::string> events;
    bool removeInUpdate = false;

    void OnUpdate(float) override {
        events.push_back("update");
        // Called while the manager is running its updates, so this only marks the object; the id
        // table and the update list let go of it at different times.
        if (removeInUpdate) Destroy();
    }
    void OnTimeOut() override { events.push_back("timeout"); }
    void PerformVoidMethodWithId(std::int32_t id) override {
        // One id that throws, to show that errors of calls by number are caught like those of
        // calls by name.
        if (id == 13) throw std::runtime_error("unlucky");
        Note("void " + std::to_string(id));
    }
    void OnApplicationQuit() override {
        events.push_back("quit");
        // Also goes into the native call log, so that its place among the native calls at shutdown
        // can be checked.
        sdk::NativeStandIns::Record("test", "OnApplicationQuit");
    }
    void OnApplicationPause(bool paused) override { events.push_back(paused ? "pause" : "resume"); }

    void Message(const std::string& text) { Note("message " + text); }
    void Code(std::int32_t result) { Note("result " + std::to_string(result)); }
    void Record(const Result& r) { Note("record " + r.ToString()); }
    // Compares addresses only, which shows that the pointer arrives unchanged.
    void Pointer(void* p) { Note(std::string("pointer ") + (p == &target ? "target" : "other")); }
    void Buffer(const Bytes& b) { Note("buffer " + std::to_string(b.size())); }
    void CodeBuffer(std::int32_t result, const Bytes& b) {
        Note("result+buffer " + std::to_string(result) + " " + std::to_string(b.size()));
    }
    void RecordBuffer(const Result& r, const Bytes& b) {
        Note("record+buffer " + r.ToString() + " " + std::to_string(b.size()));
    }
    void Throw(const std::string& text) { throw std::runtime_error("boom " + text); }

    const DrovelMethodTable& Methods() const override {
        // Built once and shared by all probes, on top of the base class's table. The names are
        // what the native side sends, and the signature of each method decides which kind of
        // callback can reach it.
        static const DrovelMethodTable table = DrovelMethodTable(&DrovelObject::MethodTable())
                                                   .Add("Message", &Probe::Message)
                                                   .Add("Code", &Probe::Code)
                                                   .Add("Record", &Probe::Record)
                                                   .Add("Pointer", &Probe::Pointer)
                                                   .Add("Buffer", &Probe::Buffer)
                                                   .Add("CodeBuffer", &Probe::CodeBuffer)
                                                   .Add("RecordBuffer", &Probe::RecordBuffer)
                                                   .Add("Throw", &Probe::Throw);
        return table;
    }

    static inline int target = 0;

private:
    // Dispatched calls note the pump they arrived in.
    void Note(const std::string& what) { events.push_back(what + " @pump" + std::to_string(OstrelStandIn::PumpCount())); }
};

using DrovelObjectTest = kivtest::CloudTest;

TEST_F(DrovelObjectTest, IdsTableAndUpdates) {
    const std::uint64_t next = DrovelObject::NextObjectId();
    auto hidden = DrovelObject::Create<Probe>(false, true);
    auto addressed = DrovelObject::Create<Probe>(true, false);
    // An object without a place in the table has id 0 and uses up no number, so the next object
    // still gets the expected id.
    EXPECT_EQ(hidden->ObjectId(), 0u);
    EXPECT_EQ(addressed->ObjectId(), next);
    EXPECT_EQ(DrovelObject::NextObjectId(), next + 1);
    EXPECT_EQ(OstrelStandIn::PlatformObjects(), (std::map<std::uint64_t, std::string>{{next, "KivTest.Cloud.Probe"}}));
    DrovelObjectManager* manager = DrovelObjectManager::Existing();
    ASSERT_NE(manager, nullptr);
    // Looking up 0 finds nothing even though the hidden object reports that id.
    EXPECT_EQ(manager->Find(0), nullptr);
    EXPECT_EQ(manager->Find(next), addressed);

    Frame();
    EXPECT_EQ(hidden->events, std::vector<std::string>{"update"});
    EXPECT_TRUE(addressed->events.empty());

    // The last owner letting go takes the object out at once, and the base library is told.
    addressed.reset();
    EXPECT_TRUE(OstrelStandIn::PlatformObjects().empty());
    EXPECT_EQ(manager->ObjectCount(), 0u);
    hidden.reset();
    EXPECT_EQ(manager->UpdatedCount(), 0u);
}

TEST_F(DrovelObjectTest, RemovableInItsOwnUpdateLeavesTheTableThatFrame) {
    auto p = DrovelObject::Create<Probe>(true, true);
    p->removeInUpdate = true;
    DrovelObjectManager* manager = DrovelObjectManager::Existing();
    Frame();
    // The id is released in the same frame although the test still owns the object, so native
    // calls can no longer reach it.
    EXPECT_EQ(manager->Find(p->ObjectId()), nullptr);
    EXPECT_FALSE(OstrelStandIn::PlatformObjects().contains(p->ObjectId()));
    EXPECT_EQ(manager->UpdatedCount(), 1u);  // the update list lets go next frame
    Frame();
    EXPECT_EQ(manager->UpdatedCount(), 0u);
    // The second frame drops the object from the update list without calling OnUpdate again, which
    // leaves a single entry.
    EXPECT_EQ(p->events, std::vector<std::string>{"update"});
}

TEST_F(DrovelObjectTest, TimeOutFiresOnce) {
    auto p = DrovelObject::Create<Probe>(false, true);
    // Frames of 0.2 leave 0.3 and then 0.1, so nothing has fired after two. The third takes the
    // time below 0 and fires, and the five after it must not fire again.
    p->SetUpdateTimeLeft(0.5f);
    const auto timeouts = [&] { return std::count(p->events.begin(), p->events.end(), "timeout"); };
    Frames(2, 0.2);
    EXPECT_EQ(timeouts(), 0);
    Frame(0.2);
    EXPECT_EQ(timeouts(), 1);
    EXPECT_LE(p->UpdateTimeLeft(), 0.0f);
    Frames(5, 0.2);
    EXPECT_EQ(timeouts(), 1);
}

TEST_F(DrovelObjectTest, EightRegistrationsAndEveryKindInsideThePump) {
    IHalvane::Instance();  // the base layer pumps the base library every frame
    EXPECT_EQ(OstrelStandIn::Registrations(),
              (std::vector<std::string>{"setDrovelSendMessageCallback", "setDrovelSendStructCallback",
                                        "setDrovelSendResultCallback", "setDrovelSendResultStructCallback",
                                        "setDrovelSendBufferCallback", "setDrovelSendResultBufferCallback",
                                        "setDrovelSendResultStructBufferCallback", "setDrovelSendVoidMethodCallback"}));
    EXPECT_TRUE(OstrelStandIn::UiUpdateEnabled());
    auto p = DrovelObject::Create<Probe>();
    const std::uint64_t id = p->ObjectId();
    // The bytes of a result record: code 3 for Timeout, the reason and two extra numbers. As text
    // it reads "Timeout, 1, 2why", with the reason directly behind the last number.
    const Bytes result = sdk::StandInWriter().I32(3).Str("why").I32(1).I32(2).Data();
    OstrelStandIn::QueueSendMessage(id, "Message", "hi");
    OstrelStandIn::QueueSendStruct(id, "Pointer", &Probe::target);
    OstrelStandIn::QueueSendResult(id, "Code", -7);
    OstrelStandIn::QueueSendResultStruct(id, "Record", result);
    // No bytes at all decode to a default result, so the method is still called and sees Success.
    OstrelStandIn::QueueSendResultStruct(id, "Record", {});
    OstrelStandIn::QueueSendBuffer(id, "Buffer", {1, 2, 3});
    OstrelStandIn::QueueSendBuffer(id, "Buffer", {});
    OstrelStandIn::QueueSendResultBuffer(id, "CodeBuffer", 5, {9});
    OstrelStandIn::QueueSendResultStructBuffer(id, "RecordBuffer", result, {4, 4});
    OstrelStandIn::QueueSendVoidMethod(id, 1001);
    EXPECT_TRUE(p->events.empty());
    Frame();
    // All ten calls arrive in the first pump and in the order they were queued, whatever their
    // kind.
    EXPECT_EQ(p->events, (std::vector<std::string>{
                             "message hi @pump1", "pointer target @pump1", "result -7 @pump1",
                             "record Timeout, 1, 2why @pump1", "record Success, 0, 0 @pump1", "buffer 3 @pump1",
                             "buffer 0 @pump1", "result+buffer 5 1 @pump1", "record+buffer Timeout, 1, 2why 2 @pump1",
                             "void 1001 @pump1"}));
}

TEST_F(DrovelObjectTest, UnknownIdsNamesAndKindsAreDropped) {
    IHalvane::Instance();
    auto p = DrovelObject::Create<Probe>();
    const std::uint64_t id = p->ObjectId();
    OstrelStandIn::QueueSendMessage(id + 100, "Message", "unknown id");
    OstrelStandIn::QueueSendMessage(id, "NoSuchMethod", "unknown name");
    OstrelStandIn::QueueSendResult(id, "Message", 1);  // a name of another argument list
    OstrelStandIn::QueueSendBuffer(id, "Code", {1});
    OstrelStandIn::QueueSendMessageWithoutName(id, "no name");
    OstrelStandIn::QueueSendVoidMethod(id + 100, 1);
    // A reply for an object that went away meanwhile.
    auto gone = DrovelObject::Create<Probe>();
    OstrelStandIn::QueueSendMessage(gone->ObjectId(), "Message", "gone");
    // Released after the call was queued but before the pump, so the id no longer leads to an
    // object when the call is delivered.
    gone.reset();
    Frame();
    EXPECT_TRUE(p->events.empty());
    // Such calls are dropped without an error in the log, since a late reply for a released object
    // is normal.
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DrovelObjectTest, AThrowingMethodIsLoggedAndLaterCallbacksArrive) {
    IHalvane::Instance();
    auto p = DrovelObject::Create<Probe>();
    OstrelStandIn::QueueSendMessage(p->ObjectId(), "Throw", "one");
    OstrelStandIn::QueueSendVoidMethod(p->ObjectId(), 13);
    OstrelStandIn::QueueSendMessage(p->ObjectId(), "Message", "after");
    Frame();
    // Each call is guarded on its own, so the two failures before this one do not stop it from
    // arriving in the same pump.
    EXPECT_EQ(p->events, std::vector<std::string>{"message after @pump1"});
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    // The error names the class and the method along with the exception text, which is enough to
    // find the handler from the log.
    EXPECT_NE(errors[0].find("KivTest.Cloud.Probe.Throw failed: boom one"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("PerformVoidMethodWithId(13) failed: unlucky"), std::string::npos) << errors[1];
}

TEST_F(DrovelObjectTest, PauseAndQuitOrder) {
    auto updated = DrovelObject::Create<Probe>(true, true);
    auto other = DrovelObject::Create<Probe>(true, false);
    player->Pause(true);
    player->Pause(false);
    // Removes the calls made while the objects were created, leaving only those of the shutdown.
    sdk::NativeStandIns::ClearCalls();
    player->Shutdown();
    EXPECT_EQ(updated->events, (std::vector<std::string>{"pause", "resume", "quit"}));
    // Pause and quit go to objects on the update list; an object with only an id hears of neither.
    EXPECT_TRUE(other->events.empty());
    // The object is told first, while the native side still works. Then both objects are taken out
    // of the platform table, and the SDK itself quits last.
    EXPECT_EQ(Entries({"OnApplicationQuit", "removePlatformObject", "halvane_quit"}),
              (std::vector<std::string>{"OnApplicationQuit", "removePlatformObject", "removePlatformObject",
                                        "halvane_quit"}));
    EXPECT_TRUE(OstrelStandIn::PlatformObjects().empty());
    EXPECT_TRUE(sdk::HalvaneStandIn::QuitCalled());
}

}  // namespace
