// The debug overlay on a player with a manual clock: its samples and box text, the memory line,
// the developer buttons pressed through the immediate-mode GUI, the error toast (also raised from
// another thread), the memory log, and the three live chart components.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/CLogger.h"
#include "core/FileLogRecorder.h"
#include "core/LoggerTestSupport.h"
#include "core/MainThreadRunner.h"
#include "core/NativeMgr.h"
#include "engine/Canvas.h"
#include "engine/Diagnostics.h"
#include "engine/Image.h"
#include "engine/LayerMask.h"
#include "engine/PlayerPrefs.h"
#include "engine/Profiler.h"
#include "engine/QualitySettings.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "engine/gui/Gui.h"
#include "lunex/LuaState.h"
#include "engine/ui/Text.h"
#include "middleware/chart/Chart.h"
#include "net/HttpConnection.h"
#include "platform/Chartels.h"
#include "platform/PerformanceDebugger.h"
#include "sdk/JavaRegistry.h"
#include "sdk/MemoryStatsStandIn.h"
#include "startup/LuaClient.h"
#include "startup/LuaResLoader.h"
#include "startup/OSDef.h"
#include "support/HttpTestServer.h"

namespace {

using Framework::PerformanceDebugger;
using engine::MemoryFigures;
using engine::ProfilerTestControl;

// The type is 64-bit, so heap sizes multiplied out of it are computed and compared at the width of
// the profiler's byte counts rather than as plain int.
constexpr std::int64_t MB = 1 << 20;
constexpr float kInf = std::numeric_limits<float>::infinity();
const std::string kPrefix = PerformanceDebugger::kToastPrefix;

// The engine settings, the profiler figures and the GUI test driver are process-wide statics, so
// this fixture resets them on both sides of each test. A test can then change the platform string,
// quality level or screen size without undoing it.
class Overlay : public kivtest::LoggerTest {
protected:
    void SetUp() override {
        LoggerTest::SetUp();
        // Several expectations are worked out from this size: the box starts at x = 1080 - 310 =
        // 770, and the low performance button must leave 540 by 1170.
        ResetEngineState(1080, 2340);
        // A phone: the logs lie in the persistent folder.
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    }
    void TearDown() override {
        // The player goes first, while the statics its components ran against still hold the
        // test's values. The base class tears down last, mirroring the order in SetUp.
        player.reset();
        ResetEngineState(1280, 720);
        LoggerTest::TearDown();
    }
    static void ResetEngineState(int width, int height) {
        ProfilerTestControl::Reset();
        engine::QualitySettings::Reset();
        engine::GuiTestControl::Reset();
        engine::UnhandledException::Reset();
        sdk::JavaRegistry::Reset();
        engine::Screen::SetResolution(width, height, true);
        // The button test leaves this at "Win32" after its last row, so it has to be put back here
        // for whichever test comes next.
        Framework::OSDef::RunOS = Framework::OSDef::Android;
    }

    // The game's interface root as the overlay expects it: UIROOT with FULLSCREEN/_txtVersion and
    // TOPMOST, under a canvas.
    void BuildUiRoot() {
        // Children get their sibling index in order of creation: FULLSCREEN 0, TOPMOST 1, POPUP 2.
        // POPUP is there so that a toast placed right after TOPMOST can be told from one merely
        // appended at the end.
        engine::SceneObject* root = UiObject("UIROOT", nullptr);
        root->AddComponent<engine::Canvas>();
        engine::SceneObject* full = UiObject("FULLSCREEN", root);
        UiObject("_txtVersion", full)->AddComponent<engine::Text>()->SetFont(engine::Text::BuiltinFont());
        UiObject("TOPMOST", root);
        UiObject("POPUP", root);
    }
    static engine::SceneObject* UiObject(const std::string& name, engine::SceneObject* parent) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->SetLayer(5);
        if (parent != nullptr) o->transform().SetParent(&parent->transform(), false);
        o->AddComponent<engine::RectTransform>();
        return o;
    }
    // Builds a started overlay. The interface root has to stand before the first frame, because
    // the overlay looks for it when it starts and logs an error if it is absent. That frame lasts
    // the default 0.02 s, which counts in every elapsed time the tests work out.
    PerformanceDebugger* AddOverlay(bool withUiRoot = true) {
        if (withUiRoot) BuildUiRoot();
        engine::SceneObject* go = engine::SceneObject::Create("Start");
        go->AddComponent<Framework::NativeMgr>();
        go->AddComponent<Framework::MainThreadRunner>();
        PerformanceDebugger* overlay = go->AddComponent<PerformanceDebugger>();
        // Set before the frame below, so that the first frame already records. Tests rely on the
        // first sample being there when this helper returns.
        overlay->bRun = true;
        Frame();
        return overlay;
    }
    // An immediate-mode button exists only while a pass draws it, so a press is queued first and
    // answered by the frame that follows. Whether the label was found is known only after that
    // frame. Each press therefore also moves the clock by one default frame.
    void Press(const std::string& label) {
        engine::GuiTestControl::Press(label);
        Frame();
        EXPECT_TRUE(engine::GuiTestControl::LastPressFound()) << label;
    }
    void ShowBox(PerformanceDebugger* overlay) {
        Press("Show Profiler");
        // A fatal assertion in a helper leaves only the helper, not the calling test, which goes
        // on with a hidden box and fails at its next button.
        ASSERT_TRUE(overlay->isShow);
        Frame();  // the first pass that draws the box
    }
    static std::string ToastText(const PerformanceDebugger* overlay) {
        // The placeholder keeps a comparison from dereferencing a null text and makes the failure
        // message readable.
        return overlay->toastText() != nullptr ? overlay->toastText()->text() : "<no toast>";
    }
    static bool ToastShown(const PerformanceDebugger* overlay) {
        return overlay->toast() != nullptr && overlay->toast()->activeSelf();
    }
    // The number printed after `label` and its padding in the box text.
    static double Figure(const std::string& text, const std::string& label) {
        // The search takes the first match and respects case, so "alloc:" does not stop at
        // "TotalAllocated:". A missing label gives NaN, which fails every EXPECT_NEAR instead of
        // passing as zero. std::stod stops at the first character after the number, so a unit such
        // as " MB" does no harm.
        const std::size_t at = text.find(label);
        if (at == std::string::npos) return std::nan("");
        return std::stod(text.substr(text.find_first_not_of(" \t", at + label.size())));
    }
};

TEST_F(Overlay, SamplesAllocationsCollectionsAndFrameRates) {
    ProfilerTestControl::Set({.managedBytes = 10 * MB});
    PerformanceDebugger* overlay = AddOverlay();
    // The first sample comes at once and takes the whole heap as its growth.
    EXPECT_EQ(overlay->allocRate(), 10 * MB);
    ProfilerTestControl::Set({.managedBytes = 14 * MB});
    // Only 0.1 s has passed since the first sample. The next frame brings it to 0.35 s, past the
    // 0.3 s interval, and the growth is then 14 - 10 = 4 MB.
    Frame(0.1);
    EXPECT_EQ(overlay->allocRate(), 10 * MB) << "sampled again within 0.3 s";
    Frame(0.25);
    EXPECT_EQ(overlay->allocRate(), 4 * MB);
    EXPECT_FLOAT_EQ(overlay->delayedDeltaTime(), 0.25f);
    // The heap goes from 14 to 12 MB. The difference of -2 MB must not appear as a rate, and the
    // peak has to remember the 14 MB.
    ProfilerTestControl::Set({.managedBytes = 12 * MB});
    Frame(0.31);
    EXPECT_EQ(overlay->allocRate(), 4 * MB) << "a shrink keeps the last growth";
    EXPECT_EQ(overlay->peakAlloc(), 14 * MB);

    // Two collections within one frame are one observed collection.
    ProfilerTestControl::AddCollections(2);
    ProfilerTestControl::Set({.managedBytes = 3 * MB});
    Frame(0.1);
    EXPECT_EQ(overlay->collectAlloc(), 12 * MB) << "the heap before the collection";
    EXPECT_NEAR(overlay->delta(), 0.78f, 1e-4) << "since the start";
    // No collection happens in this frame, yet its time counts towards the next interval: 0.2 +
    // 0.3 = 0.5 s from the last observed collection to the new one.
    Frame(0.2);
    ProfilerTestControl::AddCollections(1);
    Frame(0.3);
    EXPECT_NEAR(overlay->delta(), 0.5f, 1e-4);

    // A zero frame time is an infinite rate, which the lowest figure passes over...
    Frame(0);
    // The rates lie in a ring of 200 entries indexed by the frame number, so the entry of the
    // current frame can be looked up directly. The lowest rate so far belongs to the longest
    // frame, 0.31 s, which is about 3.2 fps. Only a handful of frames have run, so slots not yet
    // filled must not count as zero.
    EXPECT_EQ(overlay->fpsDrops()[engine::Time::frameCount() % 200], kInf);
    EXPECT_NEAR(overlay->LowestFps(), 1 / 0.31f, 1e-3);
    // ...unless every entry is infinite.
    Frames(200, 0);
    EXPECT_EQ(overlay->LowestFps(), kInf);
}

TEST_F(Overlay, TheBoxTextIsRebuiltHalfSecondlyAndAveragesFollowTheFirstFiveSeconds) {
    // The uneven sizes show how each line rounds. The box prints 100.5 MB allocated as "100.0 MB",
    // whole megabytes, while 24 MB and 300 KB of used heap come out as "24.3 MB". The memory line
    // of the next test keeps the half megabyte.
    ProfilerTestControl::Set({.totalAllocated = 100 * MB + MB / 2, .totalReserved = 200 * MB,
                              .vexoHeapSize = 48 * MB, .vexoUsedSize = 24 * MB + 300 * 1024, .managedBytes = 30 * MB});
    PerformanceDebugger* overlay = AddOverlay();
    EXPECT_EQ(overlay->cachedText(), "") << "no box while hidden";
    ShowBox(overlay);
    const std::string first = overlay->cachedText();
    // rfind with a start position of 0 can match only at the very beginning, so this is a prefix
    // test that does not search the rest of the text. The same idiom is used throughout these
    // tests.
    EXPECT_EQ(first.rfind("Performance Debugger\n________________________________\n\nTotalAllocated:\t100.0 MB\n"
                          "Reserved:\t200.0 MB\nUsedTotalVexo:\t24.3 MB\nVexo:\t48.0 MB\n"
                          "Currently allocated      30.0 MB\n",
                          0),
              0u)
        << first;
    // Three frames of 0.02 s have run, too few for a second sample, so the rate is still the whole
    // heap taken by the first one. The lowest rate below is 1 / 0.02 = 50 for the same reason.
    EXPECT_NE(first.find("\nAllocation rate              30.0 MB\n"), std::string::npos) << first;
    EXPECT_NE(first.find("\nLowest fps (last 200)    50.0"), std::string::npos) << first;
    EXPECT_EQ(first.find("平均值"), std::string::npos) << "the first rebuild has no averages";
    const engine::Rect box = overlay->boxRect();
    EXPECT_EQ(box.x, 1080 - 310);
    EXPECT_EQ(box.y, 100);
    // The expected height is measured from the text itself with the same padding, font size and
    // width, so the test follows the content and holds no fixed number of pixels.
    engine::GUIStyle style;
    style.padding = {5, 5, 5, 5};
    style.fontSize = 16;
    EXPECT_EQ(box.height, style.CalcHeight(first, 310));

    // At most one rebuild each half second.
    ProfilerTestControl::Set({.managedBytes = 40 * MB});
    // 0.2 s after the first rebuild the old text must still stand, although the heap figure has
    // changed. With the next 0.4 s the half second is over and 40 MB appears.
    Frame(0.2);
    EXPECT_EQ(overlay->cachedText(), first) << overlay->cachedText();
    Frame(0.4);
    EXPECT_NE(overlay->cachedText().find("Currently allocated      40.0 MB"), std::string::npos);

    // The first averages window closes five seconds after the start; its figures show one
    // rebuild later.
    Frames(40, 0.1);  // 4.7 s since the start
    EXPECT_EQ(overlay->cachedText().find("平均值"), std::string::npos);
    // These 1.6 s carry the clock from about 4.7 s past the 5 s mark and on through at least one
    // more rebuild, which is the one that prints the averages.
    Frames(16, 0.1);
    const std::string later = overlay->cachedText();
    ASSERT_NE(later.find("----------平均值----------------------\nTotalAllocated:\t"), std::string::npos) << later;
    // Three passes saw 30 MB, the rest 40 MB.
    EXPECT_NEAR(Figure(later, "alloc:"), 39.4, 0.2);
    // 49 frames in about 5.06 s make 9.7 fps. Averaging the single rates instead would let the
    // three 50 fps frames lift the result to about 12, outside this tolerance.
    EXPECT_NEAR(Figure(later, "avg FPS"), 10.0, 1.0);
}

TEST_F(Overlay, TheMemoryLineCarriesTheJavaAnswerVerbatimWhenThereIsOne) {
    ProfilerTestControl::Set({.totalAllocated = 100 * MB + MB / 2, .totalReserved = 160 * MB,
                              .totalUnusedReserved = 59 * MB + MB / 2, .tempAllocatorSize = 4 * MB,
                              .vexoHeapSize = 48 * MB, .vexoUsedSize = 24 * MB + 300 * 1024});
    PerformanceDebugger* overlay = AddOverlay();
    const std::string figures =
        "\tTotalAllocated:\t100.5 MB\tTotalUnused:\t59.5 MB\tTotalReserved:\t160.0 MB\tVexoUsed:\t24.3 MB"
        "\tVexoHeap:\t48.0 MB\tTempAllocator:\t4.0 MB";
    const char* cls = PerformanceDebugger::kMemoryStatsClass;
    const char* method = PerformanceDebugger::kMemoryStatsMethod;
    // Nothing is registered under the class and method yet, so the call fails on the Java side.
    // GetMemory must let that exception out and not return a line without the answer.
    EXPECT_THROW(overlay->GetMemory(), sdk::JavaException) << "a failing Java call is the step's failure";
    struct Case {
        std::optional<std::string> answer;
        std::string expected;
    };
    // An empty answer and a null one both leave the engine's figures alone, with no trailing label
    // or tab. No script host runs in this test, so nothing follows the Java part either.
    for (const Case& c : std::vector<Case>{{"\tPss:\t12.0 MB", figures + "\tPss:\t12.0 MB"},
                                           {"", figures},
                                           {std::nullopt, figures}}) {
        // Each turn replaces the previous handler. The answer is captured by copy because the last
        // handler stays registered after the loop, when the case it came from is gone.
        sdk::JavaRegistry::Register(cls, method, [answer = c.answer](const std::string& param) {
            EXPECT_EQ(param, "");
            return answer;
        });
        EXPECT_EQ(overlay->GetMemory(), c.expected);
    }
    // The stand-in of the phone answers under the same names.
    sdk::MemoryStatsStandIn::Register();
    EXPECT_EQ(overlay->GetMemory().rfind(figures + "\tPss:\t", 0), 0u);
}

TEST_F(Overlay, ThePerformanceButtonsHalveAndRestoreTheScreen) {
    PerformanceDebugger* overlay = AddOverlay();
    ShowBox(overlay);
    struct Case {
        const char* os;
        const char* button;
        int width, height, quality, frameRate;
    };
    // The rows run in pairs and depend on their order: the first of each pair halves 1080 by 2340
    // and the second must restore it, so the Win32 pair starts again from the full size. The frame
    // rate is set only under "Android"; on "Win32" it has to stay as it was.
    for (const Case& c : std::vector<Case>{{"Android", "低性能", 540, 1170, 0, 46},
                                           {"Android", "标准性能", 1080, 2340, 3, 36},
                                           {"Win32", "低性能", 540, 1170, 0, -1},
                                           {"Win32", "标准性能", 1080, 2340, 3, -1}}) {
        // Put back before every press, so that -1 in the Win32 rows shows the button left the rate
        // alone and is not a leftover from the row before.
        engine::Application::SetTargetFrameRate(-1);
        Framework::OSDef::RunOS = c.os;
        Press(c.button);
        EXPECT_EQ(engine::Screen::width(), c.width) << c.os << " " << c.button;
        EXPECT_EQ(engine::Screen::height(), c.height) << c.os << " " << c.button;
        EXPECT_TRUE(engine::Screen::fullScreen());
        EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), c.quality) << c.os << " " << c.button;
        EXPECT_EQ(engine::Application::targetFrameRate(), c.frameRate) << c.os << " " << c.button;
    }
    // The buttons sit against the right edge below the offset.
    Frame();
    for (const auto& control : engine::GuiTestControl::LastPass()) {
        if (control.text == "低性能") {
            EXPECT_EQ(control.rect, (engine::Rect{1080 - 390, 306, 80, 200}));
        }
        if (control.text == "X") {
            EXPECT_EQ(control.rect, (engine::Rect{1080 - 120, 103, 120, 24}));
        }
    }
}

TEST_F(Overlay, TheDeveloperViewAndCollectionButtonsAct) {
    PerformanceDebugger* overlay = AddOverlay();
    ShowBox(overlay);
    Press("强制ResourceCacheGC");
    EXPECT_EQ(log->Count(engine::LogType::Log, "DestroyUnusedResources:"), 1);
    Press("强制LuaStateGC");  // without a script host it has nothing to collect
    Press("打开GM界面");
    // The flag is written to the preferences in memory only; the file must not appear. The same
    // button also closes the box.
    EXPECT_EQ(engine::PlayerPrefs::GetString(PerformanceDebugger::kGmViewFlag), "1");
    EXPECT_FALSE(std::filesystem::exists(Persistent(engine::PlayerPrefs::kFileName))) << "set without saving";
    EXPECT_FALSE(overlay->isShow);
    // The previous button hid the box, and X is drawn only with it, so it has to be opened again
    // first.
    Press("Show Profiler");
    Press("X");
    EXPECT_FALSE(overlay->isShow);
}

TEST_F(Overlay, TheLogButtonUploadsTheGeneralLogAndToasts) {
    httplib::Server server;
    // The handler runs on the server's threads while the test thread polls the list, so every
    // access to the list goes through this mutex.
    std::mutex mutex;
    std::vector<std::string> logs;
    server.Post("/log", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        logs.push_back(req.get_param_value("log"));
        res.set_content("ok", "text/plain");
    });
    std::thread thread;
    const int port = kivtest::StartHttpServer(server, thread);
    ASSERT_GT(port, 0);
    Framework::CLogger::Init();
    engine::SceneObject::Create("http")->AddComponent<Framework::HttpConnection>();
    Framework::CLogger::Log("a line to upload");
    Framework::CLogger::SetWebLogUrl(kivtest::HttpUrl(port, "/log"));

    PerformanceDebugger* overlay = AddOverlay();
    ShowBox(overlay);
    Press("日志");
    // Checked directly after the press, before the wait for the server: the toast reports that the
    // upload was started and does not depend on an answer.
    EXPECT_TRUE(ToastShown(overlay));
    EXPECT_EQ(ToastText(overlay), kPrefix + PerformanceDebugger::kUploadedText);
    // Waits at most 500 * 10 ms, about five seconds, for both uploads. A frame runs on every turn
    // so that whatever the player does per frame keeps going during the wait.
    for (int i = 0; i < 500; ++i) {
        {
            // The inner block releases the lock before the sleep and the frame; held any longer,
            // it would keep the handler from storing a request.
            std::lock_guard lock(mutex);
            if (logs.size() == 2) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Frame();
    }
    // Stopped before the lock is taken, because a handler still waiting for the mutex would
    // otherwise keep the server from finishing while this thread waits for it.
    kivtest::StopHttpServer(server, thread);
    std::lock_guard lock(mutex);
    ASSERT_EQ(logs.size(), 2u);
    // The two requests may arrive in either order, so the line is looked for in both.
    EXPECT_TRUE(logs[0].find("a line to upload") != std::string::npos ||
                logs[1].find("a line to upload") != std::string::npos);
}

TEST_F(Overlay, TheToastShowsErrorsFor66CountedFrames) {
    PerformanceDebugger* overlay = AddOverlay();
    engine::SceneObject* toast = overlay->toast();
    ASSERT_NE(toast, nullptr);
    // Beside TOPMOST under the root, hidden, a white panel with black text on the UI layer.
    EXPECT_EQ(toast->GetName(), PerformanceDebugger::kToastName);
    EXPECT_EQ(toast->transform().parent()->sceneObject().GetName(), "UIROOT");
    EXPECT_EQ(toast->transform().GetSiblingIndex(), 2) << "right after TOPMOST";
    EXPECT_EQ(toast->layer(), engine::LayerMask::NameToLayer("UI"));
    EXPECT_FALSE(toast->activeSelf());
    EXPECT_EQ(toast->GetComponent<engine::Image>()->color(), (engine::Color{1, 1, 1, 0.8f}));
    EXPECT_EQ(overlay->toastText()->fontSize(), 20);
    EXPECT_EQ(overlay->toastText()->font(), engine::Text::BuiltinFont());

    engine::Debug::LogWarning("only a warning");
    EXPECT_FALSE(toast->activeSelf());
    engine::Debug::LogError("first failure");
    EXPECT_TRUE(toast->activeSelf());
    // LogError puts a stack trace of its own after the message, so only the beginning is fixed.
    // The exception further down brings its own trace and is compared whole.
    EXPECT_EQ(ToastText(overlay).rfind(kPrefix + "first failure\n", 0), 0u);
    // Long enough to show that the count restarts. Were these 30 frames carried over to the second
    // toast, it would be gone before the checks below, as 30 + 10 + 56 is well past 66.
    Frames(30);
    // A new toast replaces the text and counts again.
    engine::Debug::LogException("second failure", "at Game.Update ()");
    EXPECT_EQ(ToastText(overlay), kPrefix + "second failure\nat Game.Update ()");
    Frames(10);
    // The count stands while the overlay is stopped; the toast stays.
    overlay->StopRecord();
    Frames(200);
    EXPECT_TRUE(toast->activeSelf());
    EXPECT_EQ(overlay->toastFrames(), 10);
    overlay->StartRecord();
    // 10 frames from before the stop and 56 now make 66, and the toast is still up. The next frame
    // is the one that hides it.
    Frames(56);
    EXPECT_TRUE(toast->activeSelf());
    Frame();
    EXPECT_FALSE(toast->activeSelf());
}

TEST_F(Overlay, OnlyBaseExceptionsToastAndOtherThreadsHandTheirsToTheMainThread) {
    PerformanceDebugger* overlay = AddOverlay();
    // Builds a record with a single stack frame that has no parameters, file or line. It is
    // printed as "  at Game.Battle.Attack ()", which the toast text below expects.
    auto record = [](const char* type, const char* message) {
        auto e = std::make_shared<engine::ExceptionRecord>();
        e->typeName = type;
        e->message = message;
        e->frames.push_back({"Game.Battle", "Attack", {}, "", 0});
        return e;
    };
    // Three calls that must show nothing: a type other than the base one, null arguments, and a
    // base exception while error logging is off. The toast is checked once after all three.
    engine::UnhandledExceptionArgs derived{record("System.InvalidOperationException", "derived"), false};
    overlay->OnUnhandledException(nullptr, &derived);
    overlay->OnUnhandledException(nullptr, nullptr);
    Framework::CLogger::enableErrorLog = false;
    engine::UnhandledExceptionArgs base{record(engine::ExceptionRecord::kBaseType, "base"), false};
    overlay->OnUnhandledException(nullptr, &base);
    // The switch is static, so it must be on again before the worker raises its exception, or
    // nothing would be handed over.
    Framework::CLogger::enableErrorLog = true;
    EXPECT_FALSE(ToastShown(overlay));

    // The lambda refers to locals of the test, which is fine because the thread is joined at once.
    // The join also ensures that the hand-over has happened before the check that nothing is shown
    // yet.
    std::thread worker([&] { overlay->OnUnhandledException(nullptr, &base); });
    worker.join();
    EXPECT_FALSE(ToastShown(overlay)) << "not on the worker thread";
    Frame();
    EXPECT_TRUE(ToastShown(overlay));
    EXPECT_EQ(ToastText(overlay), kPrefix + "base\n  at Game.Battle.Attack ()");

    // Raised through the runtime's event from a worker: the hooks take it to the main thread.
    overlay->ShowToast("cleared");
    std::thread raiser([&] { engine::UnhandledException::Raise(nullptr, base); });
    raiser.join();
    Frame();
    EXPECT_NE(ToastText(overlay).find("base"), std::string::npos) << ToastText(overlay);
}

TEST_F(Overlay, WithoutTheInterfaceRootThereIsAnEngineErrorAndNoHooks) {
    PerformanceDebugger* overlay = AddOverlay(false);
    // The missing root is reported once, at the start. After that both a logged error and a direct
    // ShowToast must pass quietly, without creating the toast object.
    EXPECT_EQ(log->Count(engine::LogType::Error, "UIROOT"), 1);
    EXPECT_EQ(overlay->toast(), nullptr);
    engine::Debug::LogError("later failure");
    overlay->ShowToast("nothing to show it on");
    EXPECT_EQ(engine::SceneObject::Find(PerformanceDebugger::kToastName), nullptr);
    // The box and its buttons still work.
    ShowBox(overlay);
    Press("日志");
}

TEST_F(Overlay, TheMemoryLogGetsOneLineEvery300Seconds) {
    ProfilerTestControl::Set({.totalAllocated = 100 * MB});
    sdk::MemoryStatsStandIn::Register();
    PerformanceDebugger* overlay = AddOverlay();
    overlay->StopRecord();  // the log runs whatever bRun is
    const std::string path = Framework::FileLogRecorder::PathFor(PerformanceDebugger::kMemoryLogName);
    auto lines = [&] { return kivtest::LinesWithTag(kivtest::ReadFile(path), "[INFO："); };
    // 0.02 + 290 = 290.02 s, just short of the interval. The following 10.5 s step goes clearly
    // past 300 s, so rounding in the summed frame times cannot decide the result. The second line
    // is approached the same way.
    Frames(29, 10);
    EXPECT_TRUE(lines().empty());
    Frame(10.5);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].rfind("\tTotalAllocated:\t100.0 MB\tTotalUnused:\t", 0), 0u) << lines()[0];
    Frames(29, 10);
    EXPECT_EQ(lines().size(), 1u);
    Frame(10.5);
    EXPECT_EQ(lines().size(), 2u);
    EXPECT_EQ(path.substr(path.size() - std::string("/memoryinfo.log").size()), "/memoryinfo.log");
}

TEST_F(Overlay, ChartsTakeOnePointASecondAndKeepFifty) {
    ProfilerTestControl::Set({.totalAllocated = 64 * MB, .vexoHeapSize = 32 * MB, .vexoUsedSize = 16 * MB});
    // Puts the chart on the holder itself or on a child of it; the memory chartel is given the
    // child so that the search below its own object is covered as well. The chart has to exist
    // before the chartel is added, because adding it already runs the setup.
    auto chartOn = [](engine::SceneObject* holder, bool inChild) {
        engine::SceneObject* target = holder;
        if (inChild) {
            target = engine::SceneObject::Create("chart");
            target->transform().SetParent(&holder->transform(), false);
        }
        return target->AddComponent<mw::chart::CoordinateChart>();
    };
    engine::SceneObject* fpsObject = engine::SceneObject::Create("fps");
    mw::chart::CoordinateChart* fpsChart = chartOn(fpsObject, false);
    // A serie from before, which the setup has to clear; the serie count of 1 further down proves
    // it is gone.
    fpsChart->AddSerie("left over").AddData(1);
    auto* fps = fpsObject->AddComponent<FPSChartel>();
    engine::SceneObject* memObject = engine::SceneObject::Create("memory");
    mw::chart::CoordinateChart* memChart = chartOn(memObject, true);
    auto* mem = memObject->AddComponent<TotalMemoryChartel>();
    engine::SceneObject* heapObject = engine::SceneObject::Create("heap");
    mw::chart::CoordinateChart* heapChart = chartOn(heapObject, false);
    heapObject->AddComponent<VexoMemoryChartel>();

    // Set up on wake: cleared, titled, series with symbols and a cache of 50.
    EXPECT_EQ(fpsChart->title().text, "FPS");
    EXPECT_EQ(memChart->title().text, "Memory(MB)");
    EXPECT_EQ(heapChart->title().text, "Vexo Memory(MB)");
    ASSERT_EQ(fpsChart->serieCount(), 1u);
    EXPECT_EQ(fpsChart->serie(0).serieName(), "fps");
    ASSERT_EQ(heapChart->serieCount(), 2u);
    EXPECT_EQ(heapChart->serie(0).serieName(), "VexoHeap");
    EXPECT_EQ(heapChart->serie(1).serieName(), "VexoUsed");
    EXPECT_TRUE(heapChart->serie(1).symbolShow());
    EXPECT_EQ(heapChart->serie(1).maxCache(), 50);
    EXPECT_FALSE(fpsChart->legend().show);
    EXPECT_TRUE(memChart->legend().show);
    EXPECT_EQ(fpsChart->yAxis().minMaxType(), mw::chart::AxisMinMaxType::MinMax);
    EXPECT_TRUE(mem->isEnble);

    // 0.75 s give no point yet, and the fourth frame completes the second. 0.25 is exact in
    // binary, so the sum reaches 1.0 without rounding. The value is 4 fps, and the label "4" is
    // the frame number.
    Frames(3, 0.25);
    EXPECT_TRUE(fps->serie()->data().empty());
    Frame(0.25);
    ASSERT_EQ(fps->serie()->data().size(), 1u);
    EXPECT_FLOAT_EQ(fps->serie()->data().back(), 4.0);
    EXPECT_EQ(fpsChart->xAxis().labels().back(), "4");
    EXPECT_DOUBLE_EQ(mem->TotalAllocatedSerie()->data().back(), 64.0);
    EXPECT_DOUBLE_EQ(heapChart->serie(0).data().back(), 32.0);
    EXPECT_DOUBLE_EQ(heapChart->serie(1).data().back(), 16.0);

    // With the first four this makes 240 frames and 60 points, of which the last 50 stay. The
    // oldest kept is point 11, at frame 11 * 4 = 44, and the newest is at frame 240. Labels must
    // be dropped together with the data, or the two would drift apart.
    Frames(59 * 4, 0.25);
    EXPECT_EQ(fps->serie()->data().size(), 50u);
    EXPECT_EQ(fpsChart->xAxis().labels().size(), 50u);
    EXPECT_EQ(fpsChart->xAxis().labels().front(), "44");
    EXPECT_EQ(fpsChart->xAxis().labels().back(), "240");
    EXPECT_DOUBLE_EQ(fpsChart->YMin(), 4.0);

    mem->SetEnabled(false);
    EXPECT_FALSE(mem->isEnble);
    // A chartel with no chart to feed says so and stays idle.
    engine::SceneObject::Create("bare")->AddComponent<FPSChartel>();
    EXPECT_EQ(log->Count(engine::LogType::Error, "no coordinate chart"), 1);
    // Two more seconds, enough for two points, with one chartel disabled and another without a
    // chart: neither may fail when its turn comes.
    Frames(8, 0.25);
}

}  // namespace

namespace {

// A running script host over loose scripts, as the game has one.
class OverlayWithScripts : public Overlay {
protected:
    // Writes the given script as the bootstrap file in the test's temporary folder and starts a
    // host on it. Call it before AddOverlay, as the test below does, so that the host is running
    // when the overlay starts.
    void StartHost(const std::string& bootstrap) {
        const std::filesystem::path scripts = dir.path() / "scripts";
        std::filesystem::create_directories(scripts / "bootstrap");
        kivtest::WriteFile((scripts / "bootstrap" / "starter_lua.lua").string(), bootstrap);
        loader = std::make_unique<Framework::LuaResLoader>();
        engine::SceneObject* go = engine::SceneObject::Create("Lua");
        host = engine::Ref<Framework::LuaClient>(go->AddComponent<Framework::LuaClient>());
        const std::string runtime =
            std::filesystem::weakly_canonical(std::string(KIV_TEST_DATA_DIR) + "/../src/lunex/lua").string();
        host->Init({runtime, scripts.string()}, "bootstrap/starter_lua.lua");
    }
    void TearDown() override {
        // The host sits on a scene object, so it is destroyed while the player still exists; the
        // loader follows, and only then does the base class drop the player. The test on the
        // reference covers a test that never started a host.
        if (host) engine::Object::DestroyImmediate(&host->sceneObject());
        loader.reset();
        Overlay::TearDown();
    }
    lunex::LuaState& L() { return *host->luaState(); }
    // Lua reports its heap in kilobytes with a fraction, hence the division by 1024 where it is
    // compared with the line's megabytes.
    double HeapKilobytes() { return L().GetGlobalFunction("collectgarbage")->Invoke<double>(std::string("count")); }

    std::unique_ptr<Framework::LuaResLoader> loader;
    engine::Ref<Framework::LuaClient> host;
};

TEST_F(OverlayWithScripts, ScriptsSeeTheDeveloperViewFlagAndTheirHeapIsCollectedAndLogged) {
    // Fifty thousand small tables, all held by one global, make a heap whose release is easy to
    // measure. GmFlag falls back to "0", so the test can tell an unset flag from one the button
    // has set.
    StartHost(R"(
        garbage = {}
        for i = 1, 50000 do garbage[i] = { i } end
        function GmFlag() return Framework.LocalStorage.Instance:GetString("OpenGMViewFlag", "0") end
    )");
    PerformanceDebugger* overlay = AddOverlay();
    sdk::JavaRegistry::Register(PerformanceDebugger::kMemoryStatsClass, PerformanceDebugger::kMemoryStatsMethod,
                                [](const std::string&) { return std::string("\tPss:\t1.0 MB"); });

    // The script heap closes the line, in megabytes of whole kilobytes.
    const std::string line = overlay->GetMemory();
    const std::string label = "\tPss:\t1.0 MB\tLuaHeapSize:\t";
    const std::size_t at = line.find(label);
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 3), " MB");
    // The tolerance leaves room for rounding and for what the heap gains between the two readings.
    EXPECT_NEAR(std::stod(line.substr(at + label.size())), HeapKilobytes() / 1024, 0.15);

    ShowBox(overlay);
    // The tables are now unreachable but not yet freed. The drop of 1000 KB asked for below is
    // about 20 bytes for each of them, far less than a Lua table takes, so a full collection
    // clears it easily.
    L().DoString("garbage = nil");
    const double before = HeapKilobytes();
    Press("强制LuaStateGC");
    EXPECT_LT(HeapKilobytes(), before - 1000) << "a full collection of the script heap";

    EXPECT_EQ(L().GetGlobalFunction("GmFlag")->Invoke<std::string>(), "0");
    Press("打开GM界面");
    // The button does not save the preferences to disk, so this shows that scripts read the same
    // values in memory.
    EXPECT_EQ(L().GetGlobalFunction("GmFlag")->Invoke<std::string>(), "1");
}

}  // namespace
