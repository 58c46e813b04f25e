// Scripts against the sound manager, its path helpers, the runtime manager's bank operations and
// the event redirects, in a state the binding registry filled.
#include <algorithm>
#include <memory>
#include <string>

#include "audio/SonraLanguageMgr.h"
#include "audio/SoundTestSupport.h"
#include "bindings/BindingsTestSupport.h"
#include "bindings/SonraTypes.h"
#include "support/ScriptTestSupport.h"

namespace {

using mw::audio::SonraTestControl;

// Runs Lua code in a bound state against the sound and language managers and compares what it
// reports. Scripts call note, which appends text to the global table events, and the C++ side
// joins that table with blanks into one string, so both the values and their order are checked.
// Loads and callbacks finish in later frames, so a test runs a script, steps frames until the
// expected notes are there, and then compares. Scripts put instances in globals when C++ or a
// later script has to reach them.
class SoundScriptTest : public soundtest::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        L = bindings_test::NewBoundState();
        Run("events = {}  function note(s) events[#events + 1] = tostring(s) end  mgr = Kiv.SonraAudioMgr.Instance");
    }
    void TearDown() override {
        // Callbacks still running on the middleware's thread must be done before the manager and
        // the state are taken down.
        SonraTestControl::WaitForCallbacks();
        player.reset();  // the manager and its script holds go before the state
        L.reset();
        SoundTest::TearDown();
    }
    void Run(const std::string& code) { L->DoString(code); }
    std::string Text(const std::string& expr) { return kivtest::ScriptText(*L, expr); }
    std::string Events() { return Text("table.concat(events, ' ')"); }
    // Runs frames until a script call of `note` arrived or the limit passed.
    void FramesUntilNoted(int count, int limit = 60) {
        // The limit ends the wait without a failure of its own; a note that never came shows in
        // the caller's comparison. The count covers the table since it was last emptied, not since
        // the call.
        for (int i = 0; i < limit && std::stoi(Text("#events")) < count; ++i) Tick();
    }

    mw::audio::studio::EventInstance Global(const char* name) {
        lua_getglobal(L->L(), name);
        const auto instance = lunex::Stack<mw::audio::studio::EventInstance>::Get(L->L(), -1);
        lua_pop(L->L(), 1);
        return instance;
    }

    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(SoundScriptTest, InitReadsTheTableAndAnswersInBothForms) {
    // This is valid JSON, but the event name is a number, so the rows fail to read; text.txt fails
    // one step earlier.
    WriteText("config/bad.txt", "{ \"ds\": [ { \"eN\": 5 } ] }");
    WriteText("config/text.txt", "not json");
    // The repeat in the third row ends the reading: the first two rows stay, event:/ui/open after
    // it never gets in, and Init answers false. That is why the case expects 2 rows and still
    // finds the music bank.
    WriteText("config/twice.txt", R"({ "ds": [ { "eN": "event:/ui/click", "bN": "ui" },
        { "eN": "event:/music/main", "bN": "music" }, { "eN": "event:/ui/click", "bN": "other" },
        { "eN": "event:/ui/open", "bN": "ui" } ] })");
    struct Case {
        std::string path, call, answer;
        std::size_t rows;
        std::string bankOfMusic;
    } cases[] = {
        {"config/sonra_event_config.txt", "mgr:Init(P, function(ok) note(ok) end)", "true", 6, "music"},
        {"config/sonra_event_config.txt", "mgr:Init(P, function(t, ok) note(t.name .. ':' .. tostring(ok)) end, {name = 'panel'})",
         "panel:true", 6, "music"},
        {"config/missing.txt", "mgr:Init(P, function(ok) note(ok) end)", "false", 0, ""},
        {"config/text.txt", "mgr:Init(P, function(t, ok) note(t.name .. ':' .. tostring(ok)) end, {name = 'panel'})",
         "panel:false", 0, ""},
        {"config/bad.txt", "mgr:Init(P, function(ok) note(ok) end)", "false", 0, ""},
        {"config/twice.txt", "mgr:Init(P, function(ok) note(ok) end)", "false", 2, "music"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Run("events = {}  P = '" + c.path + "'  " + c.call);
        FramesUntilNoted(1);
        EXPECT_EQ(Events(), c.answer);
        // Cases share one manager, so the 0 rows after a missing or unreadable table also show
        // that the 6 rows read before are gone.
        EXPECT_EQ(mgr->EventCount(), c.rows);
        EXPECT_EQ(Text("mgr:GetBankByEventPath('event:/music/main')"), c.bankOfMusic);
    }
    EXPECT_GE(log->Count(engine::LogType::Error, "SonraAudioMgr.Init: the table repeats the event event:/ui/click"), 1);
    EXPECT_GE(log->Count(engine::LogType::Error, "the event table is not valid"), 2);
    EXPECT_EQ(Text("mgr.MasterBankNames[0] .. ',' .. mgr.MasterBankNames.Length"), "master.strings,3");
    // The count is six, one for each case, so the masters are loaded even when the table cannot be
    // read.
    EXPECT_EQ(RefCount("master"), static_cast<int>(std::size(cases))) << "every Init loads the masters again";
    EXPECT_EQ(Text("Kiv.SonraAudioMgr.BANK_PATH .. Kiv.SonraAudioMgr.ASSETS_SUFFIX .. Kiv.SonraAudioMgr.BANK_EXTENSION"),
              "banks/.assets.bank");
    EXPECT_TRUE(bindings_test::Contains(kivtest::ScriptError(*L, "mgr:SetNotUnloadBankNames(nil)"), "name array is missing"));
}

TEST_F(SoundScriptTest, CallbacksReachScriptsOnlyThroughTheMainThreadQueue) {
    InitDirect();
    Run(R"(
        mgr:CreateEffectEventInstance('event:/ui/click', function(inst)
            click = inst
            mgr:SetEventCallback(inst, function(t, kind) note(t.tag .. ':' .. tostring(kind == Sonra.Studio.EventCallbackType.Restarted)) end, {tag = 'any'})
            inst:Start()
            note('made')
        end)
    )");
    FramesUntilNoted(1);
    ASSERT_EQ(Events(), "made");
    Frames(3);  // its start callbacks have come and gone
    SonraTestControl::WaitForCallbacks();
    Frame();
    // Starting the event may have noted callbacks of its own; they are dropped so that the
    // following checks see only the raised ones.
    Run("events = {}");
    SonraTestControl::RaiseCallback(Global("click"), mw::audio::studio::EventCallbackType::Restarted);
    // Waiting here proves the callback has run on the middleware's thread, so the empty list means
    // queued and not late.
    SonraTestControl::WaitForCallbacks();
    EXPECT_EQ(Events(), "") << "the middleware's thread only queued it";
    Frame();
    EXPECT_EQ(Events(), "any:true");
    SonraTestControl::RaiseCallback(Global("click"), mw::audio::studio::EventCallbackType::Restarted);
    SonraTestControl::WaitForCallbacks();
    Frame();
    EXPECT_EQ(Events(), "any:true any:true") << "the entry stays";

    // A stop callback replaces the general registration; removing the general entry keeps it.
    Run(R"(
        events = {}
        mgr:SetStoppedCallback(click, function() note('stopped') end)
        mgr:RemoveEventCallback(click)
        click:Stop(Sonra.Studio.StopMode.Immediate)
    )");
    SonraTestControl::WaitForCallbacks();
    EXPECT_EQ(Events(), "");
    Frame();
    EXPECT_EQ(Events(), "stopped");

    // Removed before the stop: nothing runs.
    Run(R"(
        events = {}
        local i = mgr:SyncCreateEffectEventInstance('event:/ui/open')
        mgr:SetStoppedCallback(i, function() note('late') end, {})
        mgr:RemoveStoppedCallback(i)
        mgr:RemoveStoppedCallback(i)
        i:Start()
        gone = i
    )");
    // The second removal in the script must do nothing, and the global gone carries the instance
    // over to the next script, since a local ends with its own.
    Frame();
    Run("gone:Stop(Sonra.Studio.StopMode.Immediate)");
    SonraTestControl::WaitForCallbacks();
    Frames(2);
    EXPECT_EQ(Events(), "");
}

TEST_F(SoundScriptTest, TheManagerLeavesNoCallbackBehind) {
    InitDirect();
    Run(R"(
        stopping = mgr:SyncCreateEffectEventInstance('event:/ui/click')
        mgr:SetStoppedCallback(stopping, function() note('stopped') end)
        other = mgr:SyncCreateEffectEventInstance('event:/ui/open')
        mgr:SetEventCallback(other, function() note('any') end)
    )");
    SonraTestControl::ClearCalls();
    // Destroying the starter takes the manager with it; the frame carries that out before Exists
    // is asked.
    engine::Object::Destroy(starter);
    Frame();
    ASSERT_EQ(Text("Kiv.SonraAudioMgr.Exists"), "false");
    const auto calls = SonraTestControl::Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ClearCallback event:/ui/click"), calls.end()) << "its stop registrations go";
    // The general registration stays with the middleware; what it posts finds no manager.
    SonraTestControl::RaiseCallback(Global("other"), mw::audio::studio::EventCallbackType::Started);
    Tick();
    Tick();
    EXPECT_EQ(Events(), "");
}

TEST_F(SoundScriptTest, HelpersAndBankOperationsForScripts) {
    // The load exception crosses into Lua as a script error that carries its text.
    EXPECT_TRUE(bindings_test::Contains(kivtest::ScriptError(*L, "SonraIntegration.RuntimeManager.LoadBank('nothing')"),
                                        "Sonra bank load failed"));
    // Output parameters come back as extra results, so IsLanguageAsset returns the flag and then
    // tw. The names passed to UnloadAllBanks are the ones to keep: ui, loaded twice, is gone
    // afterwards, while music and ui-alias remain.
    Run(R"(
        local U = Kiv.SonraAudioUtils
        local ok, lang = U.IsLanguageAsset('voice-tw-audioout.bank', nil)
        note(ok) note(lang)
        local args = U.GetArgs('voice-tw-audioout.bank')
        note(args.Length .. ':' .. args[1])
        note(U.IsAudioOutAsset('voice-tw-audioout'))
        note(U.GetBankRelativePath('voice-tw-audioout.bank'))
        local isLang, l = U.IsLanguageEvent('event:/language/ko/voice/hi', nil)
        note(isLang) note(l)
        note(U.GetEventNameWithoutLanguage('event:/language/ko/voice/hi'))
        note(U.SPLIT_SYMBOL .. U.AudioOutDirName)
        note(U.GetGameConfigUrlType() == Framework.EGameConfigUrlType.Dev)
        local RM = SonraIntegration.RuntimeManager
        RM.LoadBank('ui')
        RM.LoadBank('ui', false, Sonra.Studio.LoadBankFlags.Normal)
        RM.LoadBank('music', false, Sonra.Studio.LoadBankFlags.NonBlocking)
        note(RM.AnyBankSelfLoading())
        note(RM.getBankPath ~= nil)
        RM.getBankPath = function(name) return 'file:///android_asset/Android/banks/ui.bank' end
        RM.LoadBank('ui-alias')
        RM.UnloadAllBanks({'music', 'ui-alias'})
        note(RM.HasBankLoaded('ui'))
        note(RM.HasBankLoaded('music'))
    )");
    EXPECT_EQ(Events(), "true tw 2:audioout true language/tw/audioout/banks/voice-tw-audioout.bank true ko event:/voice/hi "
                        "-audioout true true true false true");
    EXPECT_EQ(RefCount("music"), 1);
    EXPECT_EQ(RefCount("ui-alias"), 2) << "the script's hook named a file loaded already";
}

TEST_F(SoundScriptTest, RedirectsFollowTheTableAndTheCurrentLanguage) {
    WriteText("config/lang_sonra_config.txt", R"({ "ds": [
        { "eN": "event:/voice/hello", "ls": ["zh", "ko"] },
        { "eN": "event:/voice/korean", "ls": ["ko"] },
        { "eN": "voice/plain", "ls": ["zh"] },
        { "eN": "xevent:/voice/odd", "ls": ["zh"] } ] })");
    WriteText("config/twice_lang.txt", R"({ "ds": [ { "eN": "a", "ls": ["zh"] }, { "eN": "a", "ls": [] } ] })");
    // The first lookup runs before any table is read, so the name comes back as it went in.
    Run(R"(
        lm = Kiv.SonraLanguageMgr.Instance
        note(lm:GetEventNameWithLanguage('event:/voice/hello'))
        lm:Init('config/lang_sonra_config.txt', function(t, ok) note(t.n .. tostring(ok)) end, {n = 'read:'})
    )");
    FramesUntilNoted(2);
    // The language is zh at first, so event:/voice/korean stays as it is until ko is set and then
    // turns into event:/language/ko/voice/korean. The manager made with New has no table of its
    // own yet and redirects nothing, though the shared one does.
    Run(R"(
        for _, name in ipairs({'event:/voice/hello', 'event:/voice/korean', 'voice/plain', 'xevent:/voice/odd', 'event:/other'}) do
            note(lm:GetEventNameWithLanguage(name))
        end
        lm:SetCurLanguageTypeName('ko')
        note(lm:GetEventNameWithLanguage('event:/voice/korean'))
        note(Kiv.SonraLanguageMgr.Event_Symbol)
        note(Framework.Singleton_Kiv_SonraLanguageMgr.Exists)
        note(Kiv.SonraLanguageMgr.New():GetEventNameWithLanguage('event:/voice/korean'))
    )");
    // voice/plain is listed for zh and still comes back unchanged, as it has no event:/ behind
    // which the language could go.
    EXPECT_EQ(Events(), "event:/voice/hello read:true event:/language/zh/voice/hello event:/voice/korean voice/plain "
                        "xevent:language/zh//voice/odd event:/other event:/language/ko/voice/korean event:/ true event:/voice/korean");
    EXPECT_TRUE(bindings_test::Contains(kivtest::ScriptError(*L, "lm:GetEventNameWithLanguage(nil)"), "event name is missing"));

    Run("events = {}  lm:Init('config/twice_lang.txt', function(ok) note(ok) end)");
    FramesUntilNoted(1);
    Run("lm:Init('config/none.txt', function(ok) note(ok) end)");
    FramesUntilNoted(2);
    EXPECT_EQ(Events(), "false false");
    // A failed Init leaves no rows, so names redirected earlier are no longer known.
    EXPECT_EQ(Kiv::SonraLanguageMgr::Instance().EventCount(), 0u);
    // The language lives in the shared manager, and ko could carry over into later tests that
    // expect zh.
    Kiv::SonraLanguageMgr::Instance().SetCurLanguageTypeName("zh");
}

// What a game does: music and an effect, volumes and mutes, a stop callback, the speech loudness
// from the middleware's spectrum, and a voice line played in the current language.
TEST_F(SoundScriptTest, AScenePlaysMusicEffectsAndARedirectedVoice) {
    WriteText("config/lang_sonra_config.txt", R"({ "ds": [ { "eN": "event:/voice/hello", "ls": ["zh"] } ] })");
    // Channel 0 sums to 0.75, and the effect volume of 0.5 set below halves it to the 0.375
    // expected; the 9 in channel 1 does not count.
    SonraTestControl::InjectSpectrum("bus:/effect/speech", {{0.25f, 0.5f}, {9}});
    Run(R"(
        mgr:Init('config/sonra_event_config.txt', function(ok)
            note('table:' .. tostring(ok))
            Kiv.SonraLanguageMgr.Instance:Init('config/lang_sonra_config.txt', function(done) note('lang:' .. tostring(done)) end)
        end)
    )");
    FramesUntilNoted(2);
    SonraTestControl::ClearCalls();
    Run(R"(
        mgr:PlayBgm('event:/music/main')
        mgr:PlayEffect('event:/ui/click')
        mgr.BgVolume = 0.75
        mgr.EffectVolume = 0.5
        mgr.IsEffectMute = true
        mgr.IsEffectMute = false
        local voice = Kiv.SonraLanguageMgr.Instance:GetEventNameWithLanguage('event:/voice/hello')
        note(voice)
        mgr:CreateEffectEventInstance(voice, function(inst)
            mgr:SetStoppedCallback(inst, function(t) note(t.line .. ' done') end, {line = 'hello'})
            inst:Start()
            note('speaking')
        end)
    )");
    // Four notes are the two answers, the redirected name and speaking, so the voice has started
    // when the loudness is first read.
    FramesUntilNoted(4);
    Run("first = mgr:GetVoiceLoudness()");
    // The first reading only starts the attaching and gives 0; one frame attaches, the next mixes.
    Frames(2);
    Run("note('first=' .. first .. ' then=' .. mgr:GetVoiceLoudness() .. ' bg=' .. mgr.BgVolume .. ' mute=' .. tostring(mgr.IsEffectMute))");
    // The fifth note is the line just written, the sixth comes when the voice has played to its
    // end, hence the longer limit.
    FramesUntilNoted(6, 200);
    EXPECT_EQ(Events(), "table:true lang:true event:/language/zh/voice/hello speaking first=0 then=0.375 bg=0.75 "
                        "mute=false hello done");
    const auto calls = SonraTestControl::Calls();
    auto has = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) != calls.end(); };
    EXPECT_TRUE(has("Start event:/music/main"));
    EXPECT_TRUE(has("Start event:/ui/click"));
    EXPECT_TRUE(has("Start event:/language/zh/voice/hello"));
    EXPECT_TRUE(has("Bus.SetVolume bus:/music 0.75"));
    EXPECT_TRUE(has("Bus.SetMute bus:/effect false"));
}

}  // namespace
