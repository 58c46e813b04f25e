// The engine-audio manager over packed WAV bundles loaded by the registry in bundle mode: the
// looping background, the effect source pool with its per-frame release, pause and resume, stops
// by name, the clip cache and its failures.
#include <string>
#include <vector>

#include "audio/EngineAudioSupport.h"

namespace {

using Framework::AudioMgr;

class AudioMgrTest : public audiotest::EngineAudioTest {
protected:
    // A typed callback that notes the name of the source's object ("-" for none).
    Framework::ListenerEntry::Handler Note() {
        return Framework::ListenerEntry::Handler([this](engine::AudioSource* s) {
            notes.push_back(s != nullptr ? s->sceneObject().GetName() : "-");
        });
    }
    std::vector<std::string> notes;
};

TEST_F(AudioMgrTest, BackgroundLoopsKeepsItsNameAndWaitsForUnmute) {
    engine::AudioSource* bg = audio->BgSource();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->sceneObject().GetName(), "BackgroundMusic");
    EXPECT_EQ(&bg->transform().parent()->sceneObject(), starter);

    audio->SetBgVolume(0.6f);
    audio->PlayBgm("bgm");
    ASSERT_TRUE(TicksUntil([&] { return bg->isPlaying(); }));
    EXPECT_TRUE(bg->loop());
    EXPECT_FLOAT_EQ(bg->volume(), 0.6f);
    EXPECT_EQ(RefCount("bgm"), 2) << "the registry and the background";
    Frames(10);
    const float at = bg->time();
    EXPECT_GT(at, 0.0f);
    audio->PlayBgm("bgm");
    Frame();
    EXPECT_TRUE(bg->isPlaying());
    EXPECT_GT(bg->time(), at) << "the same name does not restart";

    audio->PlayBgm("town");
    ASSERT_TRUE(TicksUntil([&] { return bg->isPlaying(); }));
    EXPECT_EQ(RefCount("bgm"), 1) << "the replaced clip is given back";
    EXPECT_EQ(audio->BGM(), "town");

    // Named while muted: kept, loaded and started on unmute.
    audio->SetIsBgmMute(true);
    EXPECT_TRUE(bg->mute());
    audio->PlayBgm("bgm");
    EXPECT_FALSE(bg->isPlaying());
    Settle();
    EXPECT_FALSE(bg->isPlaying());
    EXPECT_EQ(RefCount("bgm"), 1) << "nothing requested while muted";
    EXPECT_EQ(audio->BGM(), "bgm");
    audio->SetIsBgmMute(false);
    ASSERT_TRUE(TicksUntil([&] { return bg->isPlaying(); }));
    EXPECT_NE(bg->clip(), nullptr);
    EXPECT_EQ(RefCount("bgm"), 2);

    audio->StopBgm();
    EXPECT_FALSE(bg->isPlaying());
    EXPECT_FALSE(audio->BGM().has_value());
    EXPECT_EQ(RefCount("bgm"), 1);

    // A clip that fails leaves the background silent and its name set.
    audio->PlayBgm("missing");
    Settle();
    EXPECT_FALSE(bg->isPlaying());
    EXPECT_EQ(audio->BGM(), "missing");
}

TEST_F(AudioMgrTest, EffectsShareAPoolAndTheLaterIdleSourceIsReused) {
    audio->SetEffectVolume(0.5f);
    audio->PlayEffect("a", Note());
    audio->PlayEffect("b", Note());
    ASSERT_TRUE(TicksUntil([&] { return notes.size() == 2; }));
    const auto& sources = audio->effectSources();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(notes, (std::vector<std::string>{"Effect0", "Effect1"}));
    for (const auto& s : sources) {
        EXPECT_TRUE(s->isPlaying());
        EXPECT_FLOAT_EQ(s->volume(), 0.5f);
        EXPECT_FALSE(s->loop());
    }
    EXPECT_EQ(RefCount("a"), 2);

    // Both end (0.1 s); the next frame's pass gives their clips back.
    Frames(8);
    for (const auto& s : sources) {
        EXPECT_FALSE(s->isPlaying());
        EXPECT_EQ(s->clip(), nullptr);
        EXPECT_EQ(audio->EffectResourceOf(s.Get()), nullptr);
    }
    EXPECT_EQ(RefCount("a"), 1);
    EXPECT_EQ(RefCount("b"), 1);

    notes.clear();
    audio->PlayEffect("a", Note());
    ASSERT_TRUE(TicksUntil([&] { return notes.size() == 1; }));
    EXPECT_EQ(notes, std::vector<std::string>{"Effect1"});
    EXPECT_EQ(sources.size(), 2u);

    // Muted: no source, no callback; later sources start muted.
    Frames(8);
    notes.clear();
    audio->SetIsEffectMute(true);
    for (const auto& s : sources) EXPECT_TRUE(s->mute());
    audio->PlayEffect("b", Note());
    Settle();
    EXPECT_TRUE(notes.empty());
    for (const auto& s : sources) EXPECT_FALSE(s->isPlaying());

    // A clip that fails to load answers its waiting callback with none.
    audio->SetIsEffectMute(false);
    audio->PlayEffect("missing", Note());
    audio->PlayEffect("notes", Note());
    ASSERT_TRUE(TicksUntil([&] { return notes.size() == 2; }));
    EXPECT_EQ(notes, (std::vector<std::string>{"-", "-"}));
    EXPECT_GE(log->Count(engine::LogType::Error, "audio/notes holds no audio clip"), 1);
}

TEST_F(AudioMgrTest, PausedEffectsKeepTheirClipUntilResumed) {
    audio->PlayEffect("long", Note());
    ASSERT_TRUE(TicksUntil([&] { return notes.size() == 1; }));
    engine::AudioSource* source = audio->effectSources().front().Get();
    Frames(5);
    audio->PauseEffect();
    const float at = source->time();
    Frames(10);
    EXPECT_TRUE(source->isPaused());
    EXPECT_NE(source->clip(), nullptr) << "a paused effect is not given back";
    EXPECT_EQ(RefCount("long"), 2);

    // A new effect meanwhile does not take the paused source.
    audio->PlayEffect("a", Note());
    ASSERT_TRUE(TicksUntil([&] { return notes.size() == 2; }));
    EXPECT_EQ(notes.back(), "Effect1");

    audio->PlayEffect();
    EXPECT_TRUE(source->isPlaying());
    Frame();
    EXPECT_GT(source->time(), at) << "resumed where it paused";
    TicksUntil([&] { return !source->isPlaying(); });
    Frame();
    EXPECT_EQ(source->clip(), nullptr);
    EXPECT_EQ(RefCount("long"), 1);

    // A paused effect is given back once stopped by name.
    audio->PlayEffect("long");
    ASSERT_TRUE(TicksUntil([&] { return RefCount("long") == 2; }));
    audio->PauseEffect();
    audio->StopEffect("long");
    Frame();
    EXPECT_EQ(RefCount("long"), 1);
    for (const auto& s : audio->effectSources()) EXPECT_EQ(s->clip(), nullptr);
}

TEST_F(AudioMgrTest, StopEffectMatchesByPartOfThePathAndDropsALoadUnderWay) {
    audio->PlayEffect("ab", Note());
    ASSERT_TRUE(TicksUntil([&] { return notes.size() == 1; }));
    engine::AudioSource* source = audio->effectSources().front().Get();
    ASSERT_TRUE(source->isPlaying());
    audio->StopEffect("a");
    EXPECT_FALSE(source->isPlaying()) << "\"audio/ab\" contains \"audio/a\"";
    Frame();
    EXPECT_EQ(RefCount("ab"), 1);

    // Stopped while loading: it never plays and its callback is dropped.
    notes.clear();
    audio->PlayEffect("b", Note());
    EXPECT_TRUE(audio->HasWaitingCallback("b"));
    audio->StopEffect("b");
    EXPECT_FALSE(audio->HasWaitingCallback("b"));
    Settle();
    EXPECT_TRUE(notes.empty());
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioMgrTest, TheCacheHoldsClipsAndForgetsFailures) {
    auto& cache = Framework::ResourceCache::Instance();
    audio->CacheAudio("a");
    audio->CacheAudio("a");
    // Uncached while loading: the listener goes, the completion never runs.
    audio->CacheAudio("b");
    ASSERT_EQ(cache.ListenerCount(Res("b")), 1u);
    audio->UncacheAudio("b");
    EXPECT_EQ(cache.ListenerCount(Res("b")), 0u);
    EXPECT_FALSE(audio->IsCached("b"));
    Settle();
    EXPECT_EQ(RefCount("a"), 2) << "a second cache of a name does nothing";
    EXPECT_EQ(RefCount("b"), 1);

    // A failure reported later removes the entry.
    audio->CacheAudio("missing");
    EXPECT_TRUE(audio->IsCached("missing"));
    Settle();
    EXPECT_FALSE(audio->IsCached("missing"));
    EXPECT_TRUE(audio->IsCached("a"));

    // A failure reported during the request (the failed clip is still held by the background,
    // so the registry keeps it) leaves nothing behind either, and a later try is not blocked.
    audio->PlayBgm("gone");
    Settle();
    ASSERT_TRUE(Res("gone"));
    ASSERT_TRUE(Res("gone")->IsDone() && !Res("gone")->IsSuccess());
    const int held = RefCount("gone");
    audio->CacheAudio("gone");
    EXPECT_FALSE(audio->IsCached("gone"));
    EXPECT_EQ(RefCount("gone"), held);
    audio->StopBgm();
    audio->CacheAudio("gone");
    EXPECT_FALSE(audio->IsCached("gone"));

    audio->UncacheAudio("a");
    audio->UncacheAudio("");
    audio->UncacheAudio("never");
    EXPECT_FALSE(audio->IsCached("a"));
    EXPECT_EQ(RefCount("a"), 1);
}

}  // namespace
