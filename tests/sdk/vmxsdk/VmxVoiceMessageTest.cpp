// The stand-in voice library's recording and playback on a manual clock: what is captured, when a
// recording ends and with which code, the file it writes, and playback fed at the clock's pace.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sdk/vmxsdk/VmxTestControl.h"
#include "support/TempDir.h"
#include "support/VoiceService.h"
#include "voice/VmxSdk.h"

namespace {

// The library reports through plain function pointers that carry no user data, so the callbacks
// have to leave their results in this shared list. The tests empty it wherever old entries would
// spoil a comparison.
std::vector<std::string> events;

void OnRecord(int32_t code, const char* path) { events.push_back("record " + std::to_string(code) + " " + path); }
void OnPlay(int32_t code, const char* path) { events.push_back("play " + std::to_string(code) + " " + path); }

std::vector<int16_t> Decode(const std::filesystem::path& path) { return kivtest::DecodeVoiceFile(path); }

// The values climb by one from `from` and start over after 1000 samples, so a full run peaks at
// `from` + 999: Ramp(4000, 16000) peaks at 16999. The level checks rely on that peak, and `from` +
// 999 has to stay within int16_t.
std::vector<int16_t> Ramp(std::size_t n, int16_t from) {
    std::vector<int16_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(from + static_cast<int16_t>(i % 1000));
    return v;
}

class VmxVoiceMessageTest : public ::testing::Test {
protected:
    // The reset comes before the manual clock is switched on, the same order the table test
    // repeats for each of its cases. From then on time moves just when a test advances it.
    void SetUp() override {
        ptt = ZavSDK_PTT_GetInstance();
        VmxTest_Reset();
        VmxTest_SetManualClock(1);
        events.clear();
    }
    void TearDown() override { VmxTest_Reset(); }

    void Inject(const std::vector<int16_t>& pcm) { VmxTest_InjectMicPcm(pcm.data(), static_cast<int32_t>(pcm.size())); }
    // Asks for the count with a null buffer first, then fetches that many samples. The samples add
    // up over several playbacks, so a second playback in one test is appended to the first.
    std::vector<int16_t> Played() {
        std::vector<int16_t> out(static_cast<std::size_t>(VmxTest_PlayedPcm(nullptr, 0)));
        VmxTest_PlayedPcm(out.data(), static_cast<int32_t>(out.size()));
        return out;
    }

    // Must stay above `path`: members are initialised in declaration order, and the path is built
    // from the folder.
    kivtest::TempDir dir{"kiv-vmx"};
    std::string path = (dir / "vmxAudio.silk").string();
    void* ptt = nullptr;
};

TEST_F(VmxVoiceMessageTest, ARecordingCapturesTheInjectedBlocksThenTheToneAtTheClocksPace) {
    const std::vector<int16_t> quiet = Ramp(4000, 0), loud = Ramp(4000, 16000);  // 250 ms each
    Inject(quiet);
    Inject(loud);
    ASSERT_EQ(ZavSDK_PTT_StartRecording(ptt, path.c_str(), &OnRecord), 0);
    VmxTest_AdvanceClock(200);
    // The level is the peak as a whole percentage of 32767. At 200 ms the clock is still inside
    // the first 250 ms block, so 999 * 100 / 32767 gives 3.
    EXPECT_EQ(ZavSDK_PTT_GetRecordingLevel(ptt), 999 * 100 / 32767);  // the quiet block's peak
    VmxTest_AdvanceClock(100);
    // At 300 ms just 50 ms of the loud block, 800 samples, has been captured, so its peak so far
    // is 16799. Integer division gives 51 for that as well as for 16999.
    EXPECT_EQ(ZavSDK_PTT_GetRecordingLevel(ptt), 16999 * 100 / 32767);
    VmxTest_AdvanceClock(400);  // 700 ms in all: 200 ms of tone after the blocks
    EXPECT_EQ(ZavSDK_PTT_GetRecordingLevel(ptt), 8000 * 100 / 32767);
    EXPECT_EQ(ZavSDK_Poll(), 0);  // still recording
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_EQ(ZavSDK_PTT_StopRecording(ptt), 0);
    // Stopping does not call back by itself. The result waits for the next poll, which returns how
    // many callbacks it delivered.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(ZavSDK_Poll(), 1);
    EXPECT_EQ(events, std::vector<std::string>{"record 0 " + path});
    const std::vector<int16_t> pcm = Decode(path);
    // 16 samples make a millisecond, so 700 ms are 11200 samples: 4000 quiet, 4000 loud and 3200
    // of tone.
    ASSERT_EQ(pcm.size(), 11200u);
    EXPECT_EQ(std::vector<int16_t>(pcm.begin(), pcm.begin() + 4000), quiet);
    EXPECT_EQ(std::vector<int16_t>(pcm.begin() + 4000, pcm.begin() + 8000), loud);
    // The file holds 12 bytes besides two bytes for each sample, 22412 in all.
    EXPECT_EQ(ZavSDK_PTT_GetFileSize(ptt, path.c_str()), 12 + 2 * 11200);
    EXPECT_EQ(ZavSDK_PTT_GetVoiceFileDuration(ptt, path.c_str()), 700);
    EXPECT_EQ(ZavSDK_PTT_GetRecordingLevel(ptt), 0);
    EXPECT_EQ(ZavSDK_PTT_GetFileSize(ptt, (dir / "none.silk").string().c_str()), 0);
    EXPECT_EQ(ZavSDK_PTT_GetVoiceFileDuration(ptt, (dir / "none.silk").string().c_str()), 0);
}

TEST_F(VmxVoiceMessageTest, HowARecordingEnds) {
    struct Case {
        const char* name;
        int32_t maxMs;       // 0: leave the default
        int32_t recordMs;    // clock moved after the start
        bool stop, cancel;
        std::vector<std::string> delivered;  // with "@" for the path
        std::size_t samples;                 // in the file; 0: no file
    };
    // A recording of 499 ms is refused as too short while 600 ms is enough. The third case has its
    // clock moved to 1500 ms but ends at its maximum of 1000 ms, hence 16000 samples and not
    // 24000.
    const std::vector<Case> cases = {
        {"stopped", 0, 600, true, false, {"record 0 @"}, 9600},
        {"too short", 0, 499, true, false, {"record 4103 @"}, 0},
        {"at the maximum by itself", 1000, 1500, false, false, {"record 0 @"}, 16000},
        {"cancelled", 0, 600, false, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh start the maximum length set by one case could still hold in the next,
        // where 0 is meant to leave the default.
        VmxTest_Reset();
        VmxTest_SetManualClock(1);
        events.clear();
        // The cases share one path. A file left by "stopped" would give "too short" 9600 samples
        // where none are expected.
        std::filesystem::remove(path);
        if (c.maxMs) ZavSDK_PTT_SetMaxMessageLength(ptt, c.maxMs);
        ASSERT_EQ(ZavSDK_PTT_StartRecording(ptt, path.c_str(), &OnRecord), 0);
        VmxTest_AdvanceClock(c.recordMs);
        if (c.stop) {
            EXPECT_EQ(ZavSDK_PTT_StopRecording(ptt), 0);
        }
        if (c.cancel) {
            EXPECT_EQ(ZavSDK_PTT_CancelRecording(ptt), 0);
        }
        ZavSDK_Poll();
        std::vector<std::string> want;
        // Each expected text needs an "@": without one, find returns npos and replace throws
        // std::out_of_range.
        for (std::string w : c.delivered) want.push_back(w.replace(w.find('@'), 1, path));
        EXPECT_EQ(events, want);
        EXPECT_EQ(Decode(path).size(), c.samples);
        EXPECT_EQ(std::string(VmxTest_State("recording")), "0");
        // Holds for all four endings, including the recording that ended by itself at its maximum.
        EXPECT_EQ(ZavSDK_PTT_StopRecording(ptt), 4099);  // nothing left to stop
    }
}

TEST_F(VmxVoiceMessageTest, ARecordingThatCannotStartOrCannotBeWrittenSaysWhy) {
    // A null path or a null callback is refused by the start call itself, so no callback follows.
    EXPECT_EQ(ZavSDK_PTT_StartRecording(ptt, nullptr, &OnRecord), 4097);
    EXPECT_EQ(ZavSDK_PTT_StartRecording(ptt, path.c_str(), nullptr), 4097);
    VmxTest_SetMicPermission(0);
    EXPECT_EQ(ZavSDK_PTT_StartRecording(ptt, path.c_str(), &OnRecord), 4102);
    VmxTest_SetMicPermission(1);
    ASSERT_EQ(ZavSDK_PTT_StartRecording(ptt, path.c_str(), &OnRecord), 0);
    EXPECT_EQ(ZavSDK_PTT_StartRecording(ptt, path.c_str(), &OnRecord), 1003);  // one at a time
    // The cancelled recording reports nothing, which the single event expected at the end of the
    // test confirms.
    ZavSDK_PTT_CancelRecording(ptt);

    const std::string missing = (dir / "no-folder" / "vmxAudio.silk").string();
    // Starting succeeds although the folder does not exist. The path matters first when the file
    // is written, so the failure arrives as code 4101 through the callback and not as the return
    // value.
    ASSERT_EQ(ZavSDK_PTT_StartRecording(ptt, missing.c_str(), &OnRecord), 0);
    VmxTest_AdvanceClock(600);
    ZavSDK_PTT_StopRecording(ptt);
    ZavSDK_Poll();
    EXPECT_EQ(events, std::vector<std::string>{"record 4101 " + missing});
}

TEST_F(VmxVoiceMessageTest, PlaybackFeedsTheFileAtTheClocksPaceAndCompletesAfterItsDuration) {
    const std::vector<int16_t> voice = Ramp(9600, 100);  // 600 ms
    Inject(voice);
    ASSERT_EQ(ZavSDK_PTT_StartRecording(ptt, path.c_str(), &OnRecord), 0);
    VmxTest_AdvanceClock(600);
    ZavSDK_PTT_StopRecording(ptt);
    ZavSDK_Poll();
    // Drops the record event, so that the later comparison sees the playback's event alone.
    events.clear();

    ASSERT_EQ(ZavSDK_PTT_StartPlayFile(ptt, path.c_str(), &OnPlay), 0);
    VmxTest_AdvanceClock(300);
    EXPECT_EQ(ZavSDK_Poll(), 0);
    // 300 ms at 16 samples a millisecond are 4800 samples, the first half of the file.
    EXPECT_EQ(Played(), std::vector<int16_t>(voice.begin(), voice.begin() + 4800));
    EXPECT_EQ(ZavSDK_PTT_GetPlayingLevel(ptt), 1099 * 100 / 32767);
    VmxTest_AdvanceClock(300);
    // Completion is due exactly at 600 ms, with no extra tick of the clock needed.
    EXPECT_EQ(ZavSDK_Poll(), 1);
    EXPECT_EQ(events, std::vector<std::string>{"play 0 " + path});
    EXPECT_EQ(Played(), voice);
    EXPECT_EQ(std::string(VmxTest_State("playing")), "0");

    // Stopped halfway: the rest is never fed and nothing reports.
    ASSERT_EQ(ZavSDK_PTT_StartPlayFile(ptt, path.c_str(), &OnPlay), 0);
    VmxTest_AdvanceClock(100);
    EXPECT_EQ(ZavSDK_PTT_StopPlayFile(ptt), 0);
    // Far longer than the 500 ms that were left, so a playback that had not really stopped would
    // have fed its rest and reported by now.
    VmxTest_AdvanceClock(1000);
    EXPECT_EQ(ZavSDK_Poll(), 0);
    // The 9600 samples of the first playback plus 100 ms, 1600 samples, of the second.
    EXPECT_EQ(Played().size(), voice.size() + 1600);

    // A missing file, or one that is not a voice file, does not play.
    EXPECT_EQ(ZavSDK_PTT_StartPlayFile(ptt, (dir / "none.silk").string().c_str(), &OnPlay), 20484);
    // Six bytes in all, fewer than the 12 a voice file has besides its samples.
    kivtest::WriteBinaryFile(dir / "bad.silk", {'V', 'M', 'X', 'A', 1, 2});
    EXPECT_EQ(ZavSDK_PTT_StartPlayFile(ptt, (dir / "bad.silk").string().c_str(), &OnPlay), 20484);
    EXPECT_EQ(ZavSDK_Poll(), 0);
}

}  // namespace
