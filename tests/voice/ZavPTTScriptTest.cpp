// Scripts drive voice messages through the message object in a bound state: events subscribed on
// the interface and on the class, a recording completed inside the poll, both recognition
// overloads, and the streaming event's id before its path.
#include <gtest/gtest.h>

#include <string>

#include "bindings/BindingsTestSupport.h"
#include "sdk/vmxsdk/VmxTestControl.h"
#include "support/TempDir.h"
#include "voice/VoiceTestSupport.h"
#include "voice/ZavContext.h"

namespace {

using namespace QuorrelMobileGaming;

class ZavPTTScriptTest : public bindings_test::BoundStateTest {
protected:
    void SetUp() override {
        kivtest::StartVoiceStandIns();
        L.DoString("Q = QuorrelMobileGaming; log = {}; path = '" + (dir / "vmxAudio.silk").string() + "'");
    }
    void TearDown() override {
        // The script's handlers go with this state.
        auto ptt = ZavPTT::GetInstance();
        ptt->OnRecordFileComplete = nullptr;
        ptt->OnSpeechToTextComplete = nullptr;
        ptt->OnStreamingSpeechComplete = nullptr;
        kivtest::StopVoiceStandIns();
    }
    std::string Log() { return Eval<std::string>("table.concat(log, ' | ')"); }

    kivtest::TempDir dir{"kiv-ptt-lua"};
};

TEST_F(ZavPTTScriptTest, AScriptRecordsAsksForTextAndFollowsStreaming) {
    L.DoString(R"LUA(
        ptt = Q.IQMGPTT.GetInstance()
        assert(ptt == Q.ZavPTT.GetInstance())
        assert(Q.IQMGContext.GetInstance():GetPttCtrl() == ptt and Q.ZavContext.GetInstance():GetPttCtrl() == ptt)
        ptt.OnRecordFileComplete = ptt.OnRecordFileComplete + function(code, p)
            log[#log + 1] = "record " .. code .. " " .. (p == path and "path" or p)
        end
        ptt.OnSpeechToTextComplete = ptt.OnSpeechToTextComplete + function(code, id, text)
            log[#log + 1] = "text " .. code .. " " .. id .. " [" .. text .. "]"
        end
        local z = Q.ZavPTT.GetInstance()
        z.OnStreamingSpeechComplete = z.OnStreamingSpeechComplete + function(code, id, p, text)
            log[#log + 1] = "stream " .. code .. " id[" .. id .. "] " .. (p == path and "path" or p)
        end
        assert(ptt:StartRecording(path) == 0)
    )LUA");
    VmxTest_AdvanceClock(600);
    L.DoString(R"LUA(
        assert(ptt:StopRecording() == 0)
        Q.IQMGContext.GetInstance():Poll()
        assert(ptt:GetVoiceFileDuration(path) == 600)
        assert(ptt:SpeechToText("file-1") == 0)
        assert(ptt:SpeechToText("file-2", "en-GB") == 0)
        assert(ptt:StartRecordingWithStreamingRecognition(path, "en-GB") == 0)
        assert(ptt:StopRecording() == 0)
    )LUA");
    ASSERT_EQ(VmxTest_WaitTransfers(10000), 1);
    L.DoString("Q.IQMGContext.GetInstance():Poll()");
    // The short streaming recording reports at once; the transfers (no service set) after it.
    EXPECT_EQ(Log(), "record 0 path | stream 4103 id[] path | text 32770 file-1 [] | text 32770 file-2 []");
    EXPECT_EQ(VmxTest_CallsOf("ZavSDK_PTT_SpeechToText"), 2);
    EXPECT_STREQ(VmxTest_Call(VmxTest_CallCount() - 3),
                 "ZavSDK_PTT_SpeechToText(ptt, \"file-2\", \"en-GB\", \"en-GB\", fn)");
}

}  // namespace
