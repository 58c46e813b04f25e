// Scene loads spread over frames: progress, the activation switch and the scene-loaded event.
#include <gtest/gtest.h>

#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"

namespace {

using engine::SceneManager;

class SceneAsync : public kivtest::EngineTest {};

TEST_F(SceneAsync, ProgressRisesWaitsForActivationThenTheSceneLoads) {
    int built = 0;
    // The builder runs when the scene is activated, not here; built stays 0 until then.
    const int index = SceneManager::AddBuildScene("Level", [&] {
        ++built;
        engine::SceneObject::Create("In Level");
    });
    std::vector<float> loadedAt;
    auto op = SceneManager::LoadSceneAsync("Level");
    ASSERT_NE(op, nullptr);
    // Switched off before the first frame, so the load has to stop short of activation.
    op->SetAllowSceneActivation(false);
    SceneManager::sceneLoaded().Add([&](engine::Scene s, engine::LoadSceneMode) {
        EXPECT_EQ(s.buildIndex(), index);
        // Stores how far the operation was when the event fired, to compare the order of the two
        // below.
        loadedAt.push_back(op->progress());
    });
    EXPECT_FLOAT_EQ(op->progress(), 0.0f);
    std::vector<float> progress;
    // Each of the first three frames adds 0.3; the last two find the load held at 0.9.
    for (int i = 0; i < 5; ++i) {
        Frame();
        progress.push_back(op->progress());
    }
    EXPECT_NEAR(progress[0], 0.3f, 1e-5);
    EXPECT_NEAR(progress[1], 0.6f, 1e-5);
    EXPECT_NEAR(progress[2], 0.9f, 1e-5);
    EXPECT_NEAR(progress[4], 0.9f, 1e-5) << "waits for activation";
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(built, 0);

    bool completed = false;
    op->OnCompleted([&](engine::AsyncOperation&) { completed = true; });
    op->SetAllowSceneActivation(true);
    // One frame is enough to build the scene, make it active and complete the operation.
    Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Level");
    EXPECT_NE(engine::SceneObject::Find("In Level"), nullptr);
    ASSERT_EQ(loadedAt.size(), 1u);
    EXPECT_LT(loadedAt[0], 1.0f) << "the scene loaded before the operation completed";
}

TEST_F(SceneAsync, UnknownScenesGiveNoOperation) {
    EXPECT_EQ(SceneManager::LoadSceneAsync("Missing"), nullptr);
    // No build scenes were added in this test, so index 3 is out of range. Both failed calls log
    // an error.
    EXPECT_EQ(SceneManager::LoadSceneAsync(3), nullptr);
    EXPECT_EQ(log->Count(engine::LogType::Error), 2);
}

}  // namespace
