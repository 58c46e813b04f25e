// The sound manager's bank side, playback and buses, and its speech loudness meter, driven from
// C++ against the middleware stand-in.
#include <algorithm>
#include <string>
#include <vector>

#include "audio/SonraAudioUtils.h"
#include "audio/SoundTestSupport.h"
#include "engine/Time.h"

namespace {

using Kiv::SonraAudioMgr;
using Kiv::SonraAudioUtils;
using Kiv::SonraBankRegistry;
using mw::audio::RuntimeManager;
using mw::audio::SonraTestControl;
using mw::audio::studio::EventInstance;

// Exercises the manager through direct calls and reads the results back from three places: the
// registry's reference counts and bank names, the recorded calls of the middleware, and its
// instance counts. Tests that need events first run InitDirect, which leaves the three master
// banks loaded. Creation, bank loading and the loudness meter advance with frames, so the tests
// step frames between a request and its check. The path hook, the editor flag and the ring length
// are static, so a value set in one place is seen by code that runs later.
class SonraAudioMgrTest : public soundtest::SoundTest {
protected:
    std::vector<std::string> CallsWith(const std::string& part) {
        std::vector<std::string> out;
        for (const std::string& c : SonraTestControl::Calls()) {
            if (c.find(part) != std::string::npos) out.push_back(c);
        }
        return out;
    }
    int InstanceCount(const std::string& event) {
        mw::audio::studio::EventDescription desc;
        // An unknown event gives -1, which no check can mistake for an event with zero instances.
        int count = -1;
        if (RuntimeManager::StudioSystem().GetEvent(event, desc) == mw::audio::Result::Ok) desc.GetInstanceCount(count);
        return count;
    }
};

TEST_F(SonraAudioMgrTest, BankPathsResolveFolderAndCopy) {
    const std::string pkg = "file:///android_asset/Android/";
    const std::string local = Framework::FileUtils::LocalResRootPath();
    // Only this bank gets a copy under the local root, so it is the one case that resolves there
    // while the rest point into the package.
    WriteLocalBank("language/zh/audioout/banks/voice-zh-audioout.bank", "{}");
    struct Case {
        std::string name, path;
    } cases[] = {
        {"master.strings", pkg + "banks/master.strings.bank"},
        {"ui.bank", pkg + "banks/ui.bank"},
        {"voice-zh", pkg + "language/zh/banks/voice-zh.bank"},
        {"voice-zh.assets", pkg + "language/zh/banks/voice-zh.assets.bank"},
        {"voice-zh-audioout", local + "language/zh/audioout/banks/voice-zh-audioout.bank"},
        {"voice-ko-zh", pkg + "language/zh/banks/voice-ko-zh.bank"},  // configured order wins
        {"music-audioout", pkg + "banks/music-audioout.bank"},          // no language: no folder
    };
    for (const Case& c : cases) EXPECT_EQ(SonraAudioMgr::GetBankPath(c.name), c.path) << c.name;
    EXPECT_EQ(SonraBankRegistry::getBankPath("ui").value_or(""), pkg + "banks/ui.bank") << "the hook is the manager's";

    // With the editor flag set the folder rules above no longer apply, and the path is the
    // middleware's own default.
    Framework::OSDef::isEditor = true;
    EXPECT_EQ(SonraAudioMgr::GetBankPath("ui"), RuntimeManager::DefaultBankPath("ui")) << "editor in Direct mode";
}

TEST_F(SonraAudioMgrTest, NameArgumentsAndLanguageEvents) {
    struct Case {
        std::string file, args, lang;
        bool audioOut;
    } cases[] = {
        {"voice-zh-audioout.bank", "zh,audioout", "zh", true},
        {"dir/voice-zh.assets.bank", "zh", "zh", false},
        {"master.strings.bank", "", "", false},
        {"ui", "", "", false},
        {"voice-ko-zh", "ko,zh", "zh", false},
        {"voice-fr", "fr", "", false},
    };
    for (const Case& c : cases) {
        std::string args;
        // Arguments are the dash-separated parts after the first, without folder or extension:
        // dir/voice-zh.assets.bank gives zh, and ui gives none.
        for (const std::string& a : SonraAudioUtils::GetArgs(c.file)) args += (args.empty() ? "" : ",") + a;
        EXPECT_EQ(args, c.args) << c.file;
        // The x shows that the output is written even when the answer is false: voice-fr must
        // leave it empty, since fr is an argument but no known language.
        std::string lang = "x";
        EXPECT_EQ(SonraAudioUtils::IsLanguageAsset(c.file, lang), !c.lang.empty()) << c.file;
        EXPECT_EQ(lang, c.lang) << c.file;
        EXPECT_EQ(SonraAudioUtils::IsAudioOutAsset(c.file), c.audioOut) << c.file;
    }
    struct Event {
        std::string path, lang, plain;
    } events[] = {
        {"event:/language/zh/voice/hello", "zh", "event:/voice/hello"},
        {"event:/language/jp/a/b/c", "jp", "event:/a/b/c"},
        {"event:/language/fr/voice/hello", "", "event:/language/fr/voice/hello"},
        {"event:/voice/hello", "", "event:/voice/hello"},
        {"event:/language", "", "event:/language"},
    };
    for (const Event& e : events) {
        // Only a known language is cut out of the path: event:/language/zh/voice/hello becomes
        // event:/voice/hello, while the fr path comes back whole with an empty language.
        std::string lang = "x";
        EXPECT_EQ(SonraAudioUtils::IsLanguageEvent(e.path, lang), !e.lang.empty()) << e.path;
        EXPECT_EQ(lang, e.lang) << e.path;
        EXPECT_EQ(SonraAudioUtils::GetEventNameWithoutLanguage(e.path), e.plain) << e.path;
    }
}

TEST_F(SonraAudioMgrTest, RecentListsDropTheOldestAndKeepDuplicates) {
    std::vector<std::string> list;
    for (int i = 0; i < 11; ++i) SonraAudioMgr::UpdateRecentEventNames(list, 10, "e" + std::to_string(i));
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), "e1");
    EXPECT_EQ(list.back(), "e10");
    std::vector<std::string> twice;
    SonraAudioMgr::UpdateRecentEventNames(twice, 2, "a");
    SonraAudioMgr::UpdateRecentEventNames(twice, 2, "a");
    EXPECT_EQ(twice, (std::vector<std::string>{"a", "a"}));
    // A repeated name takes a place of its own; adding b to a, a drops just one of them.
    SonraAudioMgr::UpdateRecentEventNames(twice, 2, "b");
    EXPECT_EQ(twice, (std::vector<std::string>{"a", "b"}));
}

TEST_F(SonraAudioMgrTest, LoadBankCountsAndFails) {
    // The hook is static and gets replaced below, so it is saved here and put back before the last
    // load, whose expected path comes from it.
    const SonraBankRegistry::GetBankPath managersHook = SonraBankRegistry::getBankPath;
    SonraBankRegistry::LoadBank("ui");
    EXPECT_EQ(RefCount("ui"), 1);
    SonraBankRegistry::LoadBank("ui");
    EXPECT_EQ(RefCount("ui"), 2);
    // The same file under another name: the middleware has it already.
    SonraBankRegistry::getBankPath = [](std::string_view) -> std::optional<std::string> {
        return "file:///android_asset/Android/banks/ui.bank";
    };
    SonraBankRegistry::LoadBank("ui-again");
    // One load under a new name ends at 2 here, because the file was in the middleware already; a
    // bank loaded afresh starts at 1.
    EXPECT_EQ(RefCount("ui-again"), 2);
    SonraBankRegistry::getBankPath = nullptr;
    EXPECT_THROW(SonraBankRegistry::LoadBank("music"), std::logic_error) << "no hook, no path";
    SonraBankRegistry::getBankPath = managersHook;
    try {
        SonraBankRegistry::LoadBank("missing");
        FAIL() << "no exception";
    } catch (const mw::audio::BankLoadException& e) {
        EXPECT_EQ(e.result(), mw::audio::Result::ErrFileNotFound);
        EXPECT_EQ(e.path(), "file:///android_asset/Android/banks/missing.bank");
    }
    EXPECT_EQ(RefCount("missing"), 0);
}

TEST_F(SonraAudioMgrTest, UnloadingKeepsMastersRecentBanksAndTheKeepList) {
    InitDirect();
    EXPECT_EQ(BankNames(), "master master.assets master.strings");
    SonraBankRegistry::LoadBank("ui");
    SonraBankRegistry::LoadBank("ui");
    SonraBankRegistry::LoadBank("music");
    SonraBankRegistry::LoadBank("voice-zh");
    mgr->UnloadAllOldBanks();
    EXPECT_EQ(BankNames(), "master master.assets master.strings") << "a count-2 bank goes all the same";

    // The instances are released at once, so what keeps their banks through the unload is the
    // entry in the recent lists and not a living instance. The .assets banks come along with them.
    mgr->SyncCreateEffectEventInstance("event:/ui/click").Release();
    mgr->SyncCreateBgEventInstance("event:/music/main").Release();
    SonraBankRegistry::LoadBank("voice-zh");
    mgr->SetNotUnloadBankNames({"voice-zh", "master"});
    mgr->UnloadAllOldBanks();
    EXPECT_EQ(BankNames(), "master master.assets master.strings music music.assets ui ui.assets voice-zh");

    // An event without a table row yields no bank: it is logged once and protects nothing, so just
    // the masters are left.
    mgr->recentBgEventNames = {"event:/nowhere"};
    mgr->recentEffectEventNames.clear();
    mgr->SetNotUnloadBankNames({});
    log->Clear();
    mgr->UnloadAllOldBanks();
    EXPECT_EQ(BankNames(), "master master.assets master.strings");
    EXPECT_EQ(log->Count(engine::LogType::Error, "SonraAudioMgr.GetBankByEventPath, sonraEventData == null, pathevent:/nowhere"), 1);
}

TEST_F(SonraAudioMgrTest, AnAsynchronousCreationWaitsOneMoreFrameWhenItLoaded) {
    InitDirect();
    SonraTestControl::SetBankLoadTicks(2);
    int loadedAt = -1, createdAt = -1, frame = 0;
    EventInstance made;
    mgr->CreateEffectEventInstance("event:/ui/click", [&](EventInstance i) {
        made = i;
        createdAt = frame;
    });
    EXPECT_TRUE(RuntimeManager::HasBankLoaded("ui")) << "registered while it loads";
    EXPECT_TRUE(RuntimeManager::HasBankLoaded("ui.assets"));
    EXPECT_TRUE(SonraBankRegistry::AnyBankSelfLoading());
    while (createdAt < 0 && frame < 20) {
        // The counter goes up before the frame runs, so the callback records the number of the
        // frame it came in; the limit of 20 ends the loop if it never comes.
        ++frame;
        Frame();
        // Checked after the frame, so a creation in the very frame that finished the load would
        // give equal numbers; the test wants exactly one more.
        if (loadedAt < 0 && !SonraBankRegistry::AnyBankSelfLoading()) loadedAt = frame;
    }
    ASSERT_GT(loadedAt, 0);
    EXPECT_EQ(createdAt, loadedAt + 1);
    EXPECT_TRUE(made.IsValid());
    EXPECT_EQ(mgr->recentEffectEventNames, std::vector<std::string>{"event:/ui/click"});

    // With the bank in place the instance comes at the first frame.
    createdAt = -1;
    frame = 0;
    mgr->CreateEffectEventInstance("event:/ui/open", [&](EventInstance) { createdAt = frame; });
    while (createdAt < 0 && frame < 20) {
        ++frame;
        Frame();
    }
    EXPECT_EQ(createdAt, 1);
}

TEST_F(SonraAudioMgrTest, ASecondEventWaitsForEveryLoadingBank) {
    InitDirect();
    SonraBankRegistry::LoadBank("ui");
    SonraBankRegistry::LoadBank("ui.assets");
    // The delay is set after the two ui banks are loaded, so it applies to the music banks alone.
    SonraTestControl::SetBankLoadTicks(4);
    bool music = false, click = false;
    mgr->CreateBgEventInstance("event:/music/main", [&](EventInstance) { music = true; });
    mgr->CreateEffectEventInstance("event:/ui/click", [&](EventInstance) { click = true; });
    Frames(2);
    EXPECT_FALSE(click) << "its own bank is loaded, but music's is still loading";
    FramesUntil([&] { return music && click; });
    EXPECT_TRUE(music);
    EXPECT_TRUE(click);
}

TEST_F(SonraAudioMgrTest, FailuresEndTheRoutineWithoutCallback) {
    InitDirect();
    bool called = false;
    log->Clear();
    mgr->CreateEffectEventInstance("event:/nowhere", [&](EventInstance) { called = true; });
    Frames(4);
    EXPECT_FALSE(called);
    EXPECT_EQ(mgr->recentEffectEventNames, std::vector<std::string>{"event:/nowhere"}) << "recorded all the same";
    EXPECT_GE(log->Count(engine::LogType::Error, "pathevent:/nowhere"), 1);
    EXPECT_THROW(mgr->SyncCreateEffectEventInstance("event:/nowhere"), mw::audio::BankLoadException);
}

TEST_F(SonraAudioMgrTest, CreationWithoutCallbackReleasesItsInstance) {
    InitDirect();
    mgr->CreateEffectEventInstance("event:/ui/click");
    // Nobody receives the instance, so nobody could release it later; the manager must do so
    // itself.
    Frames(6);
    EXPECT_EQ(InstanceCount("event:/ui/click"), 0);
}

TEST_F(SonraAudioMgrTest, BusSettersTouchTheBusOnlyOnAChange) {
    InitDirect();
    SonraTestControl::ClearCalls();
    mgr->SetEffectVolume(0.5f);
    mgr->SetBgVolume(1.0f);  // the default: no change
    mgr->SetIsBgmMute(false);
    mgr->SetIsBgmMute(true);
    mgr->SetIsBgmMute(true);
    mgr->SetIsEffectMute(true);
    // Six setter calls leave three bus calls: the volume of 1.0, the mute of false and the second
    // mute of true equal the stored values and are dropped.
    EXPECT_EQ(CallsWith("Bus."), (std::vector<std::string>{"Bus.SetVolume bus:/effect 0.5", "Bus.SetMute bus:/music true",
                                                           "Bus.SetMute bus:/effect true"}));
    EXPECT_FLOAT_EQ(mgr->EffectVolume(), 0.5f);
    EXPECT_TRUE(mgr->IsBgmMute());

    SonraTestControl::ClearCalls();
    mgr->PauseEffect();
    // Without an argument this resumes the paused bus; the overload with a name starts an event.
    mgr->PlayEffect();
    mgr->StopAllEffects();
    mgr->StopBgm();
    EXPECT_EQ(CallsWith("Bus."), (std::vector<std::string>{"Bus.SetPaused bus:/effect true", "Bus.SetPaused bus:/effect false",
                                                           "Bus.StopAllEvents bus:/effect 1", "Bus.StopAllEvents bus:/music 1"}));

    log->Clear();
    mgr->PlayEffect("");
    EXPECT_EQ(mgr->recentEffectEventNames.back(), "") << "a request for the event \"\", not a resume";
    EXPECT_GE(log->Count(engine::LogType::Error, "SonraAudioMgr.GetBankByEventPath, sonraEventData == null, path"), 1);
}

TEST_F(SonraAudioMgrTest, FireAndForgetReleasesUnlessTold) {
    InitDirect();
    mgr->SyncPlayEffect("event:/ui/click");
    EXPECT_EQ(InstanceCount("event:/ui/click"), 1);
    FramesUntil([&] { return InstanceCount("event:/ui/click") == 0; }, 40);
    EXPECT_EQ(InstanceCount("event:/ui/click"), 0) << "released when it stopped";

    // With the flag off the stopped instance still counts, so its release is no longer the
    // manager's work.
    mgr->isNeedReleaseEventInstance = false;
    mgr->SyncPlayEffect("event:/ui/click");
    for (int i = 0; i < 40; ++i) Tick();
    EXPECT_EQ(InstanceCount("event:/ui/click"), 1) << "kept";
}

// --- Speech loudness -----------------------------------------------------------------------------

class SpeechMeterTest : public SonraAudioMgrTest {
protected:
    void SetUp() override {
        SonraAudioMgrTest::SetUp();
        InitDirect();
        SonraAudioMgr::resultsLength = 8;
    }
    void TearDown() override {
        // The length is static and one test raises it to 12, which would otherwise carry over into
        // tests outside this fixture.
        SonraAudioMgr::resultsLength = 8;
        SonraAudioMgrTest::TearDown();
    }
    // Reads once; attaches first when detached (the reading that starts it and the frame it takes).
    float Attach() {
        // A detached meter answers 0 and starts attaching, so this first reading is no measurement
        // and does not enter the ring.
        EXPECT_EQ(mgr->GetVoiceLoudness(), 0.0f);
        Frame();
        EXPECT_TRUE(mgr->dspInited());
        Frame();  // the effect is mixed once
        return mgr->GetVoiceLoudness();
    }
};

TEST_F(SpeechMeterTest, AttachesOnceThenSumsChannelZero) {
    // 1 + 2 + 3 makes the 6 expected below; counting channel 1 would add 200.
    SonraTestControl::InjectSpectrum("bus:/effect/speech", {{1, 2, 3}, {100, 100}});
    EXPECT_EQ(mgr->GetVoiceLoudness(), 0.0f);
    EXPECT_TRUE(mgr->isInDspIniting());
    EXPECT_EQ(mgr->GetVoiceLoudness(), 0.0f);
    EXPECT_EQ(CallsWith("CoreSystem.CreateDspByType").size(), 1u) << "one routine, one effect";
    Frame();
    EXPECT_TRUE(mgr->dspInited());
    Frame();
    EXPECT_FLOAT_EQ(mgr->GetVoiceLoudness(), 6.0f) << "channel 0 only";
    SonraTestControl::InjectSpectrum("bus:/effect/speech", {{4, 4}});
    Frame();
    EXPECT_FLOAT_EQ(mgr->GetVoiceLoudness(), 8.0f);
}

TEST_F(SpeechMeterTest, EightEqualReadingsDetachAndTheRingKeepsItsValues) {
    SonraTestControl::InjectSpectrum("bus:/effect/speech", {{2, 3}});
    EXPECT_FLOAT_EQ(Attach(), 5.0f);
    // Attach took the first reading, these six bring it to seven, and the ring of eight detaches
    // only when full of equal values.
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(mgr->GetVoiceLoudness(), 5.0f);
    EXPECT_TRUE(mgr->dspInited());
    EXPECT_FLOAT_EQ(mgr->GetVoiceLoudness(), 5.0f);  // the eighth
    EXPECT_FALSE(mgr->dspInited());
    EXPECT_EQ(mgr->GetVoiceLoudness(), 0.0f) << "reattaching";
    EXPECT_EQ(mgr->results(), std::vector<float>(8, 5.0f)) << "a reset keeps the ring";
    EXPECT_EQ(CallsWith("CoreSystem.CreateDspByType").size(), 1u) << "the effect is reused";
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(mgr->GetVoiceLoudness(), 5.0f);
    EXPECT_FALSE(mgr->dspInited()) << "equal to the seven older values: detached at once";
}

TEST_F(SpeechMeterTest, SilenceDetachesAfterEveryReading) {
    SonraTestControl::InjectSpectrum("bus:/effect/speech", {{0, 0}});
    // The ring already equals zero throughout, so a single reading of 0 fulfils the rule of equal
    // values and detaches; the next reading has to attach again.
    EXPECT_EQ(Attach(), 0.0f);
    EXPECT_FALSE(mgr->dspInited());
    EXPECT_EQ(Attach(), 0.0f);
    EXPECT_FALSE(mgr->dspInited());
}

TEST_F(SpeechMeterTest, UnloadingBanksReattachesAndALongerRingIsTaken) {
    SonraTestControl::InjectSpectrum("bus:/effect/speech", {{1}});
    EXPECT_FLOAT_EQ(Attach(), 1.0f);
    // Unloading banks detaches the meter as well, and the next Attach proves that a later reading
    // puts it back.
    mgr->UnloadAllOldBanks();
    EXPECT_FALSE(mgr->dspInited());
    EXPECT_FLOAT_EQ(Attach(), 1.0f);

    SonraAudioMgr::resultsLength = 12;
    SonraTestControl::InjectSpectrum("bus:/effect/speech", {{7}});
    Frame();
    // This reading adopts the length of 12 while attached and is itself the first of the equal
    // sevens.
    EXPECT_FLOAT_EQ(mgr->GetVoiceLoudness(), 7.0f);
    EXPECT_EQ(mgr->results().size(), 12u);
    // One reading above and ten here make eleven; the twelfth, after the loop, fills the ring.
    for (int i = 0; i < 10; ++i) mgr->GetVoiceLoudness();
    EXPECT_TRUE(mgr->dspInited()) << "eleven equal readings of twelve";
    mgr->GetVoiceLoudness();
    EXPECT_FALSE(mgr->dspInited());
}

}  // namespace
