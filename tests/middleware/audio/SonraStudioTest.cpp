// The studio system: bank loads, event lookup, instances and their callbacks on the middleware's
// thread, the bus hierarchy and the FFT effect over injected spectra.
#include <mutex>
#include <thread>
#include <vector>

#include "middleware/audio/SonraTestSupport.h"

namespace {

using namespace mw::audio;
using namespace mw::audio::studio;
using kivtest::kMusicBank;
using kivtest::kUiBank;

// Exercises the studio system directly, with no runtime manager between. The fixture owns one
// system for each test, and time moves only when a test calls Update, so loads, starts, stops and
// timelines can be counted in ticks. Handles are filled through out-parameters and turn invalid
// when what they refer to is unloaded or released. Event callbacks arrive on a second thread, so
// tests wait for them before they compare what was recorded. Most tests write a sample bank, load
// it, look up events or buses in it and then step the system.
class StudioTest : public kivtest::SonraTest {
protected:
    kivtest::StudioScope studio;
    System& sys = studio.system;

    void Updates(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) sys.Update(dt);
    }
    // A started instance of the event.
    EventInstance Started(const std::string& path) {
        EventDescription desc;
        EventInstance instance;
        // A function that returns a value cannot use the ASSERT macros, so a failed lookup is
        // reported here and the code runs on with an empty handle.
        EXPECT_EQ(sys.GetEvent(path, desc), Result::Ok);
        EXPECT_EQ(desc.CreateInstance(instance), Result::Ok);
        // Start only asks for playback; the instance reads as Playing after the next Update.
        instance.Start();
        return instance;
    }
};

// One bank load and what it should report. Rows whose result is not Ok leave both states empty,
// because the loop stops at the invalid handle and never reads them.
struct BankCase {
    const char* name;
    const char* text;  // null: no file
    LoadBankFlags flags;
    Result result;
    // Expected right after the call and again after two of the three load ticks.
    LoadingState stateAtOnce;
    LoadingState stateLater;  // after the load ticks
};

TEST_F(StudioTest, BankLoadsReportTheirResultAndState) {
    // A missing file is reported by the call itself even when non-blocking. Bad contents are
    // reported at once only by a blocking load; a non-blocking one returns Ok and ends in the
    // Error state.
    const BankCase cases[] = {
        {"normal", kUiBank, LoadBankFlags::Normal, Result::Ok, LoadingState::Loaded, LoadingState::Loaded},
        {"non-blocking", kUiBank, LoadBankFlags::NonBlocking, Result::Ok, LoadingState::Loading, LoadingState::Loaded},
        {"missing", nullptr, LoadBankFlags::Normal, Result::ErrFileNotFound, {}, {}},
        {"missing, non-blocking", nullptr, LoadBankFlags::NonBlocking, Result::ErrFileNotFound, {}, {}},
        {"malformed", "{ \"events\": 5 }", LoadBankFlags::Normal, Result::ErrFileBad, {}, {}},
        {"not JSON", "\x01\x02 bank", LoadBankFlags::Normal, Result::ErrFileBad, {}, {}},
        {"malformed, non-blocking", "[1,2", LoadBankFlags::NonBlocking, Result::Ok, LoadingState::Loading,
         LoadingState::Error},
        {"duplicate event", R"({"events":[{"path":"event:/a"},{"path":"event:/a"}]})", LoadBankFlags::Normal,
         Result::ErrFileBad, {}, {}},
    };
    // Must be set before the loads below. With three ticks, the two updates in the loop still show
    // the first state and the third shows the final one.
    SonraTestControl::SetBankLoadTicks(3);
    int n = 0;
    for (const BankCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own file, case0.bank, case1.bank and so on, so no row finds a file
        // written by an earlier one.
        const std::string rel = "banks/case" + std::to_string(n++) + ".bank";
        const std::string path = c.text != nullptr ? WriteBank(rel, c.text) : dir.str() + "/package/" + rel;
        Bank bank;
        ASSERT_EQ(sys.LoadBankFile(path, c.flags, bank), c.result);
        if (c.result != Result::Ok) {
            EXPECT_FALSE(bank.IsValid());
            continue;
        }
        LoadingState state{};
        ASSERT_EQ(bank.GetLoadingState(state), Result::Ok);
        EXPECT_EQ(state, c.stateAtOnce);
        Updates(2);
        bank.GetLoadingState(state);
        EXPECT_EQ(state, c.stateAtOnce) << "two ticks are not enough";
        Updates(1);
        bank.GetLoadingState(state);
        EXPECT_EQ(state, c.stateLater);
        // The first two rows hold the same bank name, \"ui\", so without this unload the second
        // would be refused as already loaded.
        EXPECT_EQ(bank.Unload(), Result::Ok);
        EXPECT_FALSE(bank.IsValid());
    }
}

TEST_F(StudioTest, LoadingABankTwiceHandsBackTheLoadedOne) {
    const std::string path = WriteBank("banks/ui.bank", kUiBank);
    const std::string copy = WriteBank("other/ui-copy.bank", kUiBank);  // same bank name "ui"
    Bank first, second, third;
    ASSERT_EQ(sys.LoadBankFile(path, LoadBankFlags::Normal, first), Result::Ok);
    // The result is an error, yet the out-handle is still filled with the bank loaded first.
    // Callers can go on using it.
    EXPECT_EQ(sys.LoadBankFile(path, LoadBankFlags::NonBlocking, second), Result::ErrEventAlreadyLoaded);
    EXPECT_EQ(second, first);
    // Here the path differs and only the name inside the bank matches, which is enough to count as
    // the same bank.
    EXPECT_EQ(sys.LoadBankFile(copy, LoadBankFlags::Normal, third), Result::ErrEventAlreadyLoaded);
    EXPECT_EQ(third, first);
    int count = 0;
    sys.GetBankCount(count);
    EXPECT_EQ(count, 1);
}

TEST_F(StudioTest, PackageAndFileUrlsMapToFolders) {
    WriteBank("Android/banks/master.bank", kMusicBank);
    Bank bank;
    // The asset prefix stands for the package folder, so this reads
    // package/Android/banks/master.bank, the file written above.
    EXPECT_EQ(sys.LoadBankFile("file:///android_asset/Android/banks/master.bank", LoadBankFlags::Normal, bank), Result::Ok);
    const std::string local = WriteBank("local/ui.bank", kUiBank);
    EXPECT_EQ(sys.LoadBankFile("file://" + local, LoadBankFlags::Normal, bank), Result::Ok);
    std::string stored;
    bank.GetPath(stored);
    // The path is kept as it was passed in, prefix included, not as the folder it was mapped to.
    EXPECT_EQ(stored, "file://" + local);
}

TEST_F(StudioTest, ScriptedResultsAndTheCallLog) {
    // No such file is written, so an unscripted load would give ErrFileNotFound. ErrFileBad can
    // only come from the script, which is matched by the path.
    SonraTestControl::SetBankResult("banks/broken.bank", Result::ErrFileBad);
    Bank bank;
    EXPECT_EQ(sys.LoadBankFile("banks/broken.bank", LoadBankFlags::NonBlocking, bank), Result::ErrFileBad);
    EXPECT_FALSE(bank.IsValid());
    const auto calls = SonraTestControl::Calls();
    ASSERT_FALSE(calls.empty());
    // A log line holds the call, the path as given and the flags as a number, 1 for NonBlocking.
    EXPECT_EQ(calls.back(), "LoadBankFile banks/broken.bank 1");
}

TEST_F(StudioTest, EventsAreFoundOnlyInLoadedBanks) {
    const std::string path = WriteBank("banks/ui.bank", kUiBank);
    EventDescription desc;
    EXPECT_EQ(sys.GetEvent("event:/ui/click", desc), Result::ErrEventNotFound);

    Bank bank;
    ASSERT_EQ(sys.LoadBankFile(path, LoadBankFlags::NonBlocking, bank), Result::Ok);
    EXPECT_EQ(sys.GetEvent("event:/ui/click", desc), Result::ErrEventNotFound) << "still loading";
    // Two updates finish the load with the tick count that the fixture's reset leaves in place.
    Updates(2);
    ASSERT_EQ(sys.GetEvent("event:/ui/click", desc), Result::Ok);
    EventDescription again;
    sys.GetEvent("event:/ui/click", again);
    // Two lookups of one event give handles that compare equal, so handles can be compared to tell
    // events apart.
    EXPECT_EQ(again, desc);
    EXPECT_EQ(sys.GetEvent("event:/ui/Click", again), Result::ErrEventNotFound) << "paths match exactly";

    float length = 0;
    desc.GetLength(length);
    EXPECT_FLOAT_EQ(length, 0.3f);
    EventInstance instance;
    ASSERT_EQ(desc.CreateInstance(instance), Result::Ok);
    EXPECT_EQ(instance.SetParameterByName("pitch", 2), Result::Ok);
    float pitch = 0;
    instance.GetParameterByName("pitch", pitch);
    EXPECT_FLOAT_EQ(pitch, 2);
    // The bank declares only \"pitch\" for this event. An undeclared parameter gives the same
    // error code as an unknown event.
    EXPECT_EQ(instance.SetParameterByName("speed", 1), Result::ErrEventNotFound);

    // Unloading takes the bank's events and their instances with it. Old handles stay usable as
    // objects, but calls on them return ErrInvalidHandle.
    bank.Unload();
    EXPECT_EQ(sys.GetEvent("event:/ui/click", desc), Result::ErrEventNotFound);
    EXPECT_FALSE(desc.IsValid());
    EXPECT_FALSE(instance.IsValid());
    EXPECT_EQ(instance.Start(), Result::ErrInvalidHandle);
}

// Callback types and the thread each arrived on.
struct Recorder {
    // Guards both vectors: the callback fills them on the middleware's thread while the test reads
    // them on its own.
    std::mutex m;
    std::vector<EventCallbackType> types;
    std::vector<std::thread::id> threads;

    EventCallback Callback() {
        // The lambda keeps a pointer to this recorder, so the recorder must outlive the last
        // callback that can reach it.
        return [this](EventCallbackType type, EventInstance, void*) {
            std::lock_guard lock(m);
            types.push_back(type);
            threads.push_back(std::this_thread::get_id());
            return Result::Ok;
        };
    }
    std::vector<EventCallbackType> Types() {
        // The wait comes before the lock. Waiting with the mutex held would block the callback
        // that is being waited for.
        SonraTestControl::WaitForCallbacks();
        std::lock_guard lock(m);
        return types;
    }
};

TEST_F(StudioTest, CallbacksArriveOnTheMiddlewareThread) {
    WriteBank("banks/ui.bank", kUiBank);
    Bank bank;
    ASSERT_EQ(sys.LoadBankFile(dir.str() + "/package/banks/ui.bank", LoadBankFlags::Normal, bank), Result::Ok);
    EventDescription desc;
    sys.GetEvent("event:/ui/click", desc);

    // One way for an instance to end, with the callbacks that its mask should let through, in
    // order.
    struct Case {
        const char* name;
        EventCallbackType mask;
        bool stop;  // stopped by the caller, else ends by itself
        std::vector<EventCallbackType> expected;
    };
    const Case cases[] = {
        {"natural end", EventCallbackType::All, false,
         {EventCallbackType::Starting, EventCallbackType::Started, EventCallbackType::Stopped, EventCallbackType::Destroyed}},
        {"stopped", EventCallbackType::All, true,
         {EventCallbackType::Starting, EventCallbackType::Started, EventCallbackType::Stopped, EventCallbackType::Destroyed}},
        {"stopped only", EventCallbackType::Stopped, true, {EventCallbackType::Stopped}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        EventInstance instance;
        ASSERT_EQ(desc.CreateInstance(instance), Result::Ok);
        ASSERT_EQ(instance.SetCallback(rec.Callback(), c.mask), Result::Ok);
        instance.Start();
        // Releasing a started instance does not cut it short: it plays on and is removed only
        // after it has stopped.
        instance.Release();  // destroyed once stopped
        sys.Update(0.1);     // starts
        PlaybackState state{};
        instance.GetPlaybackState(state);
        EXPECT_EQ(state, PlaybackState::Playing);
        if (c.stop) {
            instance.Stop(StopMode::Immediate);
        } else {
            sys.Update(0.1);
            instance.GetPlaybackState(state);
            EXPECT_EQ(state, PlaybackState::Playing) << "0.1 of 0.3 seconds";
            // The timeline goes from 0.1 to 0.35, past the 0.3 second length, so the instance
            // stops by itself.
            sys.Update(0.25);  // past the length
        }
        // Both branches end with a stopped instance that still exists; this extra update removes
        // it and brings the Destroyed callback.
        sys.Update(0.1);  // the stopped, released instance goes
        EXPECT_FALSE(instance.IsValid());
        EXPECT_EQ(rec.Types(), c.expected);
        for (std::thread::id id : rec.threads) {
            EXPECT_NE(id, std::this_thread::get_id());
            EXPECT_EQ(id, SonraTestControl::CallbackThreadId());
        }
    }
}

TEST_F(StudioTest, FadeoutPauseAndTestHooks) {
    WriteBank("banks/ui.bank", kUiBank);
    Bank bank;
    sys.LoadBankFile(dir.str() + "/package/banks/ui.bank", LoadBankFlags::Normal, bank);
    EventDescription desc;
    sys.GetEvent("event:/voice/hello", desc);
    Recorder rec;
    EventInstance instance;
    desc.CreateInstance(instance);
    instance.SetCallback(rec.Callback(), EventCallbackType::Stopped);
    instance.Start();
    sys.Update(0.1);

    instance.SetPaused(true);
    // Twenty updates are two seconds, twice the length of this event. Without the pause it would
    // have ended; the position is still 0 because the starting update adds no time.
    Updates(20);  // a paused instance keeps its place
    float position = 0;
    instance.GetTimelinePosition(position);
    EXPECT_FLOAT_EQ(position, 0);
    instance.SetPaused(false);

    // Raising a callback by hand does not stop the instance, so the real Stop below still has
    // something to end. The mask applies here as well, which leaves one entry in the recorder.
    SonraTestControl::RaiseCallback(instance, EventCallbackType::Stopped);
    SonraTestControl::RaiseCallback(instance, EventCallbackType::Started);  // not in the mask
    EXPECT_EQ(rec.Types(), std::vector<EventCallbackType>{EventCallbackType::Stopped});

    // A fading stop passes through Stopping and reaches Stopped at the next update, where the
    // second Stopped callback is raised.
    instance.Stop(StopMode::AllowFadeout);
    PlaybackState state{};
    instance.GetPlaybackState(state);
    EXPECT_EQ(state, PlaybackState::Stopping);
    sys.Update(0.1);
    instance.GetPlaybackState(state);
    EXPECT_EQ(state, PlaybackState::Stopped);
    EXPECT_EQ(rec.Types().size(), 2u);

    // A stopped instance that was not released can be started again. EndInstance then ends it
    // without a further update and raises the third callback.
    instance.Start();
    sys.Update(0.1);
    EXPECT_EQ(SonraTestControl::EndInstance(instance), Result::Ok);
    instance.GetPlaybackState(state);
    EXPECT_EQ(state, PlaybackState::Stopped);
    EXPECT_EQ(rec.Types().size(), 3u);
    // The callback points to rec, which goes away before the fixture's system does, so it is
    // detached first.
    instance.SetCallback(nullptr);
    EXPECT_TRUE(instance.IsValid()) << "not released";
}

TEST_F(StudioTest, BusesFormAHierarchy) {
    WriteBank("banks/ui.bank", kUiBank);
    WriteBank("banks/music.bank", kMusicBank);
    Bank ui, music;
    sys.LoadBankFile(dir.str() + "/package/banks/ui.bank", LoadBankFlags::Normal, ui);
    Bus bus;
    // A bus can be found only once a loaded bank names it; the ui bank mentions just the effect
    // buses.
    EXPECT_EQ(sys.GetBus("bus:/music", bus), Result::ErrEventNotFound) << "no loaded bank names it";
    sys.LoadBankFile(dir.str() + "/package/banks/music.bank", LoadBankFlags::Normal, music);

    Bus master, effect, speech, bgm;
    ASSERT_EQ(sys.GetBus("bus:/", master), Result::Ok);
    ASSERT_EQ(sys.GetBus("bus:/effect", effect), Result::Ok);
    ASSERT_EQ(sys.GetBus("bus:/effect/speech", speech), Result::Ok);
    ASSERT_EQ(sys.GetBus("bus:/music", bgm), Result::Ok);
    ChannelGroup speechGroup, musicGroup;
    speech.GetChannelGroup(speechGroup);
    bgm.GetChannelGroup(musicGroup);

    float level = 0;
    // Audibility is the bus's own volume times those above it, and a mute anywhere on the way
    // makes it 0. Below, 0.5 on effect times 1.5 on speech gives 0.75.
    effect.SetMute(true);
    speechGroup.GetAudibility(level);
    EXPECT_EQ(level, 0) << "the effect bus's mute reaches speech";
    musicGroup.GetAudibility(level);
    EXPECT_EQ(level, 1);
    effect.SetMute(false);
    effect.SetVolume(0.5f);
    speech.SetVolume(1.5f);  // no clamping
    speechGroup.GetAudibility(level);
    EXPECT_FLOAT_EQ(level, 0.75f);

    // Stopping the effect bus stops speech, not music.
    EventInstance hello = Started("event:/voice/hello");
    // This event loops, so it cannot end by itself during the updates that follow.
    EventInstance theme = Started("event:/music/main");
    sys.Update(0.1);
    EXPECT_EQ(effect.StopAllEvents(StopMode::Immediate), Result::Ok);
    PlaybackState a{}, b{};
    hello.GetPlaybackState(a);
    theme.GetPlaybackState(b);
    EXPECT_EQ(a, PlaybackState::Stopped);
    EXPECT_EQ(b, PlaybackState::Playing);

    // A paused bus holds the timelines below it.
    bgm.SetPaused(true);
    float before = 0, after = 0;
    theme.GetTimelinePosition(before);
    Updates(5);
    theme.GetTimelinePosition(after);
    EXPECT_EQ(before, after);
    bgm.SetPaused(false);
    Updates(5);
    theme.GetTimelinePosition(after);
    // Five updates of 0.1 add 0.5 seconds once the bus runs again. The tolerance allows for
    // rounding in the repeated float sums.
    EXPECT_NEAR(after, before + 0.5f, 1e-5);
}

TEST_F(StudioTest, FftDeliversTheInjectedSpectrumOfItsGroup) {
    WriteBank("banks/ui.bank", kUiBank);
    Bank bank;
    sys.LoadBankFile(dir.str() + "/package/banks/ui.bank", LoadBankFlags::Normal, bank);
    CoreSystem core;
    ASSERT_EQ(sys.GetCoreSystem(core), Result::Ok);
    Dsp fft;
    ASSERT_EQ(core.CreateDspByType(DspType::Fft, fft), Result::Ok);
    // Parameter 1 takes the window type and parameter 0 the window size. Refused values change
    // nothing, so 4096 is still read back after the attempt with 1000.
    EXPECT_EQ(fft.SetParameterInt(1, static_cast<int>(FftWindow::Hanning)), Result::Ok);
    EXPECT_EQ(fft.SetParameterInt(0, 4096), Result::Ok);
    EXPECT_EQ(fft.SetParameterInt(0, 1000), Result::ErrInvalidParam);
    EXPECT_EQ(fft.SetParameterInt(1, 9), Result::ErrInvalidParam);
    int window = 0;
    fft.GetParameterInt(0, window);
    EXPECT_EQ(window, 4096);

    Bus speech, effect;
    sys.GetBus("bus:/effect/speech", speech);
    sys.GetBus("bus:/effect", effect);
    ChannelGroup group;
    speech.GetChannelGroup(group);
    // Adding at the head puts the effect at index 0 and moves the group's built-in fader to index
    // 1.
    ASSERT_EQ(group.AddDsp(static_cast<int>(DspIndex::Head), fft), Result::Ok);
    Dsp head;
    ASSERT_EQ(group.GetDsp(0, head), Result::Ok);
    EXPECT_EQ(head, fft);
    Dsp fader;
    group.GetDsp(1, fader);
    DspType type{};
    fader.GetType(type);
    EXPECT_EQ(type, DspType::Fader);
    // A failed lookup leaves the out-handle alone, so head still refers to the FFT effect in the
    // next call.
    EXPECT_EQ(group.GetDsp(2, head), Result::ErrInvalidParam);
    EXPECT_EQ(head.SetMeteringEnabled(true, true), Result::Ok);

    std::shared_ptr<const FftData> data;
    ASSERT_EQ(fft.GetParameterData(2, data), Result::Ok);
    EXPECT_EQ(data, nullptr) << "not mixed yet";

    // The effect has no data until the group has been mixed once. After that the data exists but
    // has no channels while nothing sounds.
    sys.Update(0.02);
    fft.GetParameterData(2, data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->numChannels, 0) << "silence";

    // Three bins are given and the rest of the 2048, half the window size, are filled with zeros,
    // so channel 0 adds up to 0.5 + 0.25 + 0.25 = 1. The second channel has other values, so a
    // mix-up of the two would show.
    SonraTestControl::InjectSpectrum("bus:/effect/speech", {{0.5f, 0.25f, 0.25f}, {9, 9}});
    fft.GetParameterData(2, data);
    ASSERT_EQ(data->numChannels, 2);
    EXPECT_EQ(data->length, 2048);
    ASSERT_EQ(data->spectrum[0].size(), 2048u);
    float sum = 0;
    for (float v : data->spectrum[0]) sum += v;
    EXPECT_FLOAT_EQ(sum, 1.0f);

    // The next read reflects the mute of the parent bus with no update between; the spectrum keeps
    // its bins, all at 0.
    effect.SetMute(true);
    fft.GetParameterData(2, data);
    sum = 0;
    for (float v : data->spectrum[0]) sum += v;
    EXPECT_EQ(sum, 0) << "muted above";

    EXPECT_EQ(fft.GetParameterData(1, data), Result::ErrInvalidParam);
    // The fader belongs to the group and cannot be released. Releasing the added effect also takes
    // it out of the group, which leaves the fader alone.
    EXPECT_EQ(fader.Release(), Result::ErrInvalidParam);
    EXPECT_EQ(fft.Release(), Result::Ok);
    int count = 0;
    group.GetNumDsps(count);
    EXPECT_EQ(count, 1);
}

TEST_F(StudioTest, SampleDataLoadsOverTicksOrAtOnceWhenFlushed) {
    WriteBank("banks/ui.bank", kUiBank);
    Bank bank;
    sys.LoadBankFile(dir.str() + "/package/banks/ui.bank", LoadBankFlags::Normal, bank);
    // Set before the load starts: the first update leaves the samples Loading and the second
    // completes them.
    SonraTestControl::SetSampleLoadTicks(2);
    LoadingState state{};
    bank.GetSampleLoadingState(state);
    EXPECT_EQ(state, LoadingState::Unloaded);
    bank.LoadSampleData();
    sys.Update(0.02);
    bank.GetSampleLoadingState(state);
    EXPECT_EQ(state, LoadingState::Loading);
    sys.Update(0.02);
    bank.GetSampleLoadingState(state);
    EXPECT_EQ(state, LoadingState::Loaded);

    // Drops the samples and asks for them again, so the flush has a pending load to finish without
    // any update.
    bank.UnloadSampleData();
    bank.LoadSampleData();
    sys.FlushSampleLoading();
    bank.GetSampleLoadingState(state);
    EXPECT_EQ(state, LoadingState::Loaded);
}

// Does without the fixture, since that already owns a system and a second Create is refused while
// one exists.
TEST(StudioLifetime, ReleasedSystemInvalidatesItsHandles) {
    System sys;
    ASSERT_EQ(System::Create(sys), Result::Ok);
    System second;
    EXPECT_EQ(System::Create(second), Result::ErrNotReady) << "one at a time";
    sys.Initialize();
    Bus master;
    ASSERT_EQ(sys.GetBus("bus:/", master), Result::Ok);
    EXPECT_NE(SonraTestControl::CallbackThreadId(), std::thread::id());
    // Release ends the callback thread before it returns, so its id reads as the empty one right
    // afterwards.
    EXPECT_EQ(sys.Release(), Result::Ok);
    EXPECT_EQ(SonraTestControl::CallbackThreadId(), std::thread::id()) << "joined";
    EXPECT_FALSE(master.IsValid());
    EXPECT_EQ(sys.Update(0.1), Result::ErrInvalidHandle);
    Bank bank;
    // The handle is checked before the path, so the missing file plays no part in the result.
    EXPECT_EQ(sys.LoadBankFile("x.bank", LoadBankFlags::Normal, bank), Result::ErrInvalidHandle);
}

}  // namespace
