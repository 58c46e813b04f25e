// Scripts against the audio event handlers and the mixer-group container in a bound state: the
// player table bound once, lifecycle forwarding, the two kinds of finish wait, and group routing.
#include <memory>
#include <string>

#include "audio/AudioEventHandler.h"
#include "bindings/BindingsTestSupport.h"
#include "engine/AssetStore.h"
#include "engine/AudioClip.h"
#include "engine/AudioMixer.h"
#include "engine/EngineTestSupport.h"
#include "engine/MediaTestControl.h"
#include "support/ScriptTestSupport.h"

namespace {

// Puts an audio source and a handler on one speaker object and drives them from both sides:
// scripts call the handler through the global h, while C++ toggles components and advances frames.
// The script tables and listeners append to the global list heard, which Heard() joins with
// spaces, so one string comparison checks what was called, how often and in which order. Tests
// empty that list between steps, so a check covers just the calls since the last reset.
class AudioEventHandlerTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::MediaTestControl::Reset();
        speaker = engine::SceneObject::Create("speaker");
        source = speaker->AddComponent<engine::AudioSource>();
        // Off, so the source plays only after a test calls Play(), and the wait on play state
        // starts from a known silence.
        source->SetPlayOnAwake(false);
        clip = engine::AssetStore::Add(engine::AudioClip::Create("chime", 8000 / 5, 1, 8000));  // 0.2 s
        source->SetClip(clip.Get());
        // Added after the source, because the handler picks up its audio source at wake.
        handler = speaker->AddComponent<Kiv::AudioEventHandler>();
        L = bindings_test::NewBoundState();
        kivtest::SetGlobalObject(*L, "h", handler);
        // Each table owns only its tag; the methods and __cname are found through Player. The tag
        // in every note shows which of the two tables was called.
        Run(R"(
            heard = {}
            function note(s) heard[#heard + 1] = s end
            Player = {__cname = 'VoicePlayer'}
            Player.__index = Player
            function Player:OnEnable() note(self.tag .. ':enable') end
            function Player:OnDisable() note(self.tag .. ':disable') end
            function Player:OnDestroy() note(self.tag .. ':destroy') end
            first = setmetatable({tag = 'first'}, Player)
            second = setmetatable({tag = 'second'}, Player)
        )");
    }
    void TearDown() override {
        // The player goes before the script state, so a handler destroyed along with it would
        // still find its bound table alive when it forwards OnDestroy.
        player.reset();
        L.reset();
        engine::AssetStore::DestroyAll();
        EngineTest::TearDown();
    }
    void Run(const std::string& code) { L->DoString(code); }
    // An empty list joins to an empty string, so comparing with "" proves that nothing was called.
    std::string Heard() { return kivtest::ScriptText(*L, "table.concat(heard, ' ')"); }

    engine::SceneObject* speaker = nullptr;
    engine::AudioSource* source = nullptr;
    engine::Ref<engine::AudioClip> clip;
    Kiv::AudioEventHandler* handler = nullptr;
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(AudioEventHandlerTest, TheFirstTableIsBoundAndHearsTheLifecycle) {
    EXPECT_EQ(kivtest::ScriptText(*L, "h.myAudioSource == nil"), "false") << "the source is taken at wake";
    Run("h:SetMyAudioPlayerLuaTable(first)  h:SetMyAudioPlayerLuaTable(second)");
    EXPECT_EQ(kivtest::ScriptText(*L, "h:GetMyAudioPlayerLuaTable().tag"), "first");
    EXPECT_EQ(kivtest::ScriptText(*L, "h.audioPlayerLuaTableName"), "VoicePlayer") << "read through the class";
    // The handler was already enabled when the table was bound, and binding replays no OnEnable,
    // so the expected text begins with the disable.
    handler->SetEnabled(false);
    handler->SetEnabled(true);
    EXPECT_EQ(Heard(), "first:disable first:enable");
    engine::Object::Destroy(speaker);
    // The destroy is checked after a frame has passed. The handler is still enabled at that point,
    // so its table hears the disable ahead of the destroy.
    Frame();
    EXPECT_EQ(Heard(), "first:disable first:enable first:disable first:destroy");

    // The middleware twin forwards the same three.
    auto* twin = engine::SceneObject::Create("twin")->AddComponent<Kiv::SonraAudioEventHandler>();
    kivtest::SetGlobalObject(*L, "s", twin);
    // Binds in the opposite order, so the table kept is now second. The name can also be written
    // here and reads back as 'Renamed' rather than the class's 'VoicePlayer'.
    Run("heard = {}  s:SetMyAudioPlayerLuaTable(second)  s:SetMyAudioPlayerLuaTable(first)  s.audioPlayerLuaTableName = 'Renamed'");
    EXPECT_EQ(kivtest::ScriptText(*L, "s:GetMyAudioPlayerLuaTable().tag .. s.audioPlayerLuaTableName"), "secondRenamed");
    twin->SetEnabled(false);
    twin->SetEnabled(true);
    engine::Object::Destroy(&twin->sceneObject());
    Frame();
    EXPECT_EQ(Heard(), "second:disable second:enable second:disable second:destroy");
}

TEST_F(AudioEventHandlerTest, FinishWaitsByDurationAndByPlayState) {
    Run(R"(
        h:SetMyAudioPlayerLuaTable(first)
        h:AddAudioClipPlayFinishListener(function(t, c) note(t.tag .. ':' .. c.name) end)
        heard = {}
        h:WaitAudioClipPlayFinish()
        h:WaitAudioClipPlayFinish()
    )");
    // A frame is 0.02 s, so nine stay below the clip's 0.2 s and the two further ones reach 0.22
    // s. The source is never played here: this wait counts the clip's length alone.
    Frames(9);  // 0.18 s
    EXPECT_EQ(Heard(), "");
    Frames(2);
    EXPECT_EQ(Heard(), "first:chime first:chime") << "each duration wait calls once";

    // Play state: one wait however often it is asked for; it reports once the source stops.
    Run("heard = {}");
    source->Play();
    Run("h:WaitAudioClipIsPlayingOnEnable()  h:WaitAudioClipIsPlayingOnEnable()");
    EXPECT_TRUE(handler->onlyOneYield());
    // Five frames are 0.1 s, and the two after the forced end make 0.14 s, so the clip could not
    // have finished by itself.
    Frames(5);
    EXPECT_EQ(Heard(), "");
    engine::MediaTestControl::EndSource(*source);
    Frames(2);
    EXPECT_EQ(Heard(), "first:chime");
    EXPECT_FALSE(handler->onlyOneYield());

    // A source that is not playing reports at once; a disable or a stop ends the wait silently.
    Run("heard = {}  h:WaitAudioClipIsPlayingOnEnable()");
    // No frame runs between the request and this check, so the listener was called inside the
    // request itself.
    EXPECT_EQ(Heard(), "first:chime");
    struct Case {
        const char* name;
        std::function<void()> end;
    } cases[] = {
        {"disable", [&] { handler->SetEnabled(false); }},
        {"stop", [&] { Run("h:StopWaitAudioClipIsPlayingOnEnable()"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Enabling comes before the list is emptied, since it may forward an OnEnable that would
        // otherwise show up in the case's result.
        handler->SetEnabled(true);
        Run("heard = {}");
        source->Play();
        Run("h:WaitAudioClipIsPlayingOnEnable()");
        c.end();
        EXPECT_FALSE(handler->onlyOneYield());
        engine::MediaTestControl::EndSource(*source);
        Frames(3);
        // Disabling still forwards OnDisable to the table, so that note is expected; a
        // "first:chime" in either case would mean the wait had survived.
        EXPECT_EQ(Heard(), c.name == std::string("disable") ? "first:disable" : "");
    }

    // Disabled, or without a clip: no wait starts.
    handler->SetEnabled(false);
    Run("heard = {}  h:WaitAudioClipPlayFinish()  h:WaitAudioClipIsPlayingOnEnable()");
    handler->SetEnabled(true);
    source->SetClip(nullptr);
    Run("heard = {}  h:WaitAudioClipPlayFinish()  h:WaitAudioClipIsPlayingOnEnable()");
    // Fifteen frames are 0.3 s, longer than the 0.2 s clip, so a duration wait started by the
    // calls above would have reported by now.
    Frames(15);
    EXPECT_EQ(Heard(), "");
}

TEST_F(AudioEventHandlerTest, MixerGroupsAreNumberedInTheMixersOrder) {
    auto mixer = engine::AudioMixer::Create("main", {"Master", "Master/Music", "Master/Effects"});
    auto* container = speaker->AddComponent<Kiv::AudioMixerContainer>();
    kivtest::SetGlobalObject(*L, "m", container);
    kivtest::SetGlobalObject(*L, "src", source);
    kivtest::SetGlobalObject(*L, "mixer", mixer.Get());
    Run("m:SetAudioSourceOutputAudioMixerGroup(src, 0)");
    EXPECT_EQ(source->outputAudioMixerGroup(), nullptr) << "nothing is numbered before SetAudioMixer";
    Run("m.audioMixerComp = mixer  m:SetAudioMixer()");
    // The expected order is asked of the mixer itself, so each number is compared with the group
    // at the same index of this list.
    const auto groups = mixer->FindMatchingGroups("/");
    ASSERT_EQ(container->groupCount(), groups.size());
    for (int id = 0; id < static_cast<int>(groups.size()); ++id) {
        Run("m:SetAudioSourceOutputAudioMixerGroup(src, " + std::to_string(id) + ")");
        EXPECT_EQ(source->outputAudioMixerGroup(), groups[static_cast<std::size_t>(id)]) << id;
    }
    // With three paths in the mixer, 7 lies past the last number. The source therefore keeps the
    // group the loop set last, and a nil source is accepted without an error.
    Run("m:SetAudioSourceOutputAudioMixerGroup(src, 7)  m:SetAudioSourceOutputAudioMixerGroup(nil, 0)");
    EXPECT_EQ(source->outputAudioMixerGroup(), groups.back()) << "an unknown number routes nothing";
    // Numbering again without a mixer drops the old groups instead of keeping them.
    Run("m.audioMixerComp = nil  m:SetAudioMixer()");
    EXPECT_EQ(container->groupCount(), 0u);
}

}  // namespace
