// The skeletal stand-in's playback: what one step delivers, lap by lap, for looping and
// one-shot entries, and the refused clips.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "middleware/skeletal/AnimationState.h"

namespace {

using namespace mw::skeletal;

struct Recorder {
    std::vector<std::string> seen;
    void Attach(AnimationState& s) {
        s.onStart += [this](const std::shared_ptr<TrackEntry>& e) { seen.push_back("start " + e->animation()->Name()); };
        s.onComplete += [this](const std::shared_ptr<TrackEntry>& e) { seen.push_back("complete " + e->animation()->Name()); };
        s.onEvent += [this](const std::shared_ptr<TrackEntry>&, const std::shared_ptr<Event>& e) {
            seen.push_back(e->Data()->Name() + "=" + e->String().value_or("<none>"));
        };
    }
};

std::shared_ptr<SkeletonData> Data() {
    auto data = std::make_shared<SkeletonData>("hero");
    auto walk = data->AddAnimation("walk", 1.0f);
    walk->AddEvent(0.5f, "step", "left");
    walk->AddEvent(0.0f, "lift");
    return data;
}

TEST(SkeletalPlayback, StepsDeliverEventsLapByLapThenTheLapsEnd) {
    struct Case {
        bool loop;
        std::vector<float> steps;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        // A step across two lap ends reports both laps in order.
        {true, {0.6f, 1.6f}, {"start walk", "lift=<none>", "step=left", "complete walk", "lift=<none>", "step=left",
                              "complete walk", "lift=<none>"}},
        // A one-shot clip completes once and then delivers nothing more.
        {false, {0.6f, 1.6f}, {"start walk", "lift=<none>", "step=left", "complete walk"}},
        // Steps that end exactly on a key or on the end deliver it once.
        {false, {0.5f, 0.5f, 0.5f}, {"start walk", "lift=<none>", "step=left", "complete walk"}},
    };
    for (const Case& c : cases) {
        AnimationState state(Data());
        Recorder r;
        r.Attach(state);
        auto entry = state.SetAnimation(0, "walk", c.loop);
        for (float dt : c.steps) state.Update(dt);
        EXPECT_EQ(r.seen, c.expected) << "loop " << c.loop;
        EXPECT_TRUE(entry->IsComplete());
        EXPECT_EQ(state.GetCurrent(0), entry);
    }
}

TEST(SkeletalPlayback, UnknownClipsAndTracksAreRefusedAndUnsubscribedListenersHearNothing) {
    AnimationState state(Data());
    EXPECT_THROW(state.SetAnimation(0, "fly", false), std::invalid_argument);
    EXPECT_THROW(state.SetAnimation(-1, "walk", false), std::out_of_range);
    EXPECT_EQ(state.GetCurrent(0), nullptr);
    EXPECT_THROW(AnimationState().SetAnimation(0, "walk", false), std::invalid_argument);

    int starts = 0;
    AnimationState::TrackEntryDelegate counter = [&](const std::shared_ptr<TrackEntry>&) { ++starts; };
    state.onStart += counter;
    state.SetAnimation(1, "walk", true);
    state.onStart -= counter;
    state.SetAnimation(1, "walk", true);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(state.onStart);

    // Time scales multiply; new data empties the tracks.
    state.SetTimeScale(2);
    state.GetCurrent(1)->SetTimeScale(0.5f);
    state.Update(0.25f);
    EXPECT_FLOAT_EQ(state.GetCurrent(1)->TrackTime(), 0.25f);
    state.SetData(Data());
    EXPECT_EQ(state.GetCurrent(1), nullptr);
}

}  // namespace
