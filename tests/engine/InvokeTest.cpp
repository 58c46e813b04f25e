// Delayed self-calls by name: on the scaled clock, repeating, cancelled, a missing name, and
// while the object is inactive.
#include <gtest/gtest.h>

#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/SceneObject.h"

namespace {

class Invokes : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host = engine::SceneObject::Create("Host")->AddComponent<engine::Component>();
        host->RegisterMessage("Ping", [this](const std::string&) { pings.push_back(engine::Time::frameCount()); });
    }
    engine::Component* host = nullptr;
    std::vector<int> pings;
};

TEST_F(Invokes, RunOnTheScaledClockRepeatAndCancel) {
    Frame();  // frame 1
    host->Invoke("Ping", 0.09f);
    EXPECT_TRUE(host->IsInvoking("Ping"));
    Frames(4);  // frames 2..5: 0.08 s
    EXPECT_TRUE(pings.empty());
    Frame();  // frame 6: 0.1 s
    EXPECT_EQ(pings, std::vector<int>{6});
    EXPECT_FALSE(host->IsInvoking());

    // Paused game time holds the call; then it repeats every 0.03 s until cancelled.
    pings.clear();
    engine::Time::SetTimeScale(0);
    host->InvokeRepeating("Ping", 0.01f, 0.03f);
    Frames(5);
    EXPECT_TRUE(pings.empty());
    engine::Time::SetTimeScale(1);
    Frames(5);  // frames 12..16
    EXPECT_EQ(pings, (std::vector<int>{12, 14, 16}));
    host->CancelInvoke("Ping");
    EXPECT_FALSE(host->IsInvoking("Ping"));
    Frames(5);
    EXPECT_EQ(pings.size(), 3u);
}

TEST_F(Invokes, AMissingMethodIsLoggedAndCallsOutliveDeactivationButNotDestruction) {
    host->Invoke("Nope", 0);
    Frames(2);
    EXPECT_EQ(log->Count(engine::LogType::Error, "no method named \"Nope\""), 1);

    // A component hides its object and calls itself back to show it again.
    engine::SceneObject& object = host->sceneObject();
    host->RegisterMessage("Show", [&object](const std::string&) { object.SetActive(true); });
    object.SetActive(false);
    host->Invoke("Show", 0.05f);
    host->Invoke("Ping", 0.02f);
    EXPECT_TRUE(host->IsInvoking("Show"));
    Frames(2);  // 0.02 s
    EXPECT_EQ(pings.size(), 1u);
    EXPECT_FALSE(object.activeSelf());
    Frames(4);
    EXPECT_TRUE(object.activeSelf());
    EXPECT_FALSE(host->IsInvoking());

    pings.clear();
    host->InvokeRepeating("Ping", 0, 0.02f);
    engine::Object::DestroyImmediate(host);
    Frames(40);
    EXPECT_TRUE(pings.empty());
}

}  // namespace
