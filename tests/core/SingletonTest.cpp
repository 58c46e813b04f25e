/*
 * Exercises three singleton bases: one that constructs a plain object on first use, one where a
 * component placed in the scene becomes the instance, and one that spawns its own scene object
 * when none was placed. Each keeps its state per type, so the types below do not affect one
 * another. The component kinds follow the life of their object: a duplicate is reported,
 * destroying the instance empties the slot, and quitting stops further spawning.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/Singleton.h"
#include "engine/EngineTestSupport.h"
#include "engine/SceneManager.h"

namespace Tests {

int plainConstructions = 0;
// How many of the next constructor calls will throw.
int failuresLeft = 0;

class PlainManager : public Framework::Singleton<PlainManager> {
    KIV_TYPE(PlainManager, Framework::Singleton<PlainManager>, "Test.PlainManager")
    PlainManager() {
        // Counted before the throw, so failed attempts are included.
        ++plainConstructions;
        if (failuresLeft > 0) {
            --failuresLeft;
            throw std::runtime_error("not yet");
        }
    }
};

class OtherManager : public Framework::Singleton<OtherManager> {
    KIV_TYPE(OtherManager, Framework::Singleton<OtherManager>, "Test.OtherManager")
};

}  // namespace Tests

using namespace Tests;

namespace Framework {
class SocketMgr : public SingletonScenelet<SocketMgr> {
    KIV_TYPE(SocketMgr, SingletonScenelet<SocketMgr>, "Framework.SocketMgr")
};
}  // namespace Framework

namespace Kiv {
class Spawned : public SingletonSpawningScenelet<Spawned> {
    KIV_TYPE(Spawned, SingletonSpawningScenelet<Spawned>, "Kiv.Spawned")
    void Awake() override {
        // This override hides the base Awake and has to call it. The counter moves when the base
        // returns without throwing.
        SingletonSpawningScenelet<Spawned>::Awake();
        ++wakes;
    }
    int wakes = 0;
};
}  // namespace Kiv

using Framework::SocketMgr;
using Kiv::Spawned;

TEST(Singleton, CreatedOnceOnFirstUseAndRetriedAfterAFailingConstructor) {
    failuresLeft = 1;
    EXPECT_FALSE(PlainManager::Exists());
    EXPECT_THROW(PlainManager::Instance(), std::runtime_error);
    EXPECT_FALSE(PlainManager::Exists());
    PlainManager& first = PlainManager::Instance();
    EXPECT_TRUE(PlainManager::Exists());
    EXPECT_EQ(&PlainManager::Instance(), &first);
    // One failed attempt and one success. This is checked before the loose object below, whose
    // constructor raises the count again.
    EXPECT_EQ(plainConstructions, 2);

    // A directly constructed object is not the instance; state is per type.
    PlainManager loose;
    EXPECT_NE(&loose, &first);
    EXPECT_EQ(&PlainManager::Instance(), &first);
    EXPECT_FALSE(OtherManager::Exists());
}

TEST(Singleton, ClosedBasesCarryTheirScriptNames) {
    // The name is built from the C++ namespace and class, not from the registered
    // "Test.PlainManager", with underscores as separators.
    EXPECT_EQ(PlainManager::StaticType().Base()->FullName(), "Singleton_Tests_PlainManager");
    EXPECT_EQ(SocketMgr::StaticType().Base()->FullName(), "SingletonScenelet_Framework_SocketMgr");
    EXPECT_EQ(Spawned::StaticType().Base()->FullName(), "SingletonSpawningScenelet_Kiv_Spawned");
    EXPECT_TRUE(SocketMgr::StaticType().IsA(engine::Component::StaticType()));
}

class SceneletTest : public kivtest::EngineTest {
protected:
    // The quitting mark is static and outlives the engine, so it is cleared last; left set, it
    // would keep later tests from spawning the object.
    void TearDown() override {
        EngineTest::TearDown();
        Spawned::ResetQuittingForTesting();
    }
};

TEST_F(SceneletTest, FirstComponentIsTheInstanceAndASecondOneFailsInItsWake) {
    // This kind never creates itself: asking before a component exists gives nullptr.
    EXPECT_EQ(SocketMgr::Instance(), nullptr);
    EXPECT_FALSE(SocketMgr::Exists());

    auto* object = engine::SceneObject::Create("managers");
    auto* first = object->AddComponent<SocketMgr>();
    EXPECT_EQ(SocketMgr::Instance(), first);
    EXPECT_TRUE(SocketMgr::Exists());
    // Becoming the instance moves the object to the scene that survives scene loads.
    EXPECT_EQ(object->scene().name(), "DontDestroyOnLoad");

    auto* other = engine::SceneObject::Create("other");
    auto* second = other->AddComponent<SocketMgr>();
    EXPECT_NE(second, nullptr);  // not removed
    // The engine logs the exception from the wake, so AddComponent still returns the duplicate.
    EXPECT_EQ(log->Count(engine::LogType::Exception, "Cannot have two instances of a SingletonScenelet : Framework.SocketMgr."), 1);
    EXPECT_EQ(SocketMgr::Instance(), first);

    // Destroying the second leaves the first registered; destroying the first clears it.
    engine::Object::Destroy(second);
    Frame();
    EXPECT_EQ(SocketMgr::Instance(), first);
    engine::Object::Destroy(first);
    Frame();
    EXPECT_EQ(SocketMgr::Instance(), nullptr);
    EXPECT_FALSE(SocketMgr::Exists());

    // An emptied slot can be taken by a new component.
    auto* third = engine::SceneObject::Create("later")->AddComponent<SocketMgr>();
    EXPECT_EQ(SocketMgr::Instance(), third);
}

TEST_F(SceneletTest, SpawningSingletonCreatesOneNamedObjectOnFirstUse) {
    EXPECT_FALSE(Spawned::Exists());
    Spawned* a = Spawned::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->sceneObject().GetName(), "Singleton Kiv.Spawned");
    EXPECT_EQ(a->wakes, 1);
    EXPECT_EQ(Spawned::Instance(), a);
    EXPECT_EQ(engine::SceneObject::Find("Singleton Kiv.Spawned"), &a->sceneObject());
    EXPECT_TRUE(Spawned::Exists());

    auto* extra = engine::SceneObject::Create("extra")->AddComponent<Spawned>();
    // The spawned instance holds the slot just as a placed one would, so the later component is
    // the one reported.
    EXPECT_EQ(log->Count(engine::LogType::Exception, "Cannot have two instance of a Scenelet Singleton : Kiv.Spawned."), 1);
    EXPECT_EQ(Spawned::Instance(), a);
    engine::Object::Destroy(extra);
    Frame();
    EXPECT_EQ(Spawned::Instance(), a);
}

TEST_F(SceneletTest, PlacedComponentBecomesTheInstanceWithoutASpawn) {
    auto* placed = engine::SceneObject::Create("placed")->AddComponent<Spawned>();
    EXPECT_EQ(Spawned::Instance(), placed);
    EXPECT_EQ(engine::SceneObject::Find("Singleton Kiv.Spawned"), nullptr);
}

TEST_F(SceneletTest, AfterQuitTheInstanceStaysUntilDestroyedAndIsNotSpawnedAgain) {
    Spawned* a = Spawned::Instance();
    player->Shutdown();  // quit notice, then every object destroyed
    EXPECT_EQ(Spawned::Instance(), nullptr);
    EXPECT_EQ(engine::SceneObject::Find("Singleton Kiv.Spawned"), nullptr);
    (void)a;
}

TEST_F(SceneletTest, QuitNoticeAloneKeepsTheLiveInstance) {
    Spawned* a = Spawned::Instance();
    // The notice blocks new spawns but does not drop the living instance.
    a->OnApplicationQuit();
    EXPECT_EQ(Spawned::Instance(), a);
    engine::Object::Destroy(a);
    Frame();
    EXPECT_EQ(Spawned::Instance(), nullptr);
    // Asked twice to show that the first request did not spawn a replacement.
    EXPECT_EQ(Spawned::Instance(), nullptr);
}

TEST_F(SceneletTest, NothingIsSpawnedAtEditTime) {
    engine::Application::SetIsPlaying(false);
    EXPECT_EQ(Spawned::Instance(), nullptr);
    EXPECT_FALSE(Spawned::Exists());
}
