// Scripts against the video player on the engine's video stand-in: preloading, preparing behind the
// mask with its time-outs on the scaled clock, playing over a playing video, stops and loops, and
// the legacy path's download from a real HTTP server on 127.0.0.1 into the local resource folder.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "audio/VideoMgr.h"
#include "bindings/BindingsTestSupport.h"
#include "engine/Camera.h"
#include "engine/EngineTestSupport.h"
#include "engine/MediaTestControl.h"
#include "engine/RectTransform.h"
#include "engine/ServiceLoop.h"
#include "engine/Transform.h"
#include "engine/VideoPlayer.h"
#include "platform/OmrinAgent.h"
#include "resources/FileUtils.h"
#include "sdk/JavaClass.h"
#include "startup/OSDef.h"
#include "support/HttpTestServer.h"
#include "support/ScriptTestSupport.h"

namespace {

namespace fs = std::filesystem;
using engine::MediaTestControl;

// Log text for a play with no finished preload. The tests count it through Lines: 0 after a
// preload, 1 for a direct play.
constexpr const char* kNoPreloadLine = "VideoMgr 没有preload，play之前需要prepare下";

// Tests act through the script global `v` and read results back either from the script list `ends`
// or through `mgr`, the C++ view of the manager on the same "video" object. Time moves just when a
// test runs frames, so whatever is checked between two Run calls without frames happened
// synchronously.
class VideoMgrTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MediaTestControl::Reset();
        engine::FullScreenMovie::ClearCalls();
        Framework::OSDef::RunOS = Framework::OSDef::Android;
        Framework::FileUtils::ResetForTesting();
        Framework::FileUtils::Init();
        // The clip lengths, 1 s and 2 s, are what the waiting times in the tests are measured
        // against; at 0.02 s a frame they last 50 and 100 frames.
        std::ofstream(dir.path() / "intro.json") << R"({"frameCount": 30, "frameRate": 30})";  // 1 s
        std::ofstream(dir.path() / "outro.json") << R"({"frameCount": 60, "frameRate": 30})";  // 2 s
        // The preparation mask is expected to be parented to this object, so it has to exist
        // before a play that shows the mask.
        uiRoot = engine::SceneObject::Create("UIROOT");
        uiRoot->AddComponent<engine::RectTransform>();
        auto* cam = engine::SceneObject::Create("VideoCamera");
        cam->AddComponent<engine::Camera>();
        L = bindings_test::NewBoundState();
        kivtest::SetGlobalObject(*L, "host", engine::SceneObject::Create("video"));
        kivtest::SetGlobalObject(*L, "cam", cam);
        // `note` appends to `ends`, so an empty Ends() means no callback has run since the list
        // was last replaced. Init fixes the folder and suffix that turn a bare name such as
        // 'intro' into videos/intro.mp4. `panel` serves as the self table of callbacks and is
        // recognised by its tag.
        Run("ends = {}  function note(s) ends[#ends + 1] = s end  INTRO = '" + Url("intro") + "'  OUTRO = '" + Url("outro") +
            "'  v = VideoMgr.Get(host)  v:Init('videos', '.mp4', cam)  panel = {tag = 'panel'}");
        mgr = VideoMgr::Get(engine::SceneObject::Find("video"));
    }
    void TearDown() override {
        player.reset();
        L.reset();
        // The scale is set through a static call and one test sets it to 0, so it is put back to 1
        // rather than left to the next test.
        engine::Time::SetTimeScale(1);
        engine::FullScreenMovie::ClearCalls();
        Framework::FileUtils::ResetForTesting();
        MediaTestControl::Reset();
        EngineTest::TearDown();
    }
    std::string Url(const std::string& name) { return "file://" + dir.str() + "/" + name + ".json"; }
    void Run(const std::string& code) { L->DoString(code); }
    std::string Text(const std::string& expr) { return kivtest::ScriptText(*L, expr); }
    std::string Ends() { return Text("table.concat(ends, ' ')"); }
    // Frames of 0.02 s until `seconds` of game time have passed.
    void Seconds(double seconds) { Frames(static_cast<int>(seconds / 0.02 + 0.5)); }
    // Counts lines of one log type, by default plain Log, so an error has to be asked for with its
    // type. Counts run on through a test until the log is cleared.
    int Lines(const std::string& part, engine::LogType type = engine::LogType::Log) { return log->Count(type, part); }

    engine::SceneObject* uiRoot = nullptr;
    VideoMgr* mgr = nullptr;
    std::unique_ptr<lunex::LuaState> L;
};

// Init is handed the camera, and the player is expected on the camera's object rather than on the
// manager's host. Neither the player nor its audio source may start by itself, since starting is
// left to Play.
TEST_F(VideoMgrTest, InitAndTheLoadUrl) {
    engine::VideoPlayer* player = mgr->videoPlayer();
    // An assertion that returns, because the lines below dereference the pointer.
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->sceneObject().GetName(), "VideoCamera");
    EXPECT_FALSE(player->playOnAwake());
    EXPECT_EQ(player->renderMode(), engine::VideoRenderMode::CameraNearPlane);
    EXPECT_NE(player->targetCamera(), nullptr);
    EXPECT_EQ(player->source(), engine::VideoSource::Url);
    // Track 0 must be routed to the manager's own audio source and be enabled as well.
    EXPECT_EQ(player->GetTargetAudioSource(0), mgr->audioSource());
    EXPECT_TRUE(player->IsAudioTrackEnabled(0));
    EXPECT_FALSE(mgr->audioSource()->playOnAwake());
    EXPECT_EQ(Text("v.videoPlayer ~= nil and v.audioSource ~= nil"), "true");
    EXPECT_EQ(Text("v:GetVideoUrl('intro')"), Framework::FileUtils::FullPathForFile("videos/intro.mp4", 1));
    EXPECT_EQ(Lines("VideoMgr url = "), 1);
    EXPECT_EQ(Text("Framework.SingletonScenelet_VideoMgr.Instance == v"), "true");
    // Wrong arguments must surface as a script error that names the method.
    EXPECT_NE(kivtest::ScriptError(*L, "v:Play(1)").find("invalid arguments to method: VideoMgr.Play"), std::string::npos);
}

// Checks both halves of the preload contract: the callback gets the table passed as its self, and
// a later Play with the same name and URL starts within the call, with no mask and no warning
// line.
TEST_F(VideoMgrTest, APreloadedVideoPlaysAtOnceWithTheLoopingAskedForAtPlay) {
    Run("v:Preload('intro', INTRO, function(t) note(t.tag .. ':' .. tostring(v.IsPrepare)) end, panel)");
    Frames(5);
    EXPECT_EQ(Ends(), "panel:true");
    EXPECT_EQ(Lines("VideoMgr prepare开始: " + Url("intro")), 1);
    EXPECT_EQ(Lines("VideoMgr prepare完毕，耗时"), 1);
    Run("ends = {}  v:Play('intro', INTRO, false, function(t) note(t.tag .. ':end:' .. tostring(v.IsPlaying)) end, panel)");
    EXPECT_TRUE(mgr->IsPlaying()) << "no waiting for preparation";
    EXPECT_EQ(mgr->mask(), nullptr);
    EXPECT_EQ(Lines(kNoPreloadLine), 0);
    EXPECT_EQ(Text("v:GetTotalTime()"), "0") << "no clip when playing from a URL";
    // 0.9 s is 45 frames, still inside the 1 s clip; the next 0.3 s brings the total to 1.2 s,
    // past its end.
    Seconds(0.9);
    EXPECT_EQ(Ends(), "");
    Seconds(0.3);
    EXPECT_EQ(Ends(), "panel:end:false") << "the manager is stopped when the script hears of the end";
    EXPECT_EQ(Lines("VideoMgr play完毕"), 1);

    // Looping asked for at play after a preload without it: it loops and never finishes.
    Run("ends = {}  v:Preload('intro', INTRO)");
    // Gives the second preload its frames, so that the Play below again starts from a prepared
    // player.
    Frames(5);
    Run("v:Play('intro', INTRO, true, function() note('loop end') end)");
    EXPECT_TRUE(mgr->videoPlayer()->isLooping());
    // 3.5 s is more than three lengths of the 1 s clip, so a clip that did not loop would have
    // noted its end by now.
    Seconds(3.5);
    EXPECT_TRUE(mgr->IsPlaying());
    EXPECT_EQ(Ends(), "");
    Run("v:Stop()");
    Frames(3);
    EXPECT_EQ(Ends(), "") << "a stop calls nobody";
    EXPECT_FALSE(mgr->IsPlaying());
}

// A time-out still calls the script back, so a caller is not left waiting; success has to be read
// from IsPrepare. Stop drops the callback but does not cancel the wait.
TEST_F(VideoMgrTest, APreloadThatTimesOutStillAnswersAndAStopDropsTheAnswer) {
    // With -1 the preparation does not complete, which leaves the time-out as the way out.
    MediaTestControl::SetVideoPrepareFrames(-1);
    Run("v:Preload('intro', INTRO, function() note('loaded:' .. tostring(v.IsPrepare)) end)");
    // Brackets the preload limit of 2 s: nothing at 1.9 s, the answer by 2.1 s.
    Seconds(1.9);
    EXPECT_EQ(Ends(), "");
    Seconds(0.2);
    EXPECT_EQ(Ends(), "loaded:false") << "the script asks IsPrepare";
    EXPECT_EQ(Lines("VideoMgr prepare超时", engine::LogType::Error), 1);

    Run("ends = {}  v:Preload('intro', INTRO, function() note('dropped') end)  v:Stop()");
    Seconds(2.5);
    EXPECT_EQ(Ends(), "") << "the preload goes on, with no function left to call";
    // The log was not cleared, so this counts both preloads. The completion line is thus also
    // written after a time-out, and after a Stop.
    EXPECT_EQ(Lines("VideoMgr prepare完毕，耗时"), 2);
}

TEST_F(VideoMgrTest, StepsAlsoGoToTheCrashReportLogAsWrittenAndErrorsDoNot) {
    sdk::JavaClass::Reset();
    Framework::OmrinAgent::ResetForTesting();
    // The four Java methods are defined as stubs before the agent is initialised; their recorded
    // calls are what the test reads afterwards.
    for (const char* m : {"setGameType", "setSdkPackageName", "initCrashReport", "printLog"}) {
        sdk::JavaClass::DefineStatic(Framework::OmrinAgent::GAME_AGENT_CLASS, m, sdk::JavaKind::Void,
                                     [](const sdk::JavaArgs&) { return sdk::JavaResult{}; });
    }
    Framework::OmrinAgent::InitWithAppId("app-1");
    ASSERT_TRUE(Framework::OmrinAgent::IsInitialized());
    MediaTestControl::SetVideoPrepareFrames(-1);
    // The unbalanced braces would upset a formatter if the URL were used as a pattern; the
    // expected line holds them unchanged.
    Run("v:Preload('odd', 'file:///none/{0}}{.json', function() note('loaded') end)");
    Seconds(2.1);
    Run("v:Stop()");
    std::string printed;
    for (const auto& c : sdk::JavaClass::Calls()) {
        // Joins the first argument of each printLog call, one per row, so that a single search
        // covers them all.
        if (c.method == "printLog") printed += c.args.at(0) + "\n";
    }
    // The agent can be reset before the expectations, because `printed` is already a copy and the
    // engine log is separate.
    Framework::OmrinAgent::ResetForTesting();
    sdk::JavaClass::Reset();
    EXPECT_EQ(Ends(), "loaded") << "braces in the URL do not break the preload";
    EXPECT_NE(printed.find("<Log> - VideoMgr prepare开始: file:///none/{0}}{.json"), std::string::npos) << printed;
    EXPECT_NE(printed.find("<Log> - VideoMgr stop"), std::string::npos) << printed;
    // The agent's own hook reports error lines; the manager does not log them there at its level.
    EXPECT_EQ(printed.find("<Log> - VideoMgr prepare超时"), std::string::npos) << printed;
    EXPECT_EQ(Lines("VideoMgr prepare超时", engine::LogType::Error), 1);
}

// Play without a preload, followed through its failure: mask at once, time-out after 4 s, mask
// gone and finish function called about half a second later. The finish function runs even though
// nothing was shown, so a script that waits for the end can go on.
TEST_F(VideoMgrTest, ANeverPreparedVideoShowsTheMaskThenReportsItsEnd) {
    MediaTestControl::SetVideoPrepareFrames(-1);
    Run("v:Play('intro', INTRO, false, function() note('end') end)");
    // Read before any frame has run: Play itself creates the mask.
    engine::SceneObject* mask = mgr->mask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetName(), "VideoPrepareMask");
    EXPECT_EQ(&mask->transform().parent()->sceneObject(), uiRoot);
    EXPECT_EQ(mask->GetComponent<engine::RectTransform>()->sizeDelta(), (engine::Vector2{3000, 1500}));
    EXPECT_EQ(Lines(kNoPreloadLine), 1);

    // The game clock stands still: so do the time-outs.
    engine::Time::SetTimeScale(0);
    // Runs 300 frames with the scale at 0. That would be longer than the 4 s limit, yet no
    // time-out may be logged.
    Seconds(6);
    EXPECT_EQ(Lines("VideoMgr prepare超时", engine::LogType::Error), 0);
    engine::Time::SetTimeScale(1);

    // Brackets the limit of a play, 4 s against the 2 s of a preload: no error at 3.9 s, one by
    // 4.1 s. The 6 s at scale 0 do not count towards it.
    Seconds(3.9);
    EXPECT_EQ(Lines("VideoMgr prepare超时", engine::LogType::Error), 0);
    Seconds(0.2);
    EXPECT_EQ(Lines("VideoMgr prepare超时", engine::LogType::Error), 1);
    EXPECT_EQ(Lines("VideoMgr prepare失败，跳过play直接当完成", engine::LogType::Error), 1);
    EXPECT_NE(mgr->mask(), nullptr) << "the mask stays half a second longer";
    EXPECT_EQ(Ends(), "");
    // 4.1 s plus 0.6 s is 4.7 s, beyond the 4 s limit and the extra half second of the mask.
    Seconds(0.6);
    EXPECT_EQ(mgr->mask(), nullptr);
    EXPECT_EQ(Ends(), "end");

    // A throwing preparation fails the same way, without a mask when none is asked for.
    MediaTestControl::SetVideoPrepareFrames(2);
    MediaTestControl::ThrowOnPrepare("decoder gone");
    // The last two arguments are the self table, here nil, and whether to show the mask.
    Run("ends = {}  v:Play('intro', INTRO, false, function() note('thrown end') end, nil, false)");
    EXPECT_EQ(mgr->mask(), nullptr);
    EXPECT_EQ(Lines("VideoPlayer.Prepare异常: decoder gone", engine::LogType::Error), 1);
    // Covers the same 4 s and half second as above, so the finish function must have run by then.
    Seconds(4.7);
    EXPECT_EQ(Ends(), "thrown end");
}

// A new Play replaces the running one silently, and after Stop neither a seek nor a resume may
// bring the player back.
TEST_F(VideoMgrTest, PlayOverAPlayingVideoStopsAndSeekAfterStopDoesNothing) {
    Run("v:Play('intro', INTRO, false, function() note('first') end)");
    Seconds(0.3);
    ASSERT_TRUE(mgr->IsPlaying());
    Run("v:Play('outro', OUTRO, false, function() note('second') end)");
    Seconds(0.5);
    EXPECT_TRUE(mgr->IsPlaying());
    // Now 1.5 s into the 2 s outro. The 1 s intro would have ended by this point, so an empty list
    // shows that its finish function was dropped and not just late.
    Seconds(1.0);
    EXPECT_EQ(Ends(), "") << "the first was stopped without its finish function";
    Seconds(1.0);
    EXPECT_EQ(Ends(), "second");

    Run("ends = {}  v:Play('intro', INTRO, false, function() note('stopped') end)");
    Seconds(0.3);
    Run("v:Pause()");
    EXPECT_FALSE(mgr->IsPlaying());
    Run("v:Resume()");
    EXPECT_TRUE(mgr->IsPlaying());
    Run("v:SeekToTime(0.5)");
    // No frame runs between the seek and this read, so the time is still exactly the one asked
    // for.
    EXPECT_NEAR(mgr->GetTime(), 0.5, 1e-6);
    // All three calls come in one chunk with no frame between them; the time must read 0 and not
    // 0.8.
    Run("v:Stop()  v:SeekToTime(0.8)  v:Resume()");
    EXPECT_FALSE(mgr->IsPlaying());
    EXPECT_NEAR(mgr->GetTime(), 0.0, 1e-6);
    // Twice the length of the clip, enough for a player still running to reach its end and call
    // the function.
    Seconds(2);
    EXPECT_EQ(Ends(), "");
}

// Adds a local HTTP server on its own thread to the fixture, for the path that downloads a movie
// before playing it.
class VideoLegacyTest : public VideoMgrTest {
protected:
    void SetUp() override {
        VideoMgrTest::SetUp();
        // The route is registered before the server starts to listen on the other thread.
        server.Get("/cut/intro.mp4", [](const httplib::Request&, httplib::Response& res) { res.set_content("MOVIE-BYTES", "video/mp4"); });
        port = kivtest::StartHttpServer(server, thread);
        ASSERT_GT(port, 0);
    }
    void TearDown() override {
        // The server is stopped before the engine is taken down. The thread is handed over too,
        // since destroying a std::thread that is still joinable ends the process.
        kivtest::StopHttpServer(server, thread);
        VideoMgrTest::TearDown();
    }
    // Frames with a moment for the web requests' worker, until the movie call or the end.
    void AwaitEnd() {
        // Sleeps in real time because the download runs on another thread, which the manual clock
        // does not drive. The limit of 500 rounds keeps a missing callback from hanging the test;
        // the caller's check of Ends() then fails. `ends` must be empty on entry, or the loop
        // stops at once.
        for (int i = 0; i < 500 && Text("#ends") == "0"; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frame();
        }
    }
    fs::path Local(const std::string& rel) { return fs::path(Framework::FileUtils::LocalResRootPath()) / rel; }

    httplib::Server server;
    std::thread thread;
    int port = 0;
};

TEST_F(VideoLegacyTest, DownloadsIntoTheLocalFolderAndHandsTheFileToTheFullScreenPlayback) {
    // The name carries no suffix; the file is expected with the '.mp4' given to Init. The trailing
    // 2 is the control mode and arrives as CancelOnInput.
    Run("v:PlayLegacy('movies/intro', '" + kivtest::HttpUrl(port, "/cut/intro.mp4") +
        "', false, function(t) note(t.tag .. ':' .. tostring(v.IsPlaying)) end, panel, 2)");
    // True while the download is still to come, so IsPlaying covers the waiting as well as the
    // playback.
    EXPECT_TRUE(mgr->IsPlaying());
    AwaitEnd();
    EXPECT_EQ(Ends(), "panel:false");
    const std::string target = Framework::FileUtils::LocalResRootPath() + "movies/intro.mp4";
    const auto calls = engine::FullScreenMovie::Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, target);
    EXPECT_EQ(calls[0].mode, engine::FullScreenMovieControlMode::CancelOnInput);
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "MOVIE-BYTES");
    // The temporary name must be gone once the movie is in place.
    EXPECT_FALSE(fs::exists(target + ".part"));

    // A file already there is played as it is.
    std::ofstream(target, std::ios::binary | std::ios::trunc) << "KEPT";
    Run("ends = {}  v:PlayLegacy('movies/intro', '" + kivtest::HttpUrl(port, "/cut/intro.mp4") + "', false, function() note('again') end)");
    AwaitEnd();
    std::ifstream again(target, std::ios::binary);
    // The server would have sent MOVIE-BYTES, so KEPT proves that the existing file was not
    // fetched again.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "KEPT");
    EXPECT_EQ(engine::FullScreenMovie::Calls().size(), 2u);
}

// Three failures, one outcome: a single error line, no playback call, and the finish function
// still run. The cases are a missing page, a relative path that climbs out of the local folder,
// and an absolute path.
TEST_F(VideoLegacyTest, AFailedDownloadOrAPathOutsideTheFolderStillEnds) {
    struct Case {
        const char* name;
        std::string path, url, error;
    } cases[] = {
        {"404", "movies/none", kivtest::HttpUrl(port, "/cut/none.mp4"),
         "Load video resource [" + kivtest::HttpUrl(port, "/cut/none.mp4") + "] failed,errorMsg="},
        {"up", "../../escape", kivtest::HttpUrl(port, "/cut/intro.mp4"),
         "Play Video Exception: " + Framework::FileUtils::LocalResRootPath() + "../../escape.mp4\n"},
        {"rooted", dir.str() + "/rooted", kivtest::HttpUrl(port, "/cut/intro.mp4"), "Play Video Exception: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the count of 1 below belongs to this case alone.
        log->Clear();
        Run("ends = {}  v:PlayLegacy('" + c.path + "', '" + c.url + "', false, function() note('end') end)");
        AwaitEnd();
        EXPECT_EQ(Ends(), "end");
        EXPECT_FALSE(mgr->IsPlaying());
        EXPECT_EQ(Lines(c.error, engine::LogType::Error), 1);
        EXPECT_TRUE(engine::FullScreenMovie::Calls().empty());
    }
    // The server does offer the movie for both of these cases, so a missing file means that the
    // path was refused and not that the download failed.
    EXPECT_FALSE(fs::exists(Local("../../escape.mp4")));
    EXPECT_FALSE(fs::exists(dir.path() / "rooted.mp4"));
}

}  // namespace
