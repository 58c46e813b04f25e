// The engine integration: the self-creating runtime manager, its per-frame update, the bank table
// and its errors.
#include "middleware/audio/RuntimeManager.h"
#include "middleware/audio/SonraTestSupport.h"

#include "engine/SceneObject.h"

namespace {

using namespace mw::audio;
using namespace mw::audio::studio;

// Checks the engine-side audio manager through its static calls. Instance() creates the manager on
// demand, the engine's frames drive its studio system, and banks loaded through that system are
// entered by name in a counted table with RegisterBankLoad. The fixture supplies the player, a
// temporary package folder and a reset of the test control around each test. The last test shuts
// the player down and checks that the manager does not come back.
class RuntimeManagerTest : public kivtest::SonraTest {};

TEST_F(RuntimeManagerTest, SpawnsOnceAndUpdatesWithTheFrameClock) {
    RuntimeManager* m = RuntimeManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(RuntimeManager::Instance(), m);
    EXPECT_TRUE(RuntimeManager::IsInitialized());
    EXPECT_EQ(m->sceneObject().scene().name(), "DontDestroyOnLoad");

    const std::string path = WriteBank("banks/ui.bank", kivtest::kUiBank);
    Bank bank;
    ASSERT_EQ(RuntimeManager::StudioSystem().LoadBankFile(path, LoadBankFlags::Normal, bank), Result::Ok);
    EventInstance click = RuntimeManager::CreateInstance("event:/ui/click");
    click.Start();
    engine::Time::SetTimeScale(0);  // the middleware runs on unscaled time
    // The update that starts the event adds no time to it, so three frames leave it at about 0.2
    // of its 0.3 seconds, and two more carry it past the end.
    Frames(3, 0.1);
    PlaybackState state{};
    click.GetPlaybackState(state);
    EXPECT_EQ(state, PlaybackState::Playing);
    Frames(2, 0.1);
    click.GetPlaybackState(state);
    EXPECT_EQ(state, PlaybackState::Stopped);
}

TEST_F(RuntimeManagerTest, BankTableCountsLoads) {
    const std::string path = WriteBank("banks/ui.bank", kivtest::kUiBank);
    studio::System sys = RuntimeManager::StudioSystem();
    Bank bank;
    const Result first = sys.LoadBankFile(path, LoadBankFlags::Normal, bank);
    // Asking for samples here starts their load, so the state is Loading before any frame has run.
    RuntimeManager::RegisterBankLoad("ui", path, first, bank, /*loadSamples=*/true);
    EXPECT_EQ(RuntimeManager::LoadedBanks().at("ui").refCount, 1);
    LoadingState samples{};
    bank.GetSampleLoadingState(samples);
    EXPECT_EQ(samples, LoadingState::Loading);
    RuntimeManager::WaitForAllSampleLoading();
    bank.GetSampleLoadingState(samples);
    EXPECT_EQ(samples, LoadingState::Loaded);

    RuntimeManager::RegisterBankLoad("ui", path, Result::Ok, bank, false);
    EXPECT_EQ(RuntimeManager::LoadedBanks().at("ui").refCount, 2) << "a registered name gains one";

    Bank again;
    const Result twice = sys.LoadBankFile(path, LoadBankFlags::Normal, again);
    ASSERT_EQ(twice, Result::ErrEventAlreadyLoaded);
    // The second load failed as a duplicate but still handed back the bank, so a new name
    // registered with that result starts at 2, not 1.
    RuntimeManager::RegisterBankLoad("ui-alias", path, twice, again, false);
    EXPECT_EQ(RuntimeManager::LoadedBanks().at("ui-alias").refCount, 2);
    EXPECT_TRUE(RuntimeManager::HasBankLoaded("ui-alias"));

    try {
        RuntimeManager::RegisterBankLoad("voice", "banks/voice.bank", Result::ErrFileNotFound, Bank{}, false);
        FAIL() << "no exception";
    } catch (const BankLoadException& e) {
        EXPECT_EQ(e.path(), "banks/voice.bank");
        EXPECT_EQ(e.result(), Result::ErrFileNotFound);
        EXPECT_NE(std::string(e.what()).find("banks/voice.bank"), std::string::npos);
    }
    EXPECT_FALSE(RuntimeManager::HasBankLoaded("voice"));
}

TEST_F(RuntimeManagerTest, UnknownEventsAndDefaultPaths) {
    EXPECT_THROW(RuntimeManager::CreateInstance("event:/nowhere"), EventNotFoundException);
    // The extension is added only where the name lacks it.
    EXPECT_EQ(RuntimeManager::DefaultBankPath("master.strings"), dir.str() + "/package/master.strings.bank");
    EXPECT_EQ(RuntimeManager::DefaultBankPath("ui.bank"), dir.str() + "/package/ui.bank");
}

TEST_F(RuntimeManagerTest, ShutdownReleasesTheSystem) {
    ASSERT_NE(RuntimeManager::Instance(), nullptr);
    // This handle is taken before the shutdown, so it shows that existing copies go dead too.
    studio::System sys = RuntimeManager::StudioSystem();
    player->Shutdown();
    EXPECT_FALSE(sys.IsValid());
    EXPECT_EQ(SonraTestControl::CallbackThreadId(), std::thread::id()) << "the callback thread was joined";
    EXPECT_EQ(RuntimeManager::Instance(), nullptr) << "nothing spawns after shutdown";
    EXPECT_FALSE(RuntimeManager::StudioSystem().IsValid());
    EXPECT_THROW(RuntimeManager::LoadedBanks(), std::logic_error);
}

}  // namespace
