// The ready-made tweens of engine objects, stepped by a player on a manual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/Image.h"
#include "middleware/tween/Kinds.h"
#include "middleware/tween/Tweens.h"

namespace {

using engine::Vector3;
using mw::tween::Ease;
using mw::tween::Tweens;

// Each test starts with the tween library reset and one fresh object. The base set-up runs first
// and the base tear-down last, so the reset and the object creation happen while the engine
// fixture is up.
class KindsTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Tweens::ResetForTesting();
        object = engine::SceneObject::Create("moved");
    }
    void TearDown() override {
        Tweens::ResetForTesting();
        EngineTest::TearDown();
    }
    engine::Transform& tr() { return object->transform(); }
    // A raw pointer that the fixture never deletes. One test destroys the object itself, and after
    // that neither this pointer nor tr() may be used.
    engine::SceneObject* object = nullptr;
};

void ExpectNear(Vector3 a, Vector3 b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

TEST_F(KindsTest, APathRunsItsSegmentsAtAnEvenSpeedAndEveryLapStartsWhereTheFirstDid) {
    // The start is taken from the transform and is not one of the path's points, so the first
    // segment runs from here to (10, 0, 0).
    tr().SetLocalPosition({0, 0, 0});
    // Segment lengths 10 and 30 (40 in all), two laps of 1 s.
    auto t = mw::tween::MovePath(engine::Ref<engine::Transform>(&tr()), {{10, 0, 0}, {10, 30, 0}}, 1.0, false);
    t->SetEase(Ease::Linear).SetLoops(2);
    // At 40 units a second, 0.125 s covers 5 and 0.25 s covers 10, the first corner. 0.75 s covers
    // 30, which is 20 up the second segment. The last step is 0.125 s into lap two, back at (5, 0,
    // 0).
    const struct {
        double dt;
        Vector3 at;
    } steps[] = {{0.125, {5, 0, 0}}, {0.125, {10, 0, 0}}, {0.5, {10, 20, 0}}, {0.25, {10, 30, 0}}, {0.125, {5, 0, 0}}};
    for (const auto& s : steps) {
        Frame(s.dt);
        ExpectNear(tr().localPosition(), s.at, "after " + std::to_string(s.dt));
    }
    // World coordinates: the parent's offset is part of the start, not of the points.
    auto* parent = engine::SceneObject::Create("parent");
    parent->transform().SetLocalPosition({100, 0, 0});
    // Passing false keeps the local position, still (5, 0, 0) from the last step, so the object
    // now stands at x = 105 in the world.
    object->transform().SetParent(&parent->transform(), false);
    // The two-lap path is still running and would go on writing the local position, so it has to
    // go before the next one starts.
    Tweens::KillAll();
    mw::tween::MovePath(engine::Ref<engine::Transform>(&tr()), {{100, 10, 0}}, 1.0, true)->SetEase(Ease::Linear);
    Frame(0.5);
    ExpectNear(tr().position(), {102.5, 5, 0}, "world half-way");  // from (105, 0, 0)
}

TEST_F(KindsTest, ARotationPassesEveryDegreeBeyond360AndAFadeKeepsTheColour) {
    auto t = mw::tween::RotateBeyond360(engine::Ref<engine::Transform>(&tr()), {0, 0, 720}, 1.0, false);
    t->SetEase(Ease::Linear);
    // Rotations are compared by where they carry a vector, because a quaternion and its negation
    // are the same turn but differ in every component.
    const Vector3 quarter = engine::Quaternion::Euler({0, 0, 90}) * Vector3{1, 0, 0};
    Frame(0.125);  // 90°
    ExpectNear(tr().localRotation() * Vector3{1, 0, 0}, quarter, "a quarter turn");
    Frame(0.5);  // 450° = 90° again, not the shortest way to 720 (which is no turn at all)
    ExpectNear(tr().localRotation() * Vector3{1, 0, 0}, quarter, "a turn and a quarter");

    auto* image = object->AddComponent<engine::Image>();
    image->SetColor({0.2f, 0.4f, 0.6f, 1});
    mw::tween::FadeAlpha(engine::Ref<engine::Graphic>(image), 0, 1.0)->SetEase(Ease::Linear);
    auto* group = object->AddComponent<engine::CanvasGroup>();
    mw::tween::FadeAlpha(engine::Ref<engine::CanvasGroup>(group), 0.5f, 1.0)->SetEase(Ease::Linear);
    Frame(0.25);
    EXPECT_NEAR(image->color().a, 0.75, 1e-4);
    EXPECT_FLOAT_EQ(image->color().r, 0.2f);
    EXPECT_FLOAT_EQ(image->color().b, 0.6f);
    EXPECT_NEAR(group->alpha(), 0.875, 1e-4);
    // A destroyed object is not written to again: its tweens are killed.
    engine::Object::Destroy(object);
    // The destroy happens at the end of the first of these frames. Both fades are then only
    // half-way and could not finish by themselves in the second, so a count of 0 shows that they
    // were killed.
    Frames(2, 0.25);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(KindsTest, AShakeStaysWithinItsStrengthRepeatsWithASeedAndEndsAtTheStart) {
    const Vector3 start{3, 4, 5};
    // Every run begins from the same state: the old shake is killed before the position is put
    // back, and the seed is set before the shake is made.
    auto run = [&](std::uint32_t seed, bool fadeOut) {
        Tweens::KillAll();
        tr().SetLocalPosition(start);
        mw::tween::SeedShakeRandom(seed);
        mw::tween::ShakePosition(engine::Ref<engine::Transform>(&tr()), 1.0, 2.0f, 10, 90, false, fadeOut)
            ->SetEase(Ease::Linear);
        std::vector<Vector3> seen;
        // 50 steps of 0.02 s cover the whole 1 s shake, so the last entry is its end position.
        for (int i = 0; i < 50; ++i) {
            Frame(0.02);
            seen.push_back(tr().localPosition());
        }
        return seen;
    };
    const auto a = run(7, false);
    const auto b = run(7, false);
    const auto c = run(8, true);
    bool moved = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (const auto& p : {a[i], c[i]}) {
            EXPECT_LE(std::abs(p.x - start.x), 2.0f + 1e-4f);
            EXPECT_LE(std::abs(p.y - start.y), 2.0f + 1e-4f);
            EXPECT_LE(std::abs(p.z - start.z), 2.0f + 1e-4f);
        }
        ExpectNear(a[i], b[i], "the same seed, step " + std::to_string(i));
        // Without this check a shake that never moved would pass all the others.
        moved = moved || std::abs(a[i].x - start.x) > 0.5f;
    }
    EXPECT_TRUE(moved);
    ExpectNear(a.back(), start, "the end of a shake");
    ExpectNear(c.back(), start, "the end of a fading shake");
}

TEST(TypedText, ShowsWholeCharactersAndWholeTags) {
    // The share of characters is cut down, not rounded: half of the 3 in "a<b" is 1.5 and shows
    // one. A closing tag appears together with the last character before it, as 0.7 of 6 gives 4,
    // all of "bold".
    const struct {
        const char* start;
        const char* end;
        double e;
        bool rich;
        const char* shown;
    } cases[] = {
        {"", "hello", 0.0, false, ""},
        {"", "hello", 0.5, false, "he"},
        {"", "hello", 1.0, false, "hello"},
        {"abcdefg", "XYZ", 0.34, false, "Xbcdefg"},  // typed over the start text
        {"", "日本語", 0.7, false, "日本"},           // code points, never half of one
        {"", "<b>bold</b> x", 0.0, true, "<b>"},
        {"", "<b>bold</b> x", 0.5, true, "<b>bol"},   // 6 characters: "bold", " ", "x"
        {"", "<b>bold</b> x", 0.7, true, "<b>bold</b>"},
        {"", "<b>bold</b> x", 0.5, false, "<b>bol"},  // without rich text the tag is 3 characters
        {"", "a<b", 0.5, true, "a"},                  // an unclosed '<' is a character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mw::tween::TypedText(c.start, c.end, c.e, c.rich), c.shown) << c.end << " at " << c.e;
    }
}

}  // namespace
