// Engine audio: sources on the frame clock, clip data load states and mixer groups.
#include <string>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/AudioClip.h"
#include "engine/AudioMixer.h"
#include "engine/AudioSource.h"
#include "engine/EngineTestSupport.h"
#include "engine/MediaTestControl.h"
#include "engine/SceneObject.h"

namespace {

using engine::AudioDataLoadState;
using engine::AudioSource;

// Runs audio sources and clips on the manual clock and checks what they report between frames. A
// test makes a clip with Clip and a source with Source, moves time with Frame or Frames, then
// reads the state back. The media test control is reached through static calls, so both set-up and
// tear-down reset it; otherwise a load delay or a forced failure set in one test would carry over
// into the next.
class AudioTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::MediaTestControl::Reset();
    }
    void TearDown() override {
        engine::MediaTestControl::Reset();
        EngineTest::TearDown();
    }
    // A one-second clip (1000 frames at 1 kHz).
    engine::AudioClip* Clip(const std::string& name = "beep", int frames = 1000) {
        // The frame count sets the length, as the rate is fixed at 1000 a second: 500 frames would
        // last half a second. Callers get a raw pointer and do not own the clip.
        return engine::AssetStore::Add(engine::AudioClip::Create(name, frames, 1, 1000)).Get();
    }
    AudioSource* Source(engine::AudioClip* clip, bool playOnAwake = false) {
        auto* object = engine::SceneObject::Create("speaker");
        // The object stays inactive while the source is configured, so it wakes only at the
        // SetActive(true) below, with its clip and its play-on-awake flag already in place.
        object->SetActive(false);
        auto* source = object->AddComponent<AudioSource>();
        source->SetPlayOnAwake(playOnAwake);
        source->SetClip(clip);
        object->SetActive(true);
        return source;
    }
};

TEST_F(AudioTest, AOneShotEndsAtItsClipsLengthOnUnscaledTime) {
    AudioSource* source = Source(Clip());
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    engine::Time::SetTimeScale(0);  // audio runs on unscaled time
    // Four steps of 0.2 reach 0.8 of the one-second clip. With the time scale at 0, a source on
    // scaled time would still be at 0.
    Frames(4, 0.2);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.8f, 1e-5);
    // The fifth step reaches 1.0, the clip's length: the source stops and its time goes back to 0
    // instead of resting at the end.
    Frame(0.2);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0);
}

TEST_F(AudioTest, TimeSamplesFollowTheClipRateAndClamp) {
    AudioSource* source = Source(Clip());
    EXPECT_EQ(source->timeSamples(), 0);
    source->Play();
    Frames(3, 0.1);
    // 0.3 s at 1000 samples a second gives 300.
    EXPECT_EQ(source->timeSamples(), 300);
    source->SetTimeSamples(250);
    EXPECT_NEAR(source->time(), 0.25f, 1e-6);
    EXPECT_EQ(source->timeSamples(), 250);
    // Positions are clamped to the clip, not refused: 5000 becomes 1000, the clip's full sample
    // count, and -3 becomes 0.
    source->SetTimeSamples(5000);
    EXPECT_EQ(source->timeSamples(), 1000);
    source->SetTimeSamples(-3);
    EXPECT_EQ(source->timeSamples(), 0);
}

TEST_F(AudioTest, PauseKeepsTheTimeAndLoopingWraps) {
    AudioSource* source = Source(Clip());
    source->SetLoop(true);
    source->Play();
    Frames(3, 0.25);
    source->Pause();
    EXPECT_FALSE(source->isPlaying()) << "playing reads false while paused";
    EXPECT_TRUE(source->isPaused());
    // These 2.5 s would wrap the loop several times if a paused source still advanced; the time
    // must stay at 3 * 0.25 = 0.75.
    Frames(10, 0.25);
    EXPECT_NEAR(source->time(), 0.75f, 1e-5);
    source->UnPause();
    // 0.75 + 0.5 = 1.25, which wraps past the one-second end to 0.25.
    Frames(2, 0.25);
    EXPECT_TRUE(source->isPlaying()) << "looping";
    EXPECT_NEAR(source->time(), 0.25f, 1e-5);

    // Ending the source from the test control stops it even though it loops. It is then played
    // again so that Stop acts on a playing source.
    engine::MediaTestControl::EndSource(*source);
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0);
}

TEST_F(AudioTest, PlayOnWakeDisableAndVolume) {
    AudioSource* source = Source(Clip(), /*playOnAwake=*/true);
    EXPECT_TRUE(source->isPlaying());
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying()) << "disabling stops";
    // Play on a disabled source is refused with a warning, and the count of 1 shows that the
    // earlier steps logged none.
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(log->Count(engine::LogType::Warning, "cannot play while disabled"), 1);
    // Volume is held within 0 to 1, so 3 reads back as 1 and -1 as 0.
    source->SetVolume(3);
    EXPECT_EQ(source->volume(), 1);
    source->SetVolume(-1);
    EXPECT_EQ(source->volume(), 0);

    AudioSource* silent = Source(nullptr, true);
    silent->Play();
    EXPECT_FALSE(silent->isPlaying()) << "no clip";
}

TEST_F(AudioTest, ClipDataLoadStates) {
    // A load now takes two frames to settle, and clips named "broken" end in failure. Both must be
    // set before the loads below are requested.
    engine::MediaTestControl::SetClipLoadFrames(2);
    engine::MediaTestControl::FailClipLoads("broken");
    struct Case {
        const char* clip;
        AudioDataLoadState afterOneFrame;
        AudioDataLoadState afterTwo;
    };
    const Case cases[] = {
        {"good", AudioDataLoadState::Loading, AudioDataLoadState::Loaded},
        {"broken", AudioDataLoadState::Loading, AudioDataLoadState::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        engine::AudioClip* clip = Clip(c.clip);
        EXPECT_EQ(clip->loadState(), AudioDataLoadState::Unloaded);
        // The request succeeds even for the clip that will fail, because the outcome is only known
        // once the load has run its two frames.
        EXPECT_TRUE(clip->LoadAudioData());
        EXPECT_EQ(clip->loadState(), AudioDataLoadState::Loading);
        Frame();
        EXPECT_EQ(clip->loadState(), c.afterOneFrame);
        Frame();
        EXPECT_EQ(clip->loadState(), c.afterTwo);
    }
    // Failure goes by name, so this second clip called "broken" fails too. Once it has failed, a
    // new request returns false, and playing it logs a warning.
    engine::AudioClip* broken = Clip("broken");
    broken->LoadAudioData();
    Frames(2);
    EXPECT_FALSE(broken->LoadAudioData());
    AudioSource* source = Source(broken);
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(log->Count(engine::LogType::Warning, "failed to load"), 1);

    engine::AudioClip* lazy = Clip("lazy");
    AudioSource* other = Source(lazy);
    other->Play();  // loads what it needs at once
    EXPECT_TRUE(other->isPlaying());
    // No frame has run since Play, so the two-frame delay set above does not apply to a load that
    // playing forces.
    EXPECT_EQ(lazy->loadState(), AudioDataLoadState::Loaded);
    lazy->UnloadAudioData();
    EXPECT_EQ(lazy->loadState(), AudioDataLoadState::Unloaded);
}

TEST_F(AudioTest, ADestroyedClipStopsItsSource) {
    engine::AudioClip* clip = Clip();
    AudioSource* source = Source(clip);
    source->Play();
    // The clip is destroyed under a playing source; after one frame the source has stopped and
    // reads its clip as null, not as a stale pointer.
    engine::Object::Destroy(clip);
    Frame();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->clip(), nullptr);
}

TEST_F(AudioTest, MixerGroupsAreFoundBySubPathInTheirOrder) {
    auto mixer = engine::AudioMixer::Create("Main", {"Master", "Master/Music", "Master/Effect", "Master/Effect/Speech",
                                                     "Master/Music", ""});
    ASSERT_TRUE(mixer);
    // Six paths go in and four groups come out: the repeated "Master/Music" and the empty path add
    // nothing.
    EXPECT_EQ(mixer->groupCount(), 4);
    auto paths = [](const std::vector<engine::AudioMixerGroup*>& groups) {
        std::vector<std::string> out;
        for (auto* g : groups) out.push_back(g->path());
        return out;
    };
    // The search text may match anywhere in the path. "/" therefore leaves out only "Master", and
    // "Effect" also finds the Speech group beneath it.
    EXPECT_EQ(paths(mixer->FindMatchingGroups("/")),
              (std::vector<std::string>{"Master/Music", "Master/Effect", "Master/Effect/Speech"}));
    EXPECT_EQ(paths(mixer->FindMatchingGroups("Effect")),
              (std::vector<std::string>{"Master/Effect", "Master/Effect/Speech"}));
    EXPECT_EQ(paths(mixer->FindMatchingGroups("")).size(), 4u);
    EXPECT_TRUE(mixer->FindMatchingGroups("Voice").empty());

    engine::AudioMixerGroup* speech = mixer->FindMatchingGroups("Speech").front();
    // A group's name is the last part of its path.
    EXPECT_EQ(speech->GetName(), "Speech");
    EXPECT_EQ(speech->audioMixer(), mixer.Get());
    AudioSource* source = Source(Clip());
    source->SetOutputAudioMixerGroup(speech);
    EXPECT_EQ(source->outputAudioMixerGroup(), speech);

    engine::Object::Destroy(mixer.Get());
    EXPECT_EQ(source->outputAudioMixerGroup(), nullptr) << "the groups go with their mixer";
}

}  // namespace
