// The manager's voice messages against a voice service in the test: the record, upload and
// speech-to-text chain with one report per message, its failures at each step, streaming
// recognition, download and playback. The library's transfers run on its worker thread, so these
// also run under ThreadSanitizer.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/VoiceService.h"
#include "voice/ZavPTT.h"
#include "voice/manager/VmxManagerSupport.h"

namespace {

using QuorrelMobileGaming::ZavPTT;

// Fixture that adds a voice service to the manager's own. The manager's four callbacks write
// comma-separated lines to one log, each led by the name given to Noting, so a test can compare
// whole reports, including their number and order.
class VmxManagerMessageTest : public kivtest::VmxManagerTest {
protected:
    void SetUp() override {
        // The base comes first, because it provides the manager used on the next line.
        VmxManagerTest::SetUp();
        auth = manager->GenAuthBuffer("1400", "room-1", "alice", "test-key");
        // A failure here skips the test body, but TearDown still runs; service is then null, which
        // reset accepts.
        ASSERT_FALSE(auth.empty());
        // The service and the library get the same buffer, so the requests carry what the service
        // was built with.
        service = std::make_unique<kivtest::VoiceService>(auth);
        VmxTest_SetServiceUrl(service->Url().c_str());
        manager->ApplyPTTAuthbuffer(auth);
        manager->onRecordSpeechToTextCall = Noting("message");
        manager->onStreamingRecognitionCall = Noting("stream");
        manager->onDownloadFileCompleteCall = Noting("download");
        manager->onPlayFileCompleteCall = Noting("play");
    }
    void TearDown() override {
        // The worker may still be talking to the service, so the transfers must end before it is
        // destroyed.
        VmxTest_WaitTransfers(10000);
        service.reset();
        VmxManagerTest::TearDown();
    }

    // A ramp of `ms` milliseconds, different for each seed.
    static std::vector<int16_t> Pcm(int ms, int seed) {
        // 16 samples make one millisecond, so 800 ms are 12800 samples.
        std::vector<int16_t> pcm(static_cast<std::size_t>(ms) * 16);
        // Values run from -10000 to 9999: with seed 1 the first is 1000 - 10000 = -9000 and the
        // next -8993. The subtraction is unsigned and wraps below zero; the cast to 16 bits brings
        // back the negative number. The seed must not be negative.
        for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 7 + seed * 1000) % 20000 - 10000);
        return pcm;
    }
    // Records the samples as one message and ends it.
    void Record(const std::vector<int16_t>& pcm) {
        // The samples must be waiting before the recording starts. The clock then moves by their
        // exact length, 12800 / 16 = 800, so the recording takes in all of them and nothing else.
        VmxTest_InjectMicPcm(pcm.data(), static_cast<int32_t>(pcm.size()));
        manager->StartRecord();
        VmxTest_AdvanceClock(static_cast<int32_t>(pcm.size() / 16));
        manager->StopRecord();
    }

    std::vector<uint8_t> auth;
    std::unique_ptr<kivtest::VoiceService> service;
};

TEST_F(VmxManagerMessageTest, AMessageIsRecordedUploadedAndTurnedIntoTextWithOneReport) {
    const std::vector<int16_t> pcm = Pcm(800, 1);
    service->SetText("file-1", "ni hao");
    manager->language = "en-GB";
    Record(pcm);
    Settle();
    // The fields are success, stage, code and text. The stage is 1 for recording, 2 for upload and
    // 3 for speech to text, as the failures in the next test show.
    EXPECT_EQ(Log(), "message,true,3,0,ni hao");
    EXPECT_EQ(kivtest::DecodeVoiceBytes(service->Stored("file-1")), pcm);
    EXPECT_EQ(service->Languages(), std::vector<std::string>{"en-GB"});
    const std::string path = VmxManager::RecordPath();
    EXPECT_EQ(path, engine::Application::persistentDataPath() + "/vmxAudio.silk");
    EXPECT_EQ(Lines(engine::LogType::Log, "VmxManager StartRecord recordPath:" + path), 1);
    EXPECT_EQ(Lines(engine::LogType::Log, "VmxManager OnRecordFileComplete code:0  recordPath:" + path), 1);
    EXPECT_EQ(Lines(engine::LogType::Log, "VmxManager OnUploadFileComplete code:0  recordPath:" + path + "  fileUrl:file-1"), 1);
    EXPECT_EQ(Lines(engine::LogType::Log, "VmxManager OnSpeechToTextComplete code:0  fileUrl:file-1  result:ni hao"), 1);
    // Reading the log empties it, so three more frames with nothing logged prove that the message
    // is not reported twice.
    Frames(3);
    EXPECT_EQ(Log(), "");

    // A second message writes the same file, which then holds the second recording.
    const std::vector<int16_t> second = Pcm(600, 2);
    // The second message is shorter than the first, 600 against 800, so samples left over from the
    // first would show when the file is decoded. No text was set for file-2, so the service
    // answers with its default.
    Record(second);
    Settle();
    EXPECT_EQ(Log(), "message,true,3,0,text of file-2");
    EXPECT_EQ(kivtest::DecodeVoiceFile(path), second);
    EXPECT_EQ(kivtest::DecodeVoiceBytes(service->Stored("file-2")), second);
}

TEST_F(VmxManagerMessageTest, EachFailingStepEndsTheMessageWithOneReport) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; they get the
        // service as an argument and reach the library through its global test controls.
        void (*arrange)(kivtest::VoiceService&);
        const char* report;
    };
    const Case cases[] = {
        {"no microphone", [](kivtest::VoiceService&) { VmxTest_SetMicPermission(0); }, "message,false,1,-1,"},
        {"upload refused", [](kivtest::VoiceService&) { VmxTest_SetResult("ZavSDK_PTT_UploadRecordedFile", 8193); },
         "message,false,2,8193,"},
        {"text refused", [](kivtest::VoiceService&) { VmxTest_SetResult("ZavSDK_PTT_SpeechToText", 32769); },
         "message,false,3,32769,"},
        {"service down", [](kivtest::VoiceService&) { VmxTest_SetServiceUrl("http://127.0.0.1:1"); }, "message,false,2,8195,"},
        {"no text", [](kivtest::VoiceService& s) { s.Fail("text", 503); }, "message,false,3,32771,"},
    };
    // Each report names the step that failed and its code. A refused call and a failed transfer
    // look alike: stage 2 comes with 8193 when the upload call itself is turned down and with 8195
    // when the service cannot be reached.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*service);
        Record(Pcm(700, 3));
        Settle();
        EXPECT_EQ(Log(), c.report);
        // Everything a case may have changed is put back, whichever case ran, so one failure
        // cannot leak into the next or into the checks after the loop.
        VmxTest_SetMicPermission(1);
        VmxTest_ClearResult("ZavSDK_PTT_UploadRecordedFile");
        VmxTest_ClearResult("ZavSDK_PTT_SpeechToText");
        VmxTest_SetServiceUrl(service->Url().c_str());
        service->Fail("text", 0);
    }

    // Too short: the recording's own code, and nothing is uploaded.
    const int uploads = VmxTest_CallsOf("ZavSDK_PTT_UploadRecordedFile");
    Record(Pcm(100, 4));
    Settle(1);
    EXPECT_EQ(Log(), "message,false,1,4103,");
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_PTT_UploadRecordedFile"), uploads);

    // A cancelled recording reports nothing.
    manager->StartRecord();
    // 700 is long enough for a valid message, as in the cases above, so the silence comes from the
    // cancel and not from the length.
    VmxTest_AdvanceClock(700);
    manager->CancelRecord();
    Settle(1);
    EXPECT_EQ(Log(), "");
}

TEST_F(VmxManagerMessageTest, StreamingRecognitionReportsItsStageWithThePathBeforeTheId) {
    const std::string path = VmxManager::StreamingRecordPath();
    EXPECT_EQ(path, dir.str() + "/local/Temp/vmxAudio.silk");
    // The folder must be absent at first, or the later check would not show that starting the
    // recording creates it.
    ASSERT_FALSE(std::filesystem::exists(dir.path() / "local"));
    const std::vector<int16_t> pcm = Pcm(900, 5);
    service->SetText("file-1", "streamed");
    // Record cannot be used here because it calls StartRecord. StopRecord ends both kinds of
    // recording.
    VmxTest_InjectMicPcm(pcm.data(), static_cast<int32_t>(pcm.size()));
    manager->StartRecordingWithStreamingRecognition();
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "local" / "Temp"));
    VmxTest_AdvanceClock(900);
    manager->StopRecord();
    Settle();
    // Stage 4 is a complete success. The manager puts the path before the file id, the reverse of
    // the order in the library's event.
    EXPECT_EQ(Log(), "stream,true,4,0," + path + ",file-1,streamed");
    EXPECT_EQ(kivtest::DecodeVoiceBytes(service->Stored("file-1")), pcm);
    EXPECT_EQ(Lines(engine::LogType::Log, "VmxManager StartRecordingWithStreamingRecognition recordPath:" + path), 1);
    EXPECT_EQ(Lines(engine::LogType::Log,
                    "VmxManager OnStreamingSpeechComplete code:0  fileid:file-1  filepath:" + path + "  result:streamed"),
              1);

    // Each code's stage, as the library reports them; ok only for 0.
    struct Case {
        int code;
        const char* report;
    };
    // Two codes have a stage of their own, 32775 giving 2 and 32777 giving 3, while 0 gives 4.
    // Another code, such as 4097, falls to stage 1.
    for (const Case& c : {Case{32775, "stream,false,2,32775,p,id,"}, Case{32777, "stream,false,3,32777,p,id,"},
                          Case{0, "stream,true,4,0,p,id,"}, Case{4097, "stream,false,1,4097,p,id,"}}) {
        // Raising the event by hand reaches the manager's handler at once, so no frame is needed
        // before reading the log.
        ZavPTT::GetInstance()->OnStreamingSpeechComplete(c.code, "id", "p", "");
        EXPECT_EQ(Log(), c.report);
    }

    // A start the library refuses reports its code.
    VmxTest_SetResult("ZavSDK_PTT_StartRecordingWithStreamingRecognition", 4098);
    manager->StartRecordingWithStreamingRecognition();
    EXPECT_EQ(Log(), "stream,false,1,4098,,,");
}

TEST_F(VmxManagerMessageTest, AMessageIsDownloadedIntoANewFolderAndPlayed) {
    const std::vector<int16_t> pcm = Pcm(500, 6);
    // This message puts file-1 on the service for the download below.
    Record(pcm);
    Settle();
    ASSERT_EQ(Log(), "message,true,3,0,text of file-1");

    // The test creates neither inbox nor the folder below it, so the download must make both.
    const std::string target = dir.str() + "/inbox/alice/msg.silk";
    manager->DownloadRecordedFile("file-1", target);
    Settle(1);
    EXPECT_EQ(Log(), "download,0," + target + ",file-1");
    EXPECT_EQ(kivtest::DecodeVoiceFile(target), pcm);

    manager->PlayRecordedFile(target);
    // Playback follows the clock and not the worker thread: moving it by the full 500 ends the
    // sound, and one frame delivers the event.
    VmxTest_AdvanceClock(500);
    Frame();
    EXPECT_EQ(Log(), "play,0," + target);
    std::vector<int16_t> played(pcm.size());
    EXPECT_EQ(VmxTest_PlayedPcm(played.data(), static_cast<int32_t>(played.size())), static_cast<int32_t>(pcm.size()));
    EXPECT_EQ(played, pcm);

    // Nothing was uploaded as file-9, so the download fails with 12292 and repeats the target and
    // id it was given. Playing a missing file adds no line to the log.
    manager->DownloadRecordedFile("file-9", target);
    manager->PlayRecordedFile(dir.str() + "/missing.silk");
    Settle(1);
    EXPECT_EQ(Log(), "download,12292," + target + ",file-9");
}

TEST_F(VmxManagerMessageTest, MessageLengthsBelowOneBecomeAMinuteAndAreLogged) {
    struct Case {
        int given;
        const char* set;
        int errors;
    };
    // 1 is the smallest length taken as given; 0 and -5 are replaced by 60000, each with one error
    // that quotes the rejected value.
    for (const Case& c : {Case{0, "60000", 1}, Case{-5, "60000", 1}, Case{1, "1", 0}}) {
        SCOPED_TRACE(c.given);
        // Cleared on each pass, so the error count belongs to this value alone.
        log->Clear();
        manager->SetMaxMessageLength(c.given);
        EXPECT_STREQ(VmxTest_State("maxMessageLength"), c.set);
        EXPECT_EQ(Lines(engine::LogType::Error, "VmxManager.SetMaxMessageLength()    ->    msTime < 1    ->    msTime:" +
                                                    std::to_string(c.given)),
                  c.errors);
    }
    // The applied buffer is logged by its result only.
    EXPECT_EQ(Lines(engine::LogType::Log, "ApplyPTTAuthbuffer issuccess:0"), 0);  // cleared above
    // SetUp applied the buffer too, but the loop's Clear removed that line, so the count goes from
    // 0 to 1 with this call.
    manager->ApplyPTTAuthbuffer(auth);
    EXPECT_EQ(Lines(engine::LogType::Log, "ApplyPTTAuthbuffer issuccess:0"), 1);
}

}  // namespace
