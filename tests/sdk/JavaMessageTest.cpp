/*
 * Sends messages from a second thread to a scene object's handler by name, and checks that they
 * wait for the engine's next frame. The component registers its handler in Awake and records each
 * text with the thread it ran on, so the test can tell that Step ran it on the main thread, in
 * sending order and once per message. A message for an object that does not exist ends as one
 * logged warning.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "sdk/JavaRegistry.h"

namespace {

class NativeReceiver : public engine::Component {
    KIV_TYPE(NativeReceiver, engine::Component, "Test.NativeReceiver")

    std::vector<std::string> received;
    std::thread::id thread;

    void Awake() override {
        RegisterMessage("HandleNative", [this](const std::string& message) {
            received.push_back(message);
            thread = std::this_thread::get_id();
        });
    }
};

TEST(JavaMessages, ReachTheNamedObjectsHandlerOnTheMainThreadInOrder) {
    engine::Player player;
    engine::SceneObject* bridge = engine::SceneObject::Create("NativeMgr");
    engine::Ref<NativeReceiver> receiver = bridge->AddComponent<NativeReceiver>();
    std::vector<std::string> warnings;
    auto handler = engine::Application::AddLogHandler(
        [&](const std::string& message, const std::string&, engine::LogType type) {
            if (type == engine::LogType::Warning) warnings.push_back(message);
        });

    std::thread java([] {
        sdk::JavaRegistry::SendMessageToScene("NativeMgr", "HandleNative", R"({"event":"paid"})");
        sdk::JavaRegistry::SendMessageToScene("NativeMgr", "HandleNative", "");
        sdk::JavaRegistry::SendMessageToScene("Missing", "HandleNative", "lost");
    });
    // The join makes the three sends complete before the check, so an empty list means the
    // messages were held back, not that the thread had yet to run.
    java.join();
    EXPECT_TRUE(receiver->received.empty());  // nothing before the next frame

    player.Step(0.02);
    EXPECT_EQ(receiver->received, (std::vector<std::string>{R"({"event":"paid"})", ""}));
    EXPECT_EQ(receiver->thread, std::this_thread::get_id());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"Missing\""), std::string::npos) << warnings[0];

    player.Step(0.02);
    EXPECT_EQ(receiver->received.size(), 2u);  // each message once
    engine::Application::RemoveLogHandler(handler);
}

}  // namespace
