// The video player stand-in: preparation over frames, frames advancing to the end on scaled time,
// the test hooks and the full-screen movie call.
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/Camera.h"
#include "engine/EngineTestSupport.h"
#include "engine/MediaTestControl.h"
#include "engine/SceneObject.h"
#include "engine/VideoPlayer.h"

namespace {

using engine::MediaTestControl;
using engine::VideoPlayer;

// The player sits on the camera's own object with play on awake off, so a test decides when
// playback starts. MediaTestControl is static state: it is reset before and after each test so
// that a hook left by one cannot reach the next.
class VideoTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MediaTestControl::Reset();
        std::filesystem::create_directories(dir.path() / "package" / "video");
        // Ten frames at ten a second make a clip of 1.0 s, so a step of 0.1 s moves playback by
        // one frame. The temporary stream closes at the end of the statement, which puts the whole
        // file on disk before a player reads it.
        std::ofstream(dir.path() / "package" / "video" / "intro.json") << R"({"frameCount": 10, "frameRate": 10})";
        // A negative frame count makes a file that exists but describes no usable video.
        std::ofstream(dir.path() / "package" / "video" / "broken.json") << R"({"frameCount": -1})";
        camera = engine::SceneObject::Create("camera")->AddComponent<engine::Camera>();
        player = camera->sceneObject().AddComponent<VideoPlayer>();
        player->SetPlayOnAwake(false);
        player->SetRenderMode(engine::VideoRenderMode::CameraNearPlane);
        player->SetTargetCamera(camera);
        player->SetSource(engine::VideoSource::Url);
    }
    void TearDown() override {
        MediaTestControl::Reset();
        EngineTest::TearDown();
    }
    std::string Url(const std::string& name) { return "file://" + dir.str() + "/package/video/" + name; }

    engine::Camera* camera = nullptr;
    VideoPlayer* player = nullptr;
};

TEST_F(VideoTest, PreparesAfterItsFramesOrNever) {
    // One row for each way preparation can go; a frame count of -1 keeps it pending without end.
    struct Case {
        const char* name;
        int frames;       // preparation frames set by the test
        const char* url;  // file under video/
        bool prepared;    // after 5 frames
    };
    const Case cases[] = {
        {"three frames", 3, "intro.json", true},
        {"never", -1, "intro.json", false},
        {"missing file", 1, "nothing.json", false},
        {"no description", 1, "broken.json", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaTestControl::SetVideoPrepareFrames(c.frames);
        // The cases share one player, so the preparation of the previous case is dropped first;
        // otherwise the check right after Prepare could see the old one.
        player->Stop();
        player->SetUrl(Url(c.url));
        player->Prepare();
        EXPECT_FALSE(player->isPrepared());
        // Two of the three frames are not enough. The five below bring this case to seven in all,
        // the others to five.
        if (c.frames == 3) {
            Frames(2);
            EXPECT_FALSE(player->isPrepared());
        }
        Frames(5);
        EXPECT_EQ(player->isPrepared(), c.prepared);
        // The count comes from the description file, so it is 10 after a successful preparation
        // and 0 until then.
        EXPECT_EQ(player->frameCount(), c.prepared ? 10u : 0u);
    }
    // Four cases, two errors: the missing file and the bad description fail, while a preparation
    // that is still pending is not a failure and logs nothing.
    EXPECT_EQ(log->Count(engine::LogType::Error, "cannot prepare"), 2);
}

TEST_F(VideoTest, PrepareAndPlayMayThrow) {
    player->SetUrl(Url("intro.json"));
    MediaTestControl::ThrowOnPrepare("decoder lost");
    EXPECT_THROW(player->Prepare(), std::runtime_error);
    MediaTestControl::ThrowOnPrepare("");
    MediaTestControl::ThrowOnPlay("no surface");
    EXPECT_THROW(player->Play(), std::runtime_error);
    // A throw out of Play must not leave the player marked as playing.
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(VideoTest, FramesRunToTheEndOnScaledTime) {
    MediaTestControl::SetVideoPrepareFrames(1);
    player->SetUrl(Url("intro.json"));
    player->SetFrame(0);
    player->Play();  // prepares first
    // The player counts as playing from the call on, even though no picture exists yet.
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->frame(), -1) << "nothing shown before preparation";
    // This step completes the preparation and shows frame 0; its 0.1 s is not counted as playback,
    // which the frame numbers below depend on.
    Frame(0.1);
    EXPECT_TRUE(player->isPrepared());
    EXPECT_EQ(player->frame(), 0);
    EXPECT_FLOAT_EQ(player->frameRate(), 10);

    // At scale 0 the five steps add no playback time. Back at scale 1, four steps of 0.1 s lead
    // from frame 0 to frame 4.
    engine::Time::SetTimeScale(0);
    Frames(5, 0.1);
    EXPECT_EQ(player->frame(), 0) << "scaled time holds";
    engine::Time::SetTimeScale(1);
    Frames(4, 0.1);
    EXPECT_EQ(player->frame(), 4);
    player->Pause();
    EXPECT_FALSE(player->isPlaying());
    Frames(3, 0.1);
    EXPECT_EQ(player->frame(), 4);
    // Playing resumes from the paused frame: 4 plus five steps is 9, the last index of ten frames.
    player->Play();
    Frames(5, 0.1);
    EXPECT_EQ(player->frame(), 9);
    // The tenth step reaches the length of 1.0 s. Without looping that ends playback, and the
    // frame goes back to -1, as before preparation.
    Frame(0.1);
    EXPECT_FALSE(player->isPlaying()) << "the end";
    EXPECT_EQ(player->frame(), -1);
}

TEST_F(VideoTest, TimeSetLoopingAndStop) {
    MediaTestControl::SetVideoPrepareFrames(1);
    player->SetUrl(Url("intro.json"));
    player->SetLooping(true);
    player->Prepare();
    // One frame completes the preparation, so the length is known before the time is set.
    Frame();
    player->Play();
    // 0.55 s at 10 frames a second is 5.5, which is rounded down to frame 5.
    player->SetTime(0.55);
    EXPECT_EQ(player->frame(), 5);
    player->SetTime(99);
    EXPECT_DOUBLE_EQ(player->time(), 1.0) << "clamped to the length";
    // 0.85 s plus three steps of 0.1 s is 1.15 s; looping takes off the length of 1.0 s, and 0.15
    // s falls in frame 1.
    player->SetTime(0.85);
    Frames(3, 0.1);
    EXPECT_TRUE(player->isPlaying()) << "looping";
    EXPECT_EQ(player->frame(), 1);

    // Unlike Pause, which keeps the frame, Stop also gives up the preparation and rewinds.
    player->Stop();
    EXPECT_FALSE(player->isPrepared());
    EXPECT_EQ(player->frame(), -1);
    EXPECT_EQ(player->time(), 0);
}

TEST_F(VideoTest, ClipSourceAudioTracksAndPlayOnWake) {
    auto clip = engine::VideoClip::Create("cut", 48, 24);
    auto* object = engine::SceneObject::Create("screen");
    // The object stays inactive while the player is configured, so that waking, which starts
    // playback, finds the clip and the audio track in place.
    object->SetActive(false);
    auto* video = object->AddComponent<VideoPlayer>();
    auto* audio = object->AddComponent<engine::AudioSource>();
    video->SetClip(clip.Get());
    video->SetAudioOutputMode(engine::VideoAudioOutputMode::AudioSource);
    // With one controlled track, index 0 is the valid one; enabling track 3 is ignored without an
    // error.
    video->SetControlledAudioTrackCount(1);
    video->EnableAudioTrack(0, true);
    video->SetTargetAudioSource(0, audio);
    video->EnableAudioTrack(3, true);  // outside the controlled tracks
    EXPECT_FALSE(video->IsAudioTrackEnabled(3));
    EXPECT_EQ(video->GetTargetAudioSource(0), audio);
    object->SetActive(true);  // plays on wake
    EXPECT_TRUE(video->isPlaying());
    Frames(3);
    EXPECT_TRUE(video->isPrepared());
    // 48 frames at 24 a second.
    EXPECT_DOUBLE_EQ(video->length(), 2.0);
    EXPECT_DOUBLE_EQ(video->clip()->length(), 2.0);
}

TEST(FullScreenMovieTest, RecordsEachCall) {
    // The record of calls is static, so it is emptied first for an exact count and again at the
    // end for whatever runs next.
    engine::FullScreenMovie::ClearCalls();
    engine::FullScreenMovie::Play("/data/intro.mp4", engine::Color{0, 0, 0, 1}, engine::FullScreenMovieControlMode::Hidden);
    const auto calls = engine::FullScreenMovie::Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, "/data/intro.mp4");
    EXPECT_EQ(calls[0].background.a, 1);
    EXPECT_EQ(calls[0].mode, engine::FullScreenMovieControlMode::Hidden);
    engine::FullScreenMovie::ClearCalls();
}

}  // namespace
