// The engine's core classes as scripts reach them after Bind.
#include <memory>

#include "bindings/BindingsTestSupport.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace {

class EngineWrapTest : public bindings_test::BoundStateTest {
protected:
    ~EngineWrapTest() override { engine::Time::SetTimeScale(1); }
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    engine::Player player{clock};
};

TEST_F(EngineWrapTest, SceneObjectsTransformsAndRecords) {
    L.DoString(
        "root = Engine.SceneObject.New('root') "
        "child = Engine.SceneObject.New('child') "
        "child.transform.parent = root.transform "
        "root.transform.position = Vector3.New(1, 2, 3) "
        "child.transform.localPosition = Vector3.New(1, 0, 0) "
        "found = root.transform:Find('child') "
        "r = Engine.Rect.New(1, 2, 3, 4) r.width = 10");
    EXPECT_TRUE(Eval<bool>("found == child.transform and root.transform.childCount == 1"));
    EXPECT_EQ(Eval<double>("child.transform.position.x"), 2.0);
    EXPECT_EQ(Eval<std::string>("child.name"), "child");
    EXPECT_EQ(Eval<double>("r.xMax"), 11.0);  // the script's copy was changed
    EXPECT_TRUE(Eval<bool>("r:Contains(Vector2.New(5, 3))"));
    EXPECT_EQ(engine::SceneObject::Find("root/child"), Global<engine::SceneObject*>("child"));

    // A destroyed object reads as nil under the engine's equality.
    L.DoString("Engine.Object.Destroy(child)");
    player.Step(0.02);
    EXPECT_TRUE(Eval<bool>("child == nil or Engine.Object.__eq(child, nil)"));
    EXPECT_TRUE(bindings_test::Contains(Error("local n = child.name"), "attempt to index name on a nil value"));

    L.DoString("Engine.Time.timeScale = 0.5");
    EXPECT_EQ(engine::Time::timeScale(), 0.5f);
    EXPECT_TRUE(bindings_test::Contains(Error("Engine.SceneObject.New(1, 2)"),
                                        "invalid arguments to method: Engine.SceneObject.New"));
}

}  // namespace
