// The voice-message object against the stand-in library: each completion raises its own event
// with the library's arguments (the streaming one with the id before the path), every call passes
// the one message handle, and the default recognition language.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/vmxsdk/VmxTestControl.h"
#include "support/TempDir.h"
#include "voice/VoiceTestSupport.h"
#include "voice/ZavContext.h"
#include "voice/ZavPTT.h"

namespace {

using namespace QuorrelMobileGaming;

// Fixture around the one message object. Its handlers append a line to seen, and Settle turns the
// lines collected since its last call into one string to compare.
class ZavPTTTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The context's first use starts the SDK's Java side.
        kivtest::StartVoiceStandIns();
    }
    void TearDown() override {
        // The message object outlives the fixture, while the handlers capture the fixture and
        // locals of the test body by reference. One left in place would write into destroyed
        // objects when a later test raises its event.
        ptt->OnRecordFileComplete = nullptr;
        ptt->OnUploadFileComplete = nullptr;
        ptt->OnDownloadFileComplete = nullptr;
        ptt->OnPlayFileComplete = nullptr;
        ptt->OnSpeechToTextComplete = nullptr;
        ptt->OnStreamingSpeechComplete = nullptr;
        kivtest::StopVoiceStandIns();
    }
    // Waits until the worker's transfers are finished, then polls, because completions are
    // delivered inside the poll on the calling thread. Polling first could miss a transfer still
    // under way. Clearing seen makes each result cover only what came since the previous call.
    std::string Settle() {
        EXPECT_EQ(VmxTest_WaitTransfers(10000), 1);
        ZavSDK_Poll();
        std::string out;
        for (const std::string& s : seen) out += (out.empty() ? "" : "; ") + s;
        seen.clear();
        return out;
    }

    // Initialised while the fixture is constructed, which is before SetUp runs.
    std::shared_ptr<ZavPTT> ptt = ZavPTT::GetInstance();
    kivtest::TempDir dir{"kiv-ptt"};
    std::vector<std::string> seen;
};

TEST_F(ZavPTTTest, EachCompletionRaisesItsOwnEventWithTheLibrarysArguments) {
    // Copies the view into a string, so the text can be joined with + and kept after the callback
    // returns.
    auto text = [](std::string_view s) { return std::string(s); };
    ptt->AddOnRecordFileComplete([&](int c, std::string_view p) { seen.push_back("record " + std::to_string(c) + " " + text(p)); });
    ptt->AddOnUploadFileComplete([&](int c, std::string_view p, std::string_view id) {
        seen.push_back("upload " + std::to_string(c) + " " + text(p) + " [" + text(id) + "]");
    });
    ptt->AddOnDownloadFileComplete([&](int c, std::string_view p, std::string_view id) {
        seen.push_back("download " + std::to_string(c) + " " + text(p) + " [" + text(id) + "]");
    });
    ptt->AddOnPlayFileComplete([&](int c, std::string_view p) { seen.push_back("play " + std::to_string(c) + " " + text(p)); });
    ptt->AddOnSpeechToTextComplete([&](int c, std::string_view id, std::string_view r) {
        seen.push_back("text " + std::to_string(c) + " [" + text(id) + "] [" + text(r) + "]");
    });
    // The labels id[] and path[] make swapped arguments show up, as both are plain strings.
    ptt->AddOnStreamingSpeechComplete([&](int c, std::string_view id, std::string_view p, std::string_view r) {
        seen.push_back("stream " + std::to_string(c) + " id[" + text(id) + "] path[" + text(p) + "] [" + text(r) + "]");
    });
    const std::string path = (dir / "vmxAudio.silk").string();

    ASSERT_EQ(ptt->StartRecording(path), 0);
    // Time passes only as the test advances the clock, so the recording is exactly 600 long.
    VmxTest_AdvanceClock(600);
    EXPECT_EQ(ptt->StopRecording(), 0);
    EXPECT_EQ(Settle(), "record 0 " + path);
    EXPECT_EQ(ptt->GetVoiceFileDuration(path), 600);
    // At 16 samples per millisecond, 600 ms give 9600 samples of two bytes each; with 12 bytes
    // more the file has 19212.
    EXPECT_EQ(ptt->GetFileSize(path), 12 + 2 * 9600);

    ASSERT_EQ(ptt->PlayRecordedFile(path), 0);
    VmxTest_AdvanceClock(600);
    EXPECT_EQ(Settle(), "play 0 " + path);

    // No service is set: every transfer fails as unreachable.
    EXPECT_EQ(ptt->UploadRecordedFile(path), 0);
    // The transfers return 0 because they were started; the failure comes later as the event's
    // code. Upload then has an empty id, while download and text repeat the id they were asked
    // for.
    EXPECT_EQ(ptt->DownloadRecordedFile("file-1", path + ".in"), 0);
    EXPECT_EQ(ptt->SpeechToText("file-1"), 0);
    EXPECT_EQ(Settle(), "upload 8195 " + path + " []; download 12291 " + path + ".in [file-1]; text 32770 [file-1] []");

    ASSERT_EQ(ptt->StartRecordingWithStreamingRecognition(path, "en-GB"), 0);
    // 100 is too short for a message, so the event carries 4103 and no file id, with the path
    // still filled in.
    VmxTest_AdvanceClock(100);
    EXPECT_EQ(ptt->StopRecording(), 0);
    EXPECT_EQ(Settle(), "stream 4103 id[] path[" + path + "] []");

    // Every call went to the one message object; SpeechToText(id) asks in the default language.
    std::vector<std::string> calls;
    // The log is copied into strings first, so it can be both checked entry by entry and searched.
    for (int32_t i = 0; i < VmxTest_CallCount(); ++i) calls.emplace_back(VmxTest_Call(i));
    for (const std::string& c : calls) EXPECT_NE(c.find("(ptt"), std::string::npos) << c;
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "ZavSDK_PTT_SpeechToText(ptt, \"file-1\", \"cmn-Hans-CN\", \"cmn-Hans-CN\", fn)"),
              calls.end());
}

TEST_F(ZavPTTTest, TheContextHandsOutTheOneInstanceAndAuthAndLimitsReachTheLibrary) {
    EXPECT_EQ(IQMGPTT::GetInstance(), ptt);
    // The length of 3 is taken from the buffer itself; the caller does not pass it.
    EXPECT_EQ(ptt->ApplyPTTAuthbuffer({1, 2, 3}), 0);
    EXPECT_EQ(std::string(VmxTest_State("pttAuthLength")), "3");
    EXPECT_EQ(ptt->SetMaxMessageLength(1000), 0);
    EXPECT_EQ(std::string(VmxTest_State("maxMessageLength")), "1000");
    EXPECT_EQ(ptt->SetAppInfo("1400", "user-1"), 0);
    EXPECT_EQ(std::string(VmxTest_State("pttOpenId")), "user-1");
    // With nothing playing or recording, stopping and cancelling still return 0, and both levels
    // read 0.
    EXPECT_EQ(ptt->StopPlayFile(), 0);
    EXPECT_EQ(ptt->CancelRecording(), 0);
    EXPECT_EQ(ptt->GetRecordingLevel(), 0);
    EXPECT_EQ(ptt->GetPlayingLevel(), 0);
}

}  // namespace
