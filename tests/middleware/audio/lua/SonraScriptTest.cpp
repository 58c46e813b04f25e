// Scripts drive the audio middleware, engine audio sources and the video player through the
// binding registry in a real state, on a player stepped frame by frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bindings/BindingsTestSupport.h"
#include "core/MainThreadRunner.h"
#include "engine/EngineTestSupport.h"
#include "engine/MediaTestControl.h"
#include "engine/VideoPlayer.h"
#include "middleware/audio/RuntimeManager.h"
#include "middleware/audio/SonraTestControl.h"
#include "support/ScriptTestSupport.h"

namespace {

using mw::audio::SonraTestControl;

// Runs Lua chunks against the bound audio and video classes and checks what they saw. Scripts
// append text to a global events list, which the C++ side reads back as one string, and frames
// stepped between the chunks move playback and hand queued callbacks to the script. Each test gets
// a fresh Lua state and reset test controls. Teardown waits for the middleware's callbacks first
// and drops the Lua state only after the engine has gone.
class MediaScriptTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SonraTestControl::Reset();
        engine::MediaTestControl::Reset();
        Framework::MainThreadRunner::ResetQuittingForTesting();
        L = std::make_unique<lunex::LuaState>();
        L->AddSearchFolder(bindings_test::RuntimeScriptFolder());
        {
            // Captures what binding logs. The inner block ends the capture before the state
            // starts, so later output is not swallowed.
            bindings_test::LogCapture quiet;
            bindings_test::BindState(*L);
        }
        L->Start();
        Run("events = {}  PACKAGE = '" + dir.str() + "/package'");
    }
    void TearDown() override {
        SonraTestControl::WaitForCallbacks();
        EngineTest::TearDown();
        // The middleware can still hold script functions, such as the one given to SetCallback, so
        // the state must outlive the engine's teardown.
        L.reset();
        SonraTestControl::Reset();
        engine::MediaTestControl::Reset();
    }
    void Run(const std::string& code) { L->DoString(code); }
    std::string Text(const std::string& expr) { return kivtest::ScriptText(*L, expr); }
    // The list is never emptied within a test, so each check repeats the earlier entries and adds
    // the new ones at the end.
    std::string Events() { return Text("table.concat(events, ' ')"); }
    void WriteFile(const std::string& relative, const std::string& text) {
        const auto path = dir.path() / "package" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(MediaScriptTest, AScriptPlaysAnEventAndHearsItsStopOnTheMainThread) {
    WriteFile("Android/banks/ui.bank", R"({ "events": [
        { "path": "event:/ui/click", "length": 2, "bus": "bus:/effect", "parameters": { "pitch": 1 } } ] })");
    // A nil holds the place of each out-parameter, and its value comes back as an extra result
    // after the return value. The instance is stored in a global because locals end with this
    // chunk, while the callback and the later chunks still need it.
    Run(R"(
        local Studio = Sonra.Studio
        local system = SonraIntegration.RuntimeManager.StudioSystem
        local r, bank = system:LoadBankFile('file:///android_asset/Android/banks/ui.bank', Studio.LoadBankFlags.Normal, nil)
        events[#events + 1] = tostring(r == Sonra.Result.Ok)
        local found, desc = system:GetEvent('event:/ui/click', nil)
        local made, inst = desc:CreateInstance(nil)
        instance = inst
        events[#events + 1] = tostring(made == Sonra.Result.Ok and inst:IsValid())
        events[#events + 1] = tostring(inst:SetParameterByName('pitch', 1.5) == Sonra.Result.Ok)
        local _, pitch = inst:GetParameterByName('pitch', nil)
        events[#events + 1] = 'pitch=' .. pitch
        events[#events + 1] = tostring(inst:SetParameterByName('speed', 1) == Sonra.Result.ErrEventNotFound)
        inst:SetCallback(function(kind, which)
            events[#events + 1] = 'callback:' .. tostring(kind == Studio.EventCallbackType.Stopped) ..
                                  ':' .. tostring(which == instance)
        end, Studio.EventCallbackType.Stopped)
        inst:Start()
    )");
    EXPECT_EQ(Events(), "true true true pitch=1.5 true");
    Frames(2);
    Run(R"(
        local _, state = instance:GetPlaybackState(nil)
        events[#events + 1] = tostring(state == Sonra.Studio.PlaybackState.Playing)
        instance:Stop(Sonra.Studio.StopMode.Immediate)
    )");
    // After this wait the middleware's thread has delivered the stop, yet the list has no callback
    // entry. The script function runs in the next Frame, on the main thread, since a Lua state
    // must not be entered from two threads at once.
    SonraTestControl::WaitForCallbacks();
    EXPECT_EQ(Events(), "true true true pitch=1.5 true true") << "the middleware thread only queued it";
    Frame();
    EXPECT_EQ(Events(), "true true true pitch=1.5 true true callback:true:true");
    Run("instance:Release()");
    Frame();
    EXPECT_EQ(Text("instance:IsValid()"), "false");
}

TEST_F(MediaScriptTest, ScriptErrorsAndMissingEvents) {
    // A C++ exception thrown by a bound call reaches the script as an error that carries its
    // message.
    EXPECT_TRUE(bindings_test::Contains(kivtest::ScriptError(*L, "SonraIntegration.RuntimeManager.CreateInstance('event:/none')"),
                                        "Sonra event not found: event:/none"));
    // The count of 2 covers the system itself and the 5. Without a nil for the bus, no overload
    // fits.
    EXPECT_TRUE(bindings_test::Contains(kivtest::ScriptError(*L, "SonraIntegration.RuntimeManager.StudioSystem:GetBus(5)"),
                                        "no overload for method takes '2' arguments")) << "the out-value's place is given";
    // No bank is loaded in this test, so the root bus exists without one. Muting it brings its
    // group's audibility to 0.
    Run(R"(
        local r, bus = SonraIntegration.RuntimeManager.StudioSystem:GetBus('bus:/', nil)
        events[#events + 1] = tostring(r == Sonra.Result.Ok)
        bus:SetMute(true)
        local _, mute = bus:GetMute(nil)
        events[#events + 1] = tostring(mute)
        local _, group = bus:GetChannelGroup(nil)
        local _, level = group:GetAudibility(nil)
        events[#events + 1] = tostring(level)
        local missing = SonraIntegration.RuntimeManager.StudioSystem:GetBus('bus:/nowhere', nil)
        events[#events + 1] = tostring(missing == Sonra.Result.ErrEventNotFound)
    )");
    EXPECT_EQ(Events(), "true true 0 true");
}

TEST_F(MediaScriptTest, ScriptsDriveAudioSourcesAndTheVideoPlayer) {
    // The video is described by this small file: four frames at ten per second, so it lasts 0.4
    // seconds.
    WriteFile("video/intro.json", R"({"frameCount": 4, "frameRate": 10})");
    // Prepare needs one frame, so the player still reports frame -1 in the first check and is
    // prepared after the single Frame below.
    engine::MediaTestControl::SetVideoPrepareFrames(1);
    Run(R"(
        local go = Engine.SceneObject.New('screen')
        source = go:AddComponent('Engine.AudioSource')
        source.playOnAwake = false
        source.volume = 0.25
        source.loop = true
        events[#events + 1] = tostring(source.isPlaying) .. ':' .. source.volume
        player = go:AddComponent('Engine.Video.VideoPlayer')
        player.playOnAwake = false
        player.renderMode = Engine.Video.VideoRenderMode.CameraNearPlane
        player.source = Engine.Video.VideoSource.Url
        player.url = 'file://' .. PACKAGE .. '/video/intro.json'
        player.controlledAudioTrackCount = 1
        player:EnableAudioTrack(0, true)
        player:SetTargetAudioSource(0, source)
        player.isLooping = false
        events[#events + 1] = tostring(player:GetTargetAudioSource(0) == source) .. ':' .. player.frame
        player:Prepare()
        Engine.FullScreenMovie.Play('/movies/intro.mp4', Color.black, Engine.FullScreenMovieControlMode.Hidden)
    )" ) ;
    EXPECT_EQ(Events(), "false:0.25 true:-1");
    Frame(0.1);
    Run(R"(
        events[#events + 1] = tostring(player.isPrepared) .. ':' .. player.frameCount .. ':' .. player.frameRate
        player:Play()
    )");
    // Five frames of 0.1 are 0.5 seconds, past the 0.4 second video. With looping off, the player
    // stops and its frame goes back to -1.
    Frames(5, 0.1);
    Run("events[#events + 1] = tostring(player.isPlaying) .. ':' .. player.frame");
    EXPECT_EQ(Events(), "false:0.25 true:-1 true:4:10 false:-1");
    const auto calls = engine::FullScreenMovie::Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, "/movies/intro.mp4");
    EXPECT_EQ(calls[0].mode, engine::FullScreenMovieControlMode::Hidden);
    // The record of calls is static and not tied to this fixture, so it is emptied for the tests
    // that follow.
    engine::FullScreenMovie::ClearCalls();
}

}  // namespace
