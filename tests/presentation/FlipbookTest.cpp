// Flipbooks on a manual clock: the tiles they show, their passes, delays, frame-rate changes and
// the sheets and lists they cannot play.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "AnimatorTestSupport.h"
#include "presentation/FlipbookAnimators.h"

namespace {

using engine::Vector2;
using nlohmann::json;

// Flipbooks are spawned from JSON fields and driven by Frame(dt), and the tile on show is read
// back as the material's texture offset and scale. Frame(0) lets a component start without any
// time passing, so checks right after it see the first tile. At 4 fps a tile lasts 0.25 s, which
// is why most steps are that long.
class Flipbook : public animtest::AnimatorTest {
protected:
    Vector2 Offset() const { return MaterialOf(go).mainTextureOffset(); }
    Vector2 Scale() const { return MaterialOf(go).mainTextureScale(); }
    // Offset() and Scale() read this object's material, so a test must assign it before calling
    // them.
    engine::SceneObject* go = nullptr;
};

using animtest::ExpectVec;

TEST_F(Flipbook, ASheetPlaysItsTilesRowByRowForItsPassesThenHidesItsObject) {
    go = Spawn(json::array({{{"type", "Framework.FrameAnimator_ForArtist"},
                             {"fields", {{"column", 2}, {"row", 2}, {"fps", 4}, {"playTimes", 2}}}}}));
    Frame(0);  // starts and shows the first tile at once
    // Texture y grows upwards, so the top row of two starts at 1 - 1/2 = 0.5. The third tile wraps
    // to column 0 of the bottom row, (0, 0).
    const std::vector<Vector2> tiles = {{0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0}};
    // Two passes of four tiles make eight steps. Each is checked before its time is spent, so the
    // last Frame runs out the second pass.
    for (int step = 0; step < 8; ++step) {
        ASSERT_TRUE(go->activeSelf()) << "step " << step;
        ExpectVec(Offset(), tiles[static_cast<std::size_t>(step % 4)], "step " + std::to_string(step));
        ExpectVec(Scale(), {0.5f, 0.5f}, "scale");
        Frame(0.25);
    }
    // The ninth step ends the second pass.
    EXPECT_FALSE(go->activeSelf());
    auto* anim = go->GetComponent<Framework::FrameAnimator_ForArtist>();
    EXPECT_FALSE(anim->isPlay);
    go->SetActive(true);
    Frame(0.25);
    // This is the last tile's offset; a restart would have gone back to (0, 0.5).
    ExpectVec(Offset(), {0.5f, 0}, "a done flipbook stays done");
}

TEST_F(Flipbook, NoPassesOrNoRendererHideTheObjectAtStartWithoutAFrame) {
    // The scale option is on so that a frame shown by mistake would be noticed: it would set the
    // scale to (0.5, 0.5).
    go = Spawn(json::array({{{"type", "FrameAnimatorEx_ForArtist"},
                             {"fields", {{"column", 2}, {"row", 2}, {"playTimes", 0}, {"isSetTextureScale", true}}}}}));
    engine::SceneObject* bare = Spawn(json::array({{{"type", "Framework.FrameAnimator_ForArtist"}}}), false);
    Frame(0);
    EXPECT_FALSE(go->activeSelf());
    ExpectVec(Scale(), {1, 1}, "no frame shown");
    EXPECT_FALSE(bare->activeSelf());
}

TEST_F(Flipbook, ADelayedStartKeepsTheObjectHiddenUntilItsTimedCallShowsTheFirstTile) {
    go = Spawn(json::array({{{"type", "Framework.FrameAnimator_ForArtist"},
                             {"fields", {{"column", 2}, {"row", 2}, {"fps", 4}, {"delayTime", 0.5}}}}}));
    // The clock reads 0, 0.3 and then 0.6 s, so only the third frame passes the 0.5 s delay. The
    // timed call has to fire although the object is inactive.
    Frame(0);
    EXPECT_FALSE(go->activeSelf());
    Frame(0.3);
    EXPECT_FALSE(go->activeSelf());
    Frame(0.3);
    ASSERT_TRUE(go->activeSelf());
    ExpectVec(Offset(), {0, 0.5f}, "first tile");
    Frame(0.25);
    ExpectVec(Offset(), {0.5f, 0.5f}, "then plays on");
}

TEST_F(Flipbook, ExListsShowTilesCountedFromTheirFirstEntry) {
    struct Case {
        const char* name;
        json fields;
        std::vector<Vector2> offsets;
    };
    // An entry's tile is its number minus the first entry's, so frames 3 to 5 give t = 0, 1, 2 and
    // start at offset 0. A negative t is not wrapped into the sheet: t = -1 in two columns gives x
    // = -0.5 in the same row. In the last list, 0 read as 1 gives t = 1 - 2 = -1, hence -0.25.
    const std::vector<Case> cases = {
        {"frames 3 to 5", {{"column", 4}, {"startFrame", 3}, {"endFrame", 5}}, {{0, 0}, {0.25f, 0}, {0.5f, 0}}},
        // t = 0, -2, -1: the row above the first and the tile left of it, by the texture's repeat.
        {"list 3, 1, 2", {{"column", 2}, {"row", 2}, {"frameIndexArray", {3, 1, 2}}}, {{0, 0}, {0, 0.5f}, {-0.5f, 0}}},
        // A zero frame number counts as frame 1.
        {"list 2, 0, 4", {{"column", 4}, {"frameIndexArray", {2, 0, 4}}}, {{0, 0}, {-0.25f, 0}, {0.5f, 0}}},
    };
    for (const auto& c : cases) {
        json fields = c.fields;
        fields["fps"] = 4;
        fields["isLoop"] = true;
        go = Spawn(json::array({{{"type", "FrameAnimatorEx_ForArtist"}, {"fields", fields}}}));
        Frame(0);
        // Going through the list twice also checks the step from its last entry back to the first.
        for (std::size_t i = 0; i < 2 * c.offsets.size(); ++i) {
            ExpectVec(Offset(), c.offsets[i % c.offsets.size()], std::string(c.name) + " frame " + std::to_string(i));
            Frame(0.25);
        }
        ExpectVec(Scale(), {1, 1}, std::string(c.name) + ": the scale is left to the material");
        engine::Object::DestroyImmediate(go);
    }
}

TEST_F(Flipbook, ExFollowsAFrameRateChangeAtOnceAndAStartIndexDrawnAtRandom) {
    // The value must be queued before the flipbook starts and draws it. 0.5 * 4 = 2, counted from
    // zero, is frame 3, at offset 2/4.
    engine::Random::QueueValuesForTesting({0.5f});  // entry 2 of 4
    go = Spawn(json::array({{{"type", "FrameAnimatorEx_ForArtist"},
                             {"fields", {{"column", 4}, {"startFrame", 1}, {"endFrame", 4}, {"fps", 4},
                                         {"isLoop", true}, {"isRandomStartIndex", true}, {"isSetTextureScale", true}}}}}));
    auto* anim = go->GetComponent<FrameAnimatorEx_ForArtist>();
    Frame(0);
    ExpectVec(Offset(), {0.5f, 0}, "random start");
    ExpectVec(Scale(), {0.25f, 1}, "scale set");
    Frame(0.125);  // half a frame gathered
    ExpectVec(Offset(), {0.5f, 0}, "gathering");
    anim->fps = 8;
    // The gathered time is dropped on this step, not carried over. The step lengths are powers of
    // two, so the sums are exact.
    Frame(0.0625);
    ExpectVec(Offset(), {0.75f, 0}, "a new rate steps at once");
    EXPECT_EQ(anim->passTime, 0);
    // A tile now lasts 0.125 s, so this 0.0625 s is half of one. Had the old time been kept, the
    // tile would change here already.
    Frame(0.0625);
    ExpectVec(Offset(), {0.75f, 0}, "the gathered time was reset");
    Frame(0.0625);
    ExpectVec(Offset(), {0, 0}, "one frame time of the new rate later");
}

TEST_F(Flipbook, ALongFrameAdvancesOneTileOnly) {
    go = Spawn(json::array({{{"type", "Framework.FrameAnimator_ForArtist"},
                             {"fields", {{"column", 4}, {"fps", 4}, {"isLoop", true}}}}}));
    Frame(0);
    Frame(0.75);  // three tile times
    ExpectVec(Offset(), {0.25f, 0}, "one tile");
}

TEST_F(Flipbook, SheetsWithoutTilesAndEmptyListsLeaveTheObjectAsItIs) {
    // Unusable input ends in one of two ways: the component is disabled with one warning, or it
    // stays enabled and merely stops playing.
    struct Case {
        const char* name;
        json component;
        bool disabled;
    };
    // 65536 * 65536 is 2^32, beyond the int32 maximum of 2147483647. The range from -5 to
    // 2000000000 would need 2000000006 entries, a count that still fits an int32 but is refused as
    // well.
    const std::vector<Case> cases = {
        {"0 columns", {{"type", "Framework.FrameAnimator_ForArtist"}, {"fields", {{"column", 0}, {"row", 2}}}}, true},
        {"0 rows", {{"type", "FrameAnimatorEx_ForArtist"}, {"fields", {{"row", 0}}}}, true},
        {"more tiles than an int32 counts", {{"type", "Framework.FrameAnimator_ForArtist"}, {"fields", {{"column", 65536}, {"row", 65536}}}}, true},
        {"a range too long to fill", {{"type", "FrameAnimatorEx_ForArtist"}, {"fields", {{"startFrame", -5}, {"endFrame", 2000000000}}}}, true},
        {"end before start", {{"type", "FrameAnimatorEx_ForArtist"}, {"fields", {{"startFrame", 5}, {"endFrame", 3}}}}, false},
        {"no list", {{"type", "FrameAnimatorEx_ForArtist"}, {"fields", {{"frameIndexArray", nullptr}, {"isRandomStartIndex", true}}}}, false},
    };
    for (const auto& c : cases) {
        // Clearing the log makes the warning count below belong to this case alone.
        log->Clear();
        go = Spawn(json::array({c.component}));
        Frame(0);
        Frame(0.5);
        // The cases mix two component types, so the flipbook is fetched by position and cast to
        // their common base. The cast is unchecked and relies on Spawn placing the flipbook at
        // index 2.
        auto* anim = static_cast<Framework::FlipbookBase*>(go->GetComponentAtIndex(2));
        EXPECT_TRUE(go->activeSelf()) << c.name;
        EXPECT_EQ(anim->enabled(), !c.disabled) << c.name;
        // isPlay is judged only for components left enabled; a disabled one may still have it set.
        EXPECT_FALSE(anim->isPlay && !c.disabled) << c.name << ": a list without frames stops playing";
        EXPECT_EQ(log->Count(engine::LogType::Warning, "; disabled"), c.disabled ? 1 : 0) << c.name;
        ExpectVec(Offset(), {0, 0}, c.name);
        ExpectVec(Scale(), {1, 1}, c.name);
        engine::Object::DestroyImmediate(go);
    }
}

}  // namespace
