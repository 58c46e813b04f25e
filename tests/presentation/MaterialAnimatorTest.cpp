// Texture scrolling and colour cycles, read back from the renderer's own material copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnimatorTestSupport.h"
#include "presentation/MaterialAnimators.h"

namespace {

using engine::Color;
using engine::Vector2;
using nlohmann::json;

using MaterialAnimator = animtest::AnimatorTest;

using animtest::ExpectVec;

// Spawns objects from JSON component lists, advances the clock by the seconds given to Frame, and
// compares the material's texture offset or colour with values worked out by hand. The first frame
// lets a component start, so fields, queued random numbers and material offsets that its start
// depends on have to be in place before it. Frame times add up: steps of 0, 0.5, 1.5 and 1 are
// read at 0, 0.5, 2 and 3 seconds.
TEST_F(MaterialAnimator, TheClockScrollerKeepsTheFractionWithTheSignOfTheOffset) {
    engine::SceneObject* up = Spawn(json::array({{{"type", "Framework.ScrollMaterialUV_ForArtist"}}}));
    engine::SceneObject* down = Spawn(json::array(
        {{{"type", "Framework.ScrollMaterialUV_ForArtist"}, {"fields", {{"scrollSpeed_X", -0.5}, {"scrollSpeed_Y", 0}}}}}));
    Frame(0);
    Frame(0.5);
    ExpectVec(MaterialOf(up).mainTextureOffset(), {0, 0.25f}, "t 0.5");
    ExpectVec(MaterialOf(down).mainTextureOffset(), {-0.25f, 0}, "negative at t 0.5");
    Frame(1.5);
    ExpectVec(MaterialOf(up).mainTextureOffset(), {0, 0}, "t 2");
    Frame(1);
    // -0.5 x 3 = -1.5, of which only the fraction -0.5 is kept; wrapping into 0 to 1 would give
    // +0.5 instead.
    ExpectVec(MaterialOf(down).mainTextureOffset(), {-0.5f, 0}, "negative at t 3");
}

TEST_F(MaterialAnimator, RandomOriginsAndSpeedSpreadsAreDrawnOnceAtStart) {
    // originX, then the X speed from [0.5, 1.5].
    engine::Random::QueueValuesForTesting({0.25f, 0.75f});
    engine::SceneObject* go = Spawn(json::array({{{"type", "Framework.ScrollMaterialUV_ForArtist"},
                                                  {"fields", {{"isOffsetXRandom", true}, {"scrollSpeed_X", 1},
                                                              {"Random_X", 1}, {"scrollSpeed_Y", 0}}}}}));
    // A frame of zero length runs the start without scrolling, so the drawn values can be checked
    // on their own.
    Frame(0);
    auto* s = go->GetComponent<Framework::ScrollMaterialUV_ForArtist>();
    EXPECT_FLOAT_EQ(s->originX, 0.25f);
    // Random_X 1 spreads the speed by half to either side of 1, and the draw of 0.75 lands on 0.5
    // + 0.75 x 1 = 1.25.
    EXPECT_FLOAT_EQ(s->scrollSpeed_X, 1.25f);
    Frame(0.5);
    ExpectVec(MaterialOf(go).mainTextureOffset(), {0.875f, 0}, "0.5 x 1.25 + 0.25");
}

TEST_F(MaterialAnimator, TheStepScrollerAddsToTheMaterialsOffsetOrHoldsTheOrigin) {
    engine::SceneObject* go = Spawn(json::array(
        {{{"type", "Kiv.ScrollMaterialUV_ForArtist_New"}, {"fields", {{"scrollSpeed_X", 1}, {"originY", 0.5}}}}}));
    // Set before the first frame, so scrolling goes on from here: 0.5 + 0.25 = 0.75, then 0.75 +
    // 0.5 = 1.25, which wraps to 0.25. The originY of 0.5 has no effect yet.
    MaterialOf(go).SetMainTextureOffset({0.5f, 0.125f});
    Frame(0);
    Frame(0.25);
    ExpectVec(MaterialOf(go).mainTextureOffset(), {0.75f, 0.125f}, "from the material's own offset");
    Frame(0.5);
    ExpectVec(MaterialOf(go).mainTextureOffset(), {0.25f, 0.125f}, "past a whole");
    // Two frames follow because one could not tell a hold from a single jump: with scrolling
    // resumed, the second frame would move X on to 0.25.
    go->GetComponent<Kiv::ScrollMaterialUV_ForArtist_New>()->isResetPosition = true;
    Frame(0.25);
    Frame(0.25);
    ExpectVec(MaterialOf(go).mainTextureOffset(), {0, 0.5f}, "held at the origin");
}

TEST_F(MaterialAnimator, WithoutARendererEachDisablesItself) {
    for (const char* type : {"Framework.ScrollMaterialUV_ForArtist", "Kiv.ScrollMaterialUV_ForArtist_New",
                             "Framework.ShiftMaterialColor_ForArtist"}) {
        // The false leaves the renderer out, so the component has no material to work on.
        engine::SceneObject* go = Spawn(json::array({{{"type", type}}}), false);
        Frame(0.1);
        // Only the component may switch off; the object and whatever else sits on it stay active.
        EXPECT_TRUE(go->activeSelf()) << type;
        EXPECT_FALSE(go->GetComponentAtIndex(1)->enabled()) << type;
    }
}

TEST_F(MaterialAnimator, AColourCycleFollowsItsCurveThroughHueSaturationAndAlpha) {
    // Rises from 0 to 1 over the first second, then holds 1.
    const json curve = {{"keys", {{0, 0, 1, 1}, {1, 1, 1, 1}}}};
    engine::SceneObject* go = Spawn(json::array(
        {{{"type", "Framework.ShiftMaterialColor_ForArtist"},
          {"fields", {{"curve", curve}, {"h0", 0}, {"h1", 0.5}, {"s0", 1}, {"s1", 0.5}, {"v", 2}, {"a0", 1}, {"a1", 0}}}}}));
    struct Step {
        double dt;
        Color want;
    };
    // Value 2 leaves the channels above 1.
    const std::vector<Step> steps = {{0, {2, 0, 0, 1}}, {0.5, {1.25f, 2, 0.5f, 0.5f}}, {0.5, {1, 2, 2, 0}}, {3, {1, 2, 2, 0}}};
    // At 0.5 s the curve gives 0.5, so hue is 0.25, saturation 0.75 and alpha 0.5, which with
    // value 2 is (1.25, 2, 0.5). From 1 s on the curve holds 1: hue 0.5 and saturation 0.5 give
    // (1, 2, 2), and the last step at 4 s must not differ.
    for (const auto& s : steps) {
        Frame(s.dt);
        const Color c = MaterialOf(go).color();
        EXPECT_NEAR(c.r, s.want.r, 1e-4) << engine::Time::time();
        EXPECT_NEAR(c.g, s.want.g, 1e-4) << engine::Time::time();
        EXPECT_NEAR(c.b, s.want.b, 1e-4) << engine::Time::time();
        EXPECT_NEAR(c.a, s.want.a, 1e-4) << engine::Time::time();
    }
    // Without its material the cycle skips its frames.
    engine::Object::DestroyImmediate(go->GetComponent<engine::Renderer>());
    // The renderer is already gone when this frame runs, so the component has to notice the dead
    // material before writing a colour.
    Frame(0.5);
    EXPECT_FALSE(go->GetComponent<Framework::ShiftMaterialColor_ForArtist>()->targetMat);
}

TEST_F(MaterialAnimator, AColourCycleStartsAtARandomPointOfItsSpread) {
    engine::Random::QueueValuesForTesting({1});
    engine::SceneObject* go = Spawn(json::array({{{"type", "Framework.ShiftMaterialColor_ForArtist"},
                                                  {"fields", {{"randomTime", 2}, {"offsetTime", 0.5}}}}}));
    Frame(0.25);
    // The top draw of 1 adds 1, half of randomTime, to the 0.5 from the fields; the frame's 0.25 s
    // is then counted into the same field.
    EXPECT_FLOAT_EQ(go->GetComponent<Framework::ShiftMaterialColor_ForArtist>()->offsetTime, 0.5f + 1 + 0.25f);
}

}  // namespace
