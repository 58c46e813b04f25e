// The stand-in voice library's upload, download, speech-to-text and streaming recognition against
// a real voice service on 127.0.0.1: completions only from the poll after the transfer ended, the
// stored file, and the codes for a refused buffer, a service that is down or too slow, and failed
// steps of a streaming recognition.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/vmxsdk/VmxTestControl.h"
#include "support/TempDir.h"
#include "support/VoiceService.h"
#include "voice/VmxSdk.h"

namespace {

std::vector<std::string> events;

// Keeps a null apart from an empty text in the event lines. The failure cases expect an empty id
// or text, so a library that passed null there would fail them.
std::string S(const char* s) { return s ? s : "null"; }
void OnRecord(int32_t code, const char* path) { events.push_back("record " + std::to_string(code) + " " + S(path)); }
void OnUpload(int32_t code, const char* path, const char* id) {
    events.push_back("upload " + std::to_string(code) + " " + S(path) + " " + S(id));
}
void OnDownload(int32_t code, const char* path, const char* id) {
    events.push_back("download " + std::to_string(code) + " " + S(path) + " " + S(id));
}
void OnText(int32_t code, const char* id, const char* text) {
    events.push_back("text " + std::to_string(code) + " " + S(id) + " " + S(text));
}
void OnStream(int32_t code, const char* path, const char* id, const char* text) {
    events.push_back("stream " + std::to_string(code) + " " + S(path) + " [" + S(id) + "] [" + S(text) + "]");
}

// The call returns the length it used, and the vector is cut to that, so no unused bytes of the 64
// are handed on. Another key gives a buffer the service refuses, which the failure test depends
// on.
std::vector<uint8_t> AuthFor(const char* key) {
    std::vector<uint8_t> auth(64);
    auth.resize(static_cast<std::size_t>(
        ZavSDK_AuthBuffer_GenAuthBuffer(1400, "", "user-1", key, auth.data(), static_cast<int32_t>(auth.size()))));
    return auth;
}

class VmxVoiceTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ptt = ZavSDK_PTT_GetInstance();
        VmxTest_Reset();
        VmxTest_SetManualClock(1);
        auth = AuthFor("test-key");
        // The service is built with the same buffer the library is given below, so transfers are
        // accepted until a test applies another one. The address is known once the service exists,
        // which is why it is passed on afterwards.
        service = std::make_unique<kivtest::VoiceService>(auth);
        VmxTest_SetServiceUrl(service->Url().c_str());
        ASSERT_EQ(ZavSDK_PTT_ApplyPTTAuthbuffer(ptt, auth.data(), static_cast<int32_t>(auth.size())), 0);
        events.clear();
    }
    void TearDown() override {
        // Transfers still running are waited for before the reset and before the members go, since
        // the service they talk to is destroyed with the fixture.
        VmxTest_WaitTransfers(10000);
        VmxTest_Reset();
    }

    // Records `pcm` (a whole number of milliseconds) into `path`.
    void Record(const std::vector<int16_t>& pcm) {
        // Needs an empty event list on entry, because the exact list is compared below. The
        // recording must also be long enough not to end as too short. A failed ASSERT here leaves
        // just this helper, not the calling test.
        VmxTest_InjectMicPcm(pcm.data(), static_cast<int32_t>(pcm.size()));
        ASSERT_EQ(ZavSDK_PTT_StartRecording(ptt, path.c_str(), &OnRecord), 0);
        // 16 samples make a millisecond: 9600 samples move the clock by 600. A remainder of the
        // division would be cut off the recording.
        VmxTest_AdvanceClock(static_cast<int32_t>(pcm.size() / 16));
        ASSERT_EQ(ZavSDK_PTT_StopRecording(ptt), 0);
        ZavSDK_Poll();
        ASSERT_EQ(events, std::vector<std::string>{"record 0 " + path});
        events.clear();
    }
    // What the transfers handed over so far report.
    std::vector<std::string> Settle() {
        // Waits first and polls afterwards, as a poll hands over only what has already finished.
        // EXPECT is used because ASSERT does not compile in a function that returns a value.
        EXPECT_EQ(VmxTest_WaitTransfers(10000), 1);
        ZavSDK_Poll();
        std::vector<std::string> out;
        // The swap also empties the shared list, so the next call returns new events alone.
        out.swap(events);
        return out;
    }

    kivtest::TempDir dir{"kiv-vmx"};
    std::string path = (dir / "vmxAudio.silk").string();
    std::vector<uint8_t> auth;
    // Held by pointer so that a test can put a fresh service in its place.
    std::unique_ptr<kivtest::VoiceService> service;
    void* ptt = nullptr;
};

TEST_F(VmxVoiceTransferTest, UploadRecogniseAndDownloadAMessage) {
    std::vector<int16_t> voice(9600);
    // The product passes the int16_t range on purpose of coverage: index 4681 gives 32767 and
    // index 4682 wraps to -32762, so negative samples travel through the upload and download too.
    for (std::size_t i = 0; i < voice.size(); ++i) voice[i] = static_cast<int16_t>(i * 7);
    Record(voice);

    ASSERT_EQ(ZavSDK_PTT_UploadRecordedFile(ptt, path.c_str(), &OnUpload), 0);
    ASSERT_EQ(VmxTest_WaitTransfers(10000), 1);
    EXPECT_TRUE(events.empty());  // finished, but only a poll delivers
    EXPECT_EQ(Settle(), std::vector<std::string>{"upload 0 " + path + " file-1"});
    // Compares what the service holds with the samples injected at the start, so recording, file
    // format and upload are checked together.
    EXPECT_EQ(kivtest::DecodeVoiceBytes(service->Stored("file-1")), voice);

    service->SetText("file-1", "hello there");
    ASSERT_EQ(ZavSDK_PTT_SpeechToText(ptt, "file-1", "en-GB", "en-GB", &OnText), 0);
    EXPECT_EQ(Settle(), std::vector<std::string>{"text 0 file-1 hello there"});
    // Two language arguments were passed, but the service sees one language for the request.
    EXPECT_EQ(service->Languages(), std::vector<std::string>{"en-GB"});

    const std::string in = (dir / "in.silk").string();
    ASSERT_EQ(ZavSDK_PTT_DownloadRecordedFile(ptt, "file-1", in.c_str(), &OnDownload), 0);
    EXPECT_EQ(Settle(), std::vector<std::string>{"download 0 " + in + " file-1"});
    EXPECT_EQ(kivtest::DecodeVoiceFile(in), voice);
    EXPECT_EQ(ZavSDK_PTT_GetVoiceFileDuration(ptt, in.c_str()), 600);
}

TEST_F(VmxVoiceTransferTest, FailedTransfersReportTheStepsCode) {
    Record(std::vector<int16_t>(9600, 5));
    const std::string in = (dir / "in.silk").string();
    // Starts the three transfers together and ignores what the calls return, since the codes of
    // interest come through the callbacks. The expected lists follow the order of the starts.
    auto all = [&] {
        ZavSDK_PTT_UploadRecordedFile(ptt, path.c_str(), &OnUpload);
        ZavSDK_PTT_DownloadRecordedFile(ptt, "file-1", in.c_str(), &OnDownload);
        ZavSDK_PTT_SpeechToText(ptt, "file-1", "cmn-Hans-CN", "cmn-Hans-CN", &OnText);
        return Settle();
    };
    // Before any upload: the id is unknown to the service.
    ZavSDK_PTT_DownloadRecordedFile(ptt, "file-9", in.c_str(), &OnDownload);
    ZavSDK_PTT_SpeechToText(ptt, "file-9", "cmn-Hans-CN", "cmn-Hans-CN", &OnText);
    // Download has a code of its own for an unknown id. Speech-to-text does not: 32771 appears
    // here and again for the refused buffer below.
    EXPECT_EQ(Settle(), (std::vector<std::string>{"download 12292 " + in + " file-9", "text 32771 file-9 "}));

    const std::vector<uint8_t> wrong = AuthFor("other-key");
    ZavSDK_PTT_ApplyPTTAuthbuffer(ptt, wrong.data(), static_cast<int32_t>(wrong.size()));
    EXPECT_EQ(all(), (std::vector<std::string>{"upload 8194 " + path + " ", "download 12290 " + in + " file-1",
                                               "text 32771 file-1 "}));

    // The accepted buffer goes back in first, so that the next failures come from the timing and
    // not from a refusal.
    ZavSDK_PTT_ApplyPTTAuthbuffer(ptt, auth.data(), static_cast<int32_t>(auth.size()));
    // The service answers after 400 ms but the library gives up after 100 ms.
    VmxTest_SetTransferTimeout(100);
    service->SetDelay(std::chrono::milliseconds(400));
    // One list serves two situations, because a service that answers too late and one that cannot
    // be reached give the same codes.
    const std::vector<std::string> late = {"upload 8195 " + path + " ", "download 12291 " + in + " file-1",
                                           "text 32770 file-1 "};
    EXPECT_EQ(all(), late);
    service->SetDelay(std::chrono::milliseconds(0));
    VmxTest_SetServiceUrl("http://127.0.0.1:1");  // nothing listens there
    EXPECT_EQ(all(), late);

    // A file that is not there never leaves the library.
    VmxTest_SetServiceUrl(service->Url().c_str());
    const std::string none = (dir / "none.silk").string();
    // The service is reachable again and the buffer is the accepted one, so the absent file is the
    // one cause left for 8193.
    ZavSDK_PTT_UploadRecordedFile(ptt, none.c_str(), &OnUpload);
    EXPECT_EQ(Settle(), std::vector<std::string>{"upload 8193 " + none + " "});
}

TEST_F(VmxVoiceTransferTest, StreamingRecognitionReportsHowFarItGot) {
    struct Case {
        const char* name;
        const char* failRoute;  // nullptr: none
        int32_t recordMs;
        std::string want;  // "@" stands for the path
    };
    // The id and text show how far the chain got. A failed upload leaves both empty, a failed
    // recognition keeps the id the upload received, and a recording that is too short ends with
    // 4103 before there is anything to upload.
    const std::vector<Case> cases = {
        {"recognised", nullptr, 600, "stream 0 @ [file-1] [text of file-1]"},
        {"upload failed", "upload", 600, "stream 32775 @ [] []"},
        {"recognition failed", "text", 600, "stream 32777 @ [file-1] []"},
        {"too short", nullptr, 100, "stream 4103 @ [] []"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service numbers its uploads from file-1 again and has forgotten the route that was
        // made to fail. It also has its own address, so the library must be told the new one.
        service = std::make_unique<kivtest::VoiceService>(auth);
        VmxTest_SetServiceUrl(service->Url().c_str());
        if (c.failRoute) service->Fail(c.failRoute, 500);
        ASSERT_EQ(ZavSDK_PTT_StartRecordingWithStreamingRecognition(ptt, path.c_str(), "cmn-Hans-CN", &OnStream), 0);
        VmxTest_AdvanceClock(c.recordMs);
        // Stopping is all the test does: the upload and the recognition follow by themselves and
        // end in one callback.
        ASSERT_EQ(ZavSDK_PTT_StopRecording(ptt), 0);
        // The case is const, so the "@" is replaced in a copy.
        std::string want = c.want;
        EXPECT_EQ(Settle(), std::vector<std::string>{want.replace(want.find('@'), 1, path)});
    }
}

}  // namespace
