// A script uses voice chat through the manager on a frame-stepped engine: it starts the SDK,
// enters a room, records a message from samples the test gives the microphone and prints its
// text, downloads and plays the message back, and runs a streaming recognition, against a voice
// service in the test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bindings/BindingsTestSupport.h"
#include "engine/EngineTestSupport.h"
#include "resources/FileUtils.h"
#include "support/ScriptTestSupport.h"
#include "support/VoiceService.h"
#include "voice/VmxManager.h"
#include "voice/VoiceTestSupport.h"
#include "voice/ZavSDKInit.h"

namespace {

// Drives the voice manager from Lua and judges it by what the script prints, what the service
// stored and what the library played. Each call of Run executes a chunk, may move the library's
// manual clock, then alternates waiting for transfers with engine frames, during which callbacks
// reach the script. The steps share one Lua state and one room, so later chunks rely on handlers,
// authentication and the maximum length set by earlier ones. The key serves both sides: the
// service gets the buffer made from it and the script builds its own from the same values.
constexpr const char* kKey = "scenario-key";

class VmxManagerScriptTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        kivtest::StartVoiceStandIns();
        Framework::FileUtils::SetLocalTempResRootPath(dir.str() + "/local/Temp/");
        service = std::make_unique<kivtest::VoiceService>(
            QuorrelMobileGaming::ZavAuthBuffer::GenAuthBuffer(1400, "room-1", "alice", kKey));
        // The address is set after StartVoiceStandIns, because that call resets the library.
        VmxTest_SetServiceUrl(service->Url().c_str());
        L = bindings_test::NewBoundState();
        engine::SceneObject::Create("Start")->AddComponent<VmxManager>();
        Frame();
    }
    // Transfers are waited for before the engine, the Lua state and the service go, so that none
    // is still talking to a service that no longer exists.
    void TearDown() override {
        VmxTest_WaitTransfers(10000);
        EngineTest::TearDown();
        L.reset();
        service.reset();
        kivtest::StopVoiceStandIns();
    }
    // Runs a chunk and frames until the library's transfers are delivered; what it printed.
    std::string Run(const std::string& chunk, int advanceMs = 0) {
        testing::internal::CaptureStdout();
        L->DoString(chunk);
        if (advanceMs > 0) VmxTest_AdvanceClock(advanceMs);
        // Several rounds let work that a callback starts during one frame be waited for and
        // delivered in the next.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(VmxTest_WaitTransfers(10000), 1);
            Frame();
        }
        return testing::internal::GetCapturedStdout();
    }

    std::unique_ptr<kivtest::VoiceService> service;
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(VmxManagerScriptTest, AScriptTalksInARoomSendsAMessageAndHearsItBack) {
    std::vector<int16_t> pcm(16000);
    // Samples climb from -4000 in steps of 37 and wrap at 8000: sample 216 is 3992 and sample 217
    // is -3971. Lost or shifted samples therefore show up in the comparisons below.
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 37) % 8000 - 4000);
    VmxTest_InjectMicPcm(pcm.data(), static_cast<int32_t>(pcm.size()));
    service->SetText("file-1", "see you at the gate");
    service->SetText("file-2", "streamed words");

    EXPECT_EQ(Run(R"LUA(
        vmx = VmxManager.Instance
        assert(VmxManager.Exists and vmx.language == "cmn-Hans-CN")
        vmx.onEnterRoomCompleteCall = function(ok, info, code) print("entered " .. tostring(ok) .. " " .. code) end
        vmx.onRecordSpeechToTextCall = function(ok, stage, code, text)
            print("message " .. tostring(ok) .. " " .. stage .. " " .. code .. " [" .. text .. "]")
        end
        vmx.onDownloadFileCompleteCall = function(code, path, id)
            print("downloaded " .. code .. " " .. id)
            vmx:PlayRecordedFile(path)
        end
        vmx.onPlayFileCompleteCall = function(code, path) print("played " .. code) end
        vmx.onStreamingRecognitionCall = function(ok, stage, code, path, id, text)
            print("stream " .. tostring(ok) .. " " .. stage .. " " .. id .. " [" .. text .. "]")
        end
        assert(vmx:SDKInitVmx("1400", "alice"))
    )LUA"),
              "");
    const std::string key = std::string("'") + kKey + "'";
    EXPECT_EQ(Run("assert(vmx:EnterRoom('1400', 'room-1', 'alice', VmxManager.IQMG_ROOM_TYPE_STANDARD, " + key +
                  ") == 0)"),
              "entered true 0\n");
    // Lua's "and" gives its second operand when the first is true, so the single answer "2" proves
    // both that the room is entered and that its type is the standard one.
    EXPECT_EQ(kivtest::ScriptText(*L, "vmx:IsRoomEntered() and vmx:GetRoomType()"), "2");

    // The recording ends by itself at the maximum length.
    EXPECT_EQ(Run("vmx:ApplyPTTAuthbuffer(vmx:GenAuthBuffer('1400', 'room-1', 'alice', " + key +
                      ")) vmx:SetMaxMessageLength(1000) vmx:StartRecord()",
                  1000),
              "message true 3 0 [see you at the gate]\n");
    EXPECT_EQ(kivtest::DecodeVoiceBytes(service->Stored("file-1")), pcm);

    const std::string inbox = dir.str() + "/inbox/alice.silk";
    EXPECT_EQ(Run("vmx:DownloadRecordedFile('file-1', '" + inbox + "')"), "downloaded 0 file-1\n");
    // The download handler has already started the playback, which ends once the clock has moved
    // by the 1000 ms that the 16000 samples last.
    EXPECT_EQ(Run("", 1000), "played 0\n");
    std::vector<int16_t> played(pcm.size());
    EXPECT_EQ(VmxTest_PlayedPcm(played.data(), static_cast<int32_t>(played.size())), 16000);
    EXPECT_EQ(played, pcm);

    EXPECT_EQ(Run("vmx.language = 'en-GB' vmx:StartRecordingWithStreamingRecognition()", 1000),
              "stream true 4 file-2 [streamed words]\n");
    EXPECT_EQ(service->Languages(), (std::vector<std::string>{"cmn-Hans-CN", "en-GB"}));

    // The key reaches no log line; wrong arguments are script errors that name the method.
    for (const auto& e : log->Entries()) EXPECT_EQ(e.message.find(kKey), std::string::npos) << e.message;
    for (const char* call : {"vmx:EnterRoom('1400')", "vmx:SetMicVolume({})", "vmx:ApplyPTTAuthbuffer(1)"}) {
        const std::string error = kivtest::ScriptError(*L, call);
        // Cuts the method name out of the call: in "vmx:EnterRoom('1400')" the bracket is at 13,
        // so 9 characters from position 4 give "EnterRoom".
        const std::string method = std::string(call).substr(4, std::string(call).find('(') - 4);
        EXPECT_NE(error.find("invalid arguments to method: VmxManager." + method), std::string::npos) << error;
    }
    EXPECT_EQ(kivtest::ScriptText(*L, "Framework.SingletonScenelet_VmxManager.Instance == vmx"), "true");
    EXPECT_EQ(kivtest::ScriptText(*L, "VmxManager.ERROR_CODE_RECORD_TOO_SHORT"), "4103");
}

}  // namespace
