// One script drives music, effects, an external file and a video in a bound state, over frames,
// and checks its callbacks and the music volume as it goes.
#include <fstream>
#include <memory>
#include <string>

#include "audio/EngineAudioSupport.h"
#include "audio/VideoMgr.h"
#include "bindings/BindingsTestSupport.h"
#include "engine/Camera.h"
#include "support/ScriptTestSupport.h"

namespace {

// Runs one Lua state machine against the audio and video managers: the test loop calls the
// script's step() after each tick, and step() moves stage on once the expected callbacks have
// arrived. Those callbacks append to the Lua table log, whose length gates the stages and whose
// final order is the result checked. The music's volume is the state shared between the background
// and the external voice.
class MediaScriptTest : public audiotest::EngineAudioTest {
protected:
    void SetUp() override {
        EngineAudioTest::SetUp();
        audiotest::WriteFile(dir.path() / "voice" / "hello.wav", audiotest::Wav(0.3));
        // Fifteen frames at 30 per second make a cut of half a second.
        audiotest::WriteFile(dir.path() / "cut" / "intro.json", R"({"frameCount": 15, "frameRate": 30})");
        auto* cam = engine::SceneObject::Create("VideoCamera");
        cam->AddComponent<engine::Camera>();
        L = bindings_test::NewBoundState();
        kivtest::SetGlobalObject(*L, "cam", cam);
        kivtest::SetGlobalObject(*L, "host", engine::SceneObject::Create("video"));
        L->DoString("VOICE = '" + dir.str() + "/voice/hello.wav'  CUT = 'file://" + dir.str() + "/cut/intro.json'");
    }
    void TearDown() override {
        // Objects go while the script state still exists, since callbacks given to the managers
        // are Lua functions living in it.
        player.reset();
        L.reset();
        EngineAudioTest::TearDown();
    }
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(MediaScriptTest, AScenarioOfMusicEffectsAVoiceAndACutScene) {
    // The log grows to 2 with both effects, 3 with 'lowered', 4 with the voice's callback and 5
    // with the video's, and step() tests these counts. The 0.2 limit tells the lowered volume, 0.1
    // by default, from the 0.5 set here.
    L->DoString(R"(
        log = {}
        function note(s) log[#log + 1] = s end
        local audio = Framework.AudioMgr.Instance
        assert(Framework.AudioMgr.Exists and Framework.OuterAudioMgr.Exists)
        assert(Framework.AudioMgr.AUDIO_PATH == 'audio/' and Framework.AudioMgr.LOW_BG_VOLUME > 0.09)
        audio.BgVolume = 0.5
        audio:PlayBgm('bgm')
        audio:PlayEffect('a', function(t, src) note(t.tag .. ':' .. src.sceneObject.name) end, {tag = 'fx'})
        audio:PlayEffect('b', function(src) note('b:' .. tostring(src.isPlaying)) end)
        stage = 'music'
        frames = 0
        function step()
            frames = frames + 1
            if stage == 'music' and audio.BgSource.isPlaying and #log == 2 then
                stage = 'voice'
                Framework.OuterAudioMgr.Instance:Play(VOICE, function(path)
                    note('voice:' .. string.format('%.2f', audio.BgVolume))
                end)
            elseif stage == 'voice' and audio.BgVolume < 0.2 then
                note('lowered')
                stage = 'voicing'
            elseif stage == 'voicing' and #log == 4 then
                stage = 'video'
                local v = VideoMgr.Get(host)
                v:Init('cut', '.json', cam)
                v:Play('intro', CUT, false, function(t) note(t.tag .. ':' .. tostring(v.IsPlaying)) end, {tag = 'cut'})
            elseif stage == 'video' and #log == 5 then
                stage = 'done'
                audio:StopBgm()
            end
        end
    )");
    // The limit of 600 ticks ends the loop if a callback never comes; the stage check below then
    // names the step where it stuck.
    for (int i = 0; i < 600 && kivtest::ScriptText(*L, "stage") != "done"; ++i) {
        Tick();
        L->DoString("step()");
    }
    EXPECT_EQ(kivtest::ScriptText(*L, "stage"), "done");
    // The 0.50 shows that the music's volume is already restored when the voice's callback runs,
    // and cut:false that the video no longer counts as playing inside its own.
    EXPECT_EQ(kivtest::ScriptText(*L, "table.concat(log, ' ')"), "fx:Effect0 b:true lowered voice:0.50 cut:false");
    EXPECT_FLOAT_EQ(audio->BgVolume(), 0.5f);
    EXPECT_FALSE(audio->BgSource()->isPlaying());
}

}  // namespace
