// The engine's core classes as scripts reach them after Bind.
#include <memory>
#include <string>

#include "bindings/BindingsTestSupport.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Math.h"
#include "engine/Time.h"

namespace {

// Checks that what a script does to engine objects and what C++ sees are the same thing, in both
// directions: objects made in Lua are looked up by path from C++, and a time scale set in Lua is
// read from the engine. Scene objects are shared by reference, whereas rects and matrices are
// copies owned by the script, so changes to them touch nothing else. Destroying an object needs a
// player step before its handle is expected to read as nil.
class EngineWrapTest : public bindings_test::BoundStateTest {
protected:
    // The time scale is global engine state and one test sets it to 0.5; without the reset, later
    // tests in the process would run at half speed.
    ~EngineWrapTest() override { engine::Time::SetTimeScale(1); }
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    engine::Player player{clock};
};

TEST_F(EngineWrapTest, SceneObjectsTransformsAndRecords) {
    // The child's local position is set after its parent has moved to x = 1, so its world x is 1 +
    // 1 = 2.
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
    // x = 5 lies inside only after the widening: the rect first reached from 1 to 4 and now
    // reaches to 11. y = 3 is within 2 to 6.
    EXPECT_TRUE(Eval<bool>("r:Contains(Vector2.New(5, 3))"));
    EXPECT_EQ(engine::SceneObject::Find("root/child"), Global<engine::SceneObject*>("child"));

    // A destroyed object reads as nil under the engine's equality.
    L.DoString("Engine.Object.Destroy(child)");
    // The check for a dead handle comes after this step, which gives the requested destruction a
    // frame to take place.
    player.Step(0.02);
    // Lua does not call __eq when the operands differ in type, so a userdata compared with nil is
    // plainly unequal; calling the metamethod directly asks the engine's own equality.
    EXPECT_TRUE(Eval<bool>("child == nil or Engine.Object.__eq(child, nil)"));
    // The handle is still a userdata, but using it reports the same kind of error as indexing nil.
    EXPECT_TRUE(bindings_test::Contains(Error("local n = child.name"), "attempt to index name on a nil value"));

    L.DoString("Engine.Time.timeScale = 0.5");
    EXPECT_EQ(engine::Time::timeScale(), 0.5f);
    EXPECT_TRUE(bindings_test::Contains(Error("Engine.SceneObject.New(1, 2)"),
                                        "invalid arguments to method: Engine.SceneObject.New"));
}

// The 4x4 matrix is a boxed copy: element names are row then column (translation in m03 m13 m23),
// changes touch only the script's copy, and products keep their operand order.
TEST_F(EngineWrapTest, MatricesFromScripts) {
    // e starts as the identity and is changed by element, by row and by column, so each way of
    // writing leaves its own mark: 5 in m03, 6 in m13 and 3 in m22. d has only m33 set to 2, which
    // tells the two point transforms apart.
    ASSERT_EQ(Error(R"LUA(
        M = Engine.Matrix4x4
        t = Vector3.New(1, 2, 3)
        m = M.TRS(t, Quaternion.Euler(0, 90, 0), Vector3.New(2, 2, 2))
        e = M.identity
        e.m03 = 5
        e:SetRow(1, Vector4.New(0, 1, 0, 6))
        e:SetColumn(2, Vector4.New(0, 0, 3, 0))
        d = M.identity
        d.m33 = 2
        -- the vectors' own equality allows for single precision
        function near(a, b)
            for c = 0, 3 do
                if a:GetColumn(c) ~= b:GetColumn(c) then return false end
            end
            return true
        end
    )LUA"),
              "");
    // d has a fourth component of 2, so MultiplyPoint divides (2, 4, 6) down to (1, 2, 3), while
    // MultiplyPoint3x4 ignores that row. Translating after scaling keeps an offset of 1 in m03;
    // scaling after translating doubles it to 2. A matrix that cannot be inverted, such as zero,
    // gives zero as its inverse. M.identity still reads 0 in m03 after e was changed, so each read
    // hands out a fresh copy.
    for (const char* check : {
             "M.New() == M.zero and M.zero ~= M.identity and M.identity.m00 == 1 and M.identity.m33 == 1",
             "M.identity.m03 == 0 and e.m03 == 5 and e.m13 == 6 and e.m22 == 3 and e.m12 == 0",
             "e:GetRow(1) == Vector4.New(0, 1, 0, 6) and e:GetColumn(3) == Vector4.New(5, 6, 0, 1)",
             "m.m03 == 1 and m.m13 == 2 and m.m23 == 3 and m:GetRow(3) == Vector4.New(0, 0, 0, 1)",
             "m.transpose.m30 == 1 and m.transpose.m03 == 0",
             "m:MultiplyPoint3x4(Vector3.zero) == t and m:MultiplyVector(Vector3.up) == Vector3.New(0, 2, 0)",
             "m.inverse:MultiplyPoint3x4(m:MultiplyPoint3x4(Vector3.New(4, 5, 6))) == Vector3.New(4, 5, 6)",
             "near(m * m.inverse, M.identity) and M.zero.inverse == M.zero",
             "d:MultiplyPoint(Vector3.New(2, 4, 6)) == Vector3.New(1, 2, 3)",
             "d:MultiplyPoint3x4(Vector3.New(2, 4, 6)) == Vector3.New(2, 4, 6)",
             "(M.TRS(t, Quaternion.identity, Vector3.one) * M.TRS(Vector3.zero, Quaternion.identity, Vector3.New(2, 2, 2))).m03 == 1",
             "(M.TRS(Vector3.zero, Quaternion.identity, Vector3.New(2, 2, 2)) * M.TRS(t, Quaternion.identity, Vector3.one)).m03 == 2",
             "M.identity ~= Engine.Rect.New(0, 0, 1, 1) and M.identity ~= nil",
         }) {
        EXPECT_TRUE(Eval<bool>(check)) << check;
    }
    // Rows end in newlines and columns are parted by tabs, with no newline after the last row.
    EXPECT_EQ(Eval<std::string>("tostring(e)"),
              "1.00000\t0.00000\t0.00000\t5.00000\n0.00000\t1.00000\t0.00000\t6.00000\n"
              "0.00000\t0.00000\t3.00000\t0.00000\n0.00000\t0.00000\t0.00000\t1.00000");
    EXPECT_EQ(Global<engine::Matrix4x4>("m"),
              engine::Matrix4x4::TRS({1, 2, 3}, engine::Quaternion::Euler(0, 90, 0), {2, 2, 2}));

    struct Case {
        const char* code;
        const char* error;
    };
    // 4 and -1 are the nearest indices outside 0 to 3 on either side. A product with a plain
    // number is refused rather than taken as scaling.
    for (const Case& c : {Case{"M.identity:GetColumn(4)", "GetColumn: index 4 is not 0 to 3"},
                          Case{"M.identity:SetRow(-1, Vector4.New(0, 0, 0, 0))", "SetRow: index -1 is not 0 to 3"},
                          Case{"M.New(1)", "no overload for method takes '1' arguments"},
                          Case{"local p = M.identity * 2", "Engine.Matrix4x4"},
                          Case{"e.m03 = 'five'", "m03"}}) {
        // The streamed text is evaluated only when the check fails, so the chunk runs a second
        // time just to show its actual error.
        EXPECT_TRUE(bindings_test::Contains(Error(c.code), c.error)) << c.code << ": " << Error(c.code);
    }
}

}  // namespace
