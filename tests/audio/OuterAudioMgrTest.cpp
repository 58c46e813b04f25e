// The external-audio player on real WAV files in a temporary folder: the background lowered while
// a file plays and its earlier volume back before the callbacks, both callback kinds, a second
// play of the same path, stops, and a file that cannot be read.
#include <memory>
#include <string>
#include <vector>

#include "audio/EngineAudioSupport.h"
#include "bindings/BindingsTestSupport.h"
#include "support/ScriptTestSupport.h"

namespace {

using Framework::AudioMgr;
using Framework::OuterAudioMgr;

// These tests drive the player through whole plays: a call to Play, ticks until the engine source
// starts or stops, then checks of volume, name and callbacks. Typed callbacks write into notes and
// script callbacks into the Lua table heard, both as the path, an at sign and the background
// volume of that moment. One string comparison therefore shows who was called, for which file and
// whether the volume was back. The fixture writes two playable files and a text file before each
// test.
class OuterAudioMgrTest : public audiotest::EngineAudioTest {
protected:
    void SetUp() override {
        EngineAudioTest::SetUp();
        audiotest::WriteFile(dir.path() / "voice" / "hello.wav", audiotest::Wav(0.2));
        audiotest::WriteFile(dir.path() / "voice" / "bye.wav", audiotest::Wav(0.2));
        audiotest::WriteFile(dir.path() / "voice" / "notes.txt", "no sound");
        L = bindings_test::NewBoundState();
        L->DoString("heard = {}");
    }
    void TearDown() override {
        player.reset();  // the managers and their script holds go before the state
        L.reset();
        EngineAudioTest::TearDown();
    }
    std::string File(const std::string& name) { return dir.str() + "/voice/" + name; }
    OuterAudioMgr::FinishHandler Note() {
        return OuterAudioMgr::FinishHandler([this](std::string_view path) {
            // The first four characters of the printed volume give two decimals, so 0.8 prints as
            // 0.800000 and is noted as 0.80, the form the script side gets from %.2f.
            notes.push_back(std::string(path) + "@" + std::to_string(audio->BgVolume()).substr(0, 4));
        });
    }
    lunex::LuaFunctionPtr ScriptNote() {
        L->DoString("function hear(t, path) heard[#heard + 1] = t.tag .. ':' .. path .. '@' .. "
                    "string.format('%.2f', Framework.AudioMgr.Instance.BgVolume) end");
        return L->GetGlobalFunction("hear");
    }
    lunex::LuaTablePtr Table() {
        L->DoString("panel = {tag = 'panel'}");
        lua_getglobal(L->L(), "panel");
        auto t = L->ToLuaTable(L->L(), -1);
        lua_pop(L->L(), 1);
        return t;
    }
    std::string Heard() { return kivtest::ScriptText(*L, "table.concat(heard, ' ')"); }

    std::unique_ptr<lunex::LuaState> L;
    std::vector<std::string> notes;
};

TEST_F(OuterAudioMgrTest, LowersTheBackgroundWhilePlayingAndCallsBothKindsAtTheEnd) {
    engine::AudioSource* source = outer->source();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->sceneObject().GetName(), "OuterMusic");
    audio->SetBgVolume(0.8f);

    outer->Play(File("hello.wav"), ScriptNote(), Table());
    outer->Play(File("hello.wav"), Note());
    EXPECT_TRUE(notes.empty()) << "the same path is no new play: the typed callback was not taken";
    ASSERT_TRUE(TicksUntil([&] { return source->isPlaying(); }));
    EXPECT_FLOAT_EQ(audio->BgVolume(), 0.1f);
    EXPECT_FLOAT_EQ(source->volume(), 1.0f);
    EXPECT_FALSE(source->loop());
    Frames(3);
    // A restart would bring the position back below this value, so the comparison after the next
    // frame tells going on from starting over.
    const float at = source->time();
    outer->Play(File("hello.wav"), ScriptNote());
    Frame();
    EXPECT_GT(source->time(), at) << "the same path twice does not restart";
    TicksUntil([&] { return !source->isPlaying(); });
    Frame();
    EXPECT_EQ(Heard(), "panel:" + File("hello.wav") + "@0.80") << "the volume is back before the callback";
    EXPECT_FLOAT_EQ(audio->BgVolume(), 0.8f);
    // The name is gone once the play has ended, and that lets hello.wav be accepted again further
    // down.
    EXPECT_FALSE(outer->fullName().has_value());

    // A typed play after a script play that was not stopped: both are called, typed first.
    L->DoString("heard = {}");
    outer->Play(File("bye.wav"), ScriptNote(), Table());
    // This play replaces bye.wav before it ends, yet the script callback given with bye.wav stays
    // registered, so it is called with the path of hello.wav.
    outer->Play(File("hello.wav"), Note());
    ASSERT_TRUE(TicksUntil([&] { return source->isPlaying(); }));
    TicksUntil([&] { return !source->isPlaying(); });
    Frame();
    EXPECT_EQ(notes, std::vector<std::string>{File("hello.wav") + "@0.80"});
    EXPECT_EQ(Heard(), "panel:" + File("hello.wav") + "@0.80");

    // Muted: it still plays to its end and reports it.
    notes.clear();
    outer->SetIsMute(true);
    EXPECT_TRUE(source->mute());
    outer->Play(File("bye.wav"), Note());
    ASSERT_TRUE(TicksUntil([&] { return notes.size() == 1; }));
}

TEST_F(OuterAudioMgrTest, StopRestoresOnlyWhatItLowered) {
    audio->SetBgVolume(0.7f);
    outer->Stop();
    EXPECT_FLOAT_EQ(audio->BgVolume(), 0.7f) << "nothing was lowered";

    outer->Play(File("hello.wav"), Note());
    ASSERT_TRUE(TicksUntil([&] { return outer->isLoweringBackground(); }));
    EXPECT_FLOAT_EQ(audio->BgVolume(), 0.1f);
    outer->Stop();
    EXPECT_FLOAT_EQ(audio->BgVolume(), 0.7f);
    EXPECT_FALSE(outer->source()->isPlaying());
    // Without these frames a callback that came late would go unseen.
    Frames(3);
    EXPECT_TRUE(notes.empty()) << "a stop calls nobody";

    // A volume the user set while the file played stays.
    outer->Play(File("bye.wav"), Note());
    ASSERT_TRUE(TicksUntil([&] { return outer->isLoweringBackground(); }));
    // Going back to 0.7 at the end would overwrite the user's choice; the callback noting 0.30
    // shows that no restore took place.
    audio->SetBgVolume(0.3f);
    TicksUntil([&] { return notes.size() == 1; });
    EXPECT_EQ(notes, std::vector<std::string>{File("bye.wav") + "@0.30"});
}

TEST_F(OuterAudioMgrTest, AFileThatCannotBeReadIsLoggedAndKeepsItsName) {
    audio->SetBgVolume(0.7f);
    // The first name has no file behind it, the second has a file that holds no audio; both must
    // fail in the same way.
    for (const char* name : {"missing.wav", "notes.txt"}) {
        SCOPED_TRACE(name);
        log->Clear();
        outer->Play(File(name), Note());
        ASSERT_TRUE(TicksUntil([&] { return log->Count(engine::LogType::Error, "Cannot load audio:" + File(name) + ",error=") == 1; }));
        Frames(3);
        EXPECT_TRUE(notes.empty());
        EXPECT_FLOAT_EQ(audio->BgVolume(), 0.7f);
        // The failed name is still the current one, so this call counts as a repeat, and ten
        // frames leave time for a second load error that must not come.
        outer->Play(File(name), Note());
        Frames(10);
        EXPECT_EQ(log->Count(engine::LogType::Error, "Cannot load audio:"), 1) << "the same name is not tried again";
    }
}

}  // namespace
