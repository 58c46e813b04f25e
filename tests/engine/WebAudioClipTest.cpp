// A web request that reads a file address into an audio clip.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>
#include <chrono>
#include <string>
#include <vector>

#include "engine/AudioClipRequest.h"
#include "engine/EngineTestSupport.h"
#include "support/HttpTestServer.h"
#include "support/WavFile.h"

namespace {

// The lengths expected below follow from 8000 frames a second: 4000 frames last 0.5 s and 800 last
// 0.1 s.
std::string Wav(int frames) { return kivtest::MonoWav(frames); }

class AudioClipRequestTest : public kivtest::EngineTest {
protected:
    // Runs frames until the request is done (the file is read on the request worker).
    void Await(const std::shared_ptr<engine::AudioClipRequest>& request) {
        // The sleep gives the worker time and the frame then delivers its outcome. After 500
        // rounds, at least a second of sleeping, the wait gives up.
        for (int i = 0; i < 500 && !request->isDone(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frame();
        }
        // A failed ASSERT in a helper leaves the helper alone; the calling test records the
        // failure and runs on.
        ASSERT_TRUE(request->isDone());
    }
};

TEST_F(AudioClipRequestTest, FileUrlsDecodeIntoClipsOrReportAnError) {
    // Both streams are temporaries that close at the end of their statement, so the files are
    // complete before a request opens them.
    std::ofstream(dir.path() / "voice.wav", std::ios::binary) << Wav(4000);
    std::ofstream(dir.path() / "notes.txt", std::ios::binary) << "not a sound";
    struct Case {
        const char* file;
        bool ok;
        const char* errorPart;
    };
    const Case cases[] = {
        {"voice.wav", true, ""},
        {"missing.wav", false, ""},
        {"notes.txt", false, "not a RIFF/WAVE file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto request = engine::AudioClipRequest::Get("file://" + dir.str() + "/" + c.file);
        auto operation = request->SendWebRequest();
        Await(request);
        EXPECT_TRUE(operation->isDone());
        if (c.ok) {
            EXPECT_EQ(request->error(), "");
            ASSERT_NE(request->GetContent(), nullptr);
            // The clip takes its name from the file, without folder or extension.
            EXPECT_EQ(request->GetContent()->GetName(), "voice");
            EXPECT_FLOAT_EQ(request->GetContent()->GetLength(), 0.5f);
        } else {
            EXPECT_NE(request->error(), "");
            EXPECT_NE(request->error().find(c.errorPart), std::string::npos) << request->error();
            EXPECT_EQ(request->GetContent(), nullptr);
        }
        // Disposing is final: sending the request afterwards is a logic error, whether it had
        // succeeded or failed.
        request->Dispose();
        EXPECT_THROW(request->SendWebRequest(), std::logic_error);
    }
}

TEST_F(AudioClipRequestTest, HttpAnswersDecodeToo) {
    httplib::Server server;
    server.Get("/voice.wav", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(Wav(800), "audio/wav");
    });
    std::thread thread;
    const int port = kivtest::StartHttpServer(server, thread);
    ASSERT_GT(port, 0);
    auto ok = engine::AudioClipRequest::Get(kivtest::HttpUrl(port, "/voice.wav"));
    auto missing = engine::AudioClipRequest::Get(kivtest::HttpUrl(port, "/gone.wav"));
    // Both are under way together; the frames run while waiting for the first also move the second
    // along.
    ok->SendWebRequest();
    missing->SendWebRequest();
    Await(ok);
    Await(missing);
    // Both answers are in by now, and the checks below read what the requests hold, so the server
    // can go first.
    kivtest::StopHttpServer(server, thread);
    ASSERT_NE(ok->GetContent(), nullptr);
    EXPECT_FLOAT_EQ(ok->GetContent()->GetLength(), 0.1f);
    EXPECT_NE(missing->error().find("404"), std::string::npos) << missing->error();
    // An HTTP error gives no clip, even though the server did answer.
    EXPECT_EQ(missing->GetContent(), nullptr);
}

}  // namespace
