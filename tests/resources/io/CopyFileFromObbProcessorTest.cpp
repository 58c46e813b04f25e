// The copy of listed package files into the persistent folder, read through real file:// web
// requests from a package folder and written to a real persistent folder.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/SceneObject.h"
#include "lunex/LuaState.h"
#include "resources/CopyFileFromObbProcessor.h"
#include "resources/ResTestSupport.h"
#include "resources/ResourceType.h"

namespace {

using namespace std::chrono_literals;
using Framework::CopyFileFromObbProcessor;
using Framework::FileUtils;
namespace fs = std::filesystem;

// Path resolution as the hot update sees it: nothing is a hot-updated file, so only the copy's
// own redirect sends a load to the persistent folder.
class NoHotUpdate : public Framework::ILocalCacheIndex {
public:
    bool IsLocalCacheFile(const std::string&) const override { return false; }
};

// Each test writes a package folder, a persistent folder and a list on the real disk, starts the
// singleton processor and pumps frames until it reports the end of the run. What a run did is then
// read from the files, the log, the resolved addresses and `completions`.
class ObbCopyTest : public restest::ResourceTest {
public:
    // The base goes first because it provides `dir`. The table test calls this again within one
    // test, so the counter and paths are set afresh here, not left to the constructor.
    void SetUp() override {
        restest::ResourceTest::SetUp();
        completions = 0;
        Framework::OSDef::isEditor = false;
        // The .obb name is what lets a run go ahead: with base.apk in its place, a later test sees
        // the run end with nothing to handle.
        engine::Application::SetDataPath(dir.str() + "/app/main.obb");
        // The package folder is read through plain file addresses here.
        FileUtils::SetFILE_SYMBOL("file://");
        FileUtils::SetPackageResRootPath(Package().string() + "/");
        FileUtils::SetLocalCacheIndex(std::make_shared<NoHotUpdate>());
        engine::SceneObject::Create("KIVStarter")->AddComponent<CopyFileFromObbProcessor>();
        obb = CopyFileFromObbProcessor::Instance();
        ASSERT_NE(obb, nullptr);
    }
    void TearDown() override {
        // RunOS is static and some tests switch it to IOS. SetUp in this fixture does not set it,
        // so without this line the next test would start on the wrong platform.
        Framework::OSDef::RunOS = Framework::OSDef::Android;
        Framework::OSDef::isEditor = false;
        restest::ResourceTest::TearDown();
    }

    fs::path Package() const { return dir / "package/Android"; }
    fs::path Local() const { return FileUtils::LocalResRootPath(); }
    // The list lives in Resources, beside the Android folder that holds the listed files and not
    // inside it.
    void List(const std::string& text) { restest::WriteText(dir / "package/Resources/persistent-obb-list.txt", text); }
    std::string Read(const fs::path& p) {
        const auto b = restest::ReadBytes(p);
        return {b.begin(), b.end()};
    }
    CopyFileFromObbProcessor::CompleteCallBack Counter() {
        return CopyFileFromObbProcessor::CompleteCallBack(&completions, [this] { ++completions; });
    }
    // The limit is real time because the web requests are real. On timeout it returns false, so
    // the caller's assertion fails instead of the test hanging. A run that has already finished
    // returns true without a frame.
    bool RunUntilFinished() {
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (!obb->IsProcessFinish()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    std::string Resolved(const std::string& path) { return FileUtils::FullPathForFile(path, Framework::ResourceType::BYTES); }

    CopyFileFromObbProcessor* obb = nullptr;
    int completions = 0;
};

TEST_F(ObbCopyTest, CopiesTheListedFilesAndThenRedirectsThem) {
    restest::WriteText(Package() / "a.txt", "alpha");
    // 70000 bytes is more than one 64 KiB block (65536), and the same number is expected in the
    // size log line below.
    restest::WriteText(Package() / "sub/b.bin", std::string(70000, 'b'));
    restest::WriteText(Package() / "c.txt", "package copy");
    // The two copies of c.txt differ in text, so reading the local one afterwards shows whether it
    // was overwritten.
    restest::WriteText(Local() / "c.txt", "already local");
    // The list mixes padding, an empty line, a CRLF ending, a line of blanks and a last line
    // without a newline. It must come down to a.txt, sub/b.bin and c.txt, and c.txt then drops out
    // because it is already local.
    List("  a.txt  \n\nsub/b.bin\r\n   \nc.txt");

    EXPECT_EQ(Resolved("a.txt"), "file://" + Package().string() + "/a.txt");
    obb->StartProcess(Counter());
    // StartProcess returns with the copy still open; the work needs frames to go on.
    EXPECT_FALSE(obb->IsProcessFinish());
    ASSERT_TRUE(RunUntilFinished());
    EXPECT_EQ(completions, 1);

    EXPECT_EQ(Read(Local() / "a.txt"), "alpha");
    EXPECT_EQ(Read(Local() / "sub/b.bin"), std::string(70000, 'b'));
    EXPECT_EQ(Read(Local() / "c.txt"), "already local");  // left out of the list: never copied
    EXPECT_TRUE(obb->IsPersistentObbFile("a.txt"));
    EXPECT_TRUE(obb->IsPersistentObbFile("sub/b.bin"));
    EXPECT_FALSE(obb->IsPersistentObbFile("c.txt"));
    // The lookup takes the trimmed name exactly, so the padded spelling from the list is not
    // found.
    EXPECT_FALSE(obb->IsPersistentObbFile(" a.txt"));
    EXPECT_EQ(Resolved("a.txt"), "file://" + Local().string() + "a.txt");
    EXPECT_EQ(Resolved("sub/b.bin"), "file://" + Local().string() + "sub/b.bin");
    EXPECT_EQ(log->Infos("CopyFileFromObbProcessor StartCopy, obbPath = a.txt"), 1);
    EXPECT_EQ(log->Infos("outFullPath = " + Local().string() + "sub/b.bin. file size = 70000"), 1);
    EXPECT_EQ(log->Errors(), 0);

    // A second run keeps the list and copies the same files again; the first callback is spent.
    fs::remove(Local() / "a.txt");
    // a.txt was deleted just before, so its return can only come from this run. With no callback
    // passed, a count still at 1 shows that the first one was not kept.
    obb->StartProcess(std::nullopt);
    ASSERT_TRUE(RunUntilFinished());
    EXPECT_EQ(log->Infos("这个配置已经加载过了一次，不用重新加载！"), 1);
    EXPECT_EQ(Read(Local() / "a.txt"), "alpha");
    EXPECT_EQ(completions, 1);
}

TEST_F(ObbCopyTest, FailedReadOrWriteEndsTheFileWithoutRedirectingIt) {
    restest::WriteText(Package() / "good.txt", "fine");
    restest::WriteText(Package() / "blocked/x.txt", "cannot be written");
    // A plain file named "blocked" stands where the folder is needed, so blocked/x.txt is read
    // from the package but cannot be written.
    restest::WriteText(Local() / "blocked", "a file where the folder should be");
    List("good.txt\nmissing.txt\nblocked/x.txt\n");

    obb->StartProcess(Counter());
    ASSERT_TRUE(RunUntilFinished());
    // Two of the three files failed, yet the callback ran once: it reports the end of the run, not
    // success, and does not run per file.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Read(Local() / "good.txt"), "fine");
    EXPECT_EQ(log->Errors("CopyFileFromObbProcessor StartCopy, fullObbPath = file://" + Package().string() +
                          "/missing.txt failed, www errorMsg="),
              1);
    EXPECT_EQ(log->Errors(Local().string() + "blocked"), 1);

    // Loads of the two failed files keep reading the package, which has one of them.
    EXPECT_TRUE(obb->IsPersistentObbFile("good.txt"));
    EXPECT_FALSE(obb->IsPersistentObbFile("missing.txt"));
    EXPECT_FALSE(obb->IsPersistentObbFile("blocked/x.txt"));
    EXPECT_EQ(Resolved("good.txt"), "file://" + Local().string() + "good.txt");
    EXPECT_EQ(Resolved("blocked/x.txt"), "file://" + Package().string() + "/blocked/x.txt");
    EXPECT_FALSE(fs::exists(Local() / "missing.txt"));
    // A failed write must not leave a partly written temporary file in the persistent folder.
    for (const auto& e : fs::recursive_directory_iterator(Local())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }

    // Once the file can be written, a new run copies it and redirects it again.
    fs::remove(Local() / "blocked");
    obb->StartProcess(Counter());
    ASSERT_TRUE(RunUntilFinished());
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(obb->IsPersistentObbFile("blocked/x.txt"));
    EXPECT_EQ(Read(Local() / "blocked/x.txt"), "cannot be written");
}

TEST_F(ObbCopyTest, RunsWithNothingToCopyFinishAtOnce) {
    struct Case {
        const char* name;
        // The table's lambdas capture nothing, so the fixture is handed in as an argument.
        std::function<void(ObbCopyTest&)> arrange;
        const char* line;
    };
    const Case cases[] = {
        {"not a phone", [](ObbCopyTest&) { Framework::OSDef::RunOS = Framework::OSDef::IOS; }, "不是obb的包，不用处理!"},
        {"no expansion file", [](ObbCopyTest&) { engine::Application::SetDataPath("/data/app/base.apk"); }, "不是obb的包，不用处理!"},
        {"no list", [](ObbCopyTest&) {}, "加载文件列表失败"},
        {"all local", [](ObbCopyTest& t) {
             restest::WriteText(t.Local() / "here.txt", "x");
             t.List("here.txt\n");
         }, "没有需要从obb中拷贝到外部目录的资源!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp once, so each case tears that down and builds a new log and
        // processor, as the log counts below are exact. The last case stays set up for gtest's own
        // TearDown.
        TearDown();
        SetUp();
        c.arrange(*this);
        obb->StartProcess(Counter());
        // No frame has run: these runs finish, and call back, inside StartProcess.
        EXPECT_TRUE(obb->IsProcessFinish());
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(log->Infos(c.line), 1);
        // Being listed and present locally is not enough; the "all local" case shows that a file
        // counts only when the processor copied it.
        EXPECT_FALSE(obb->IsPersistentObbFile("here.txt"));
        EXPECT_EQ(log->Errors("缺少文件：Resources/obb-move-list.manifest!!!"), std::string(c.name) == "no list" ? 1 : 0);
    }
}

TEST_F(ObbCopyTest, ScriptCallbackGetsItsTableAndAThrowingCallbackIsLogged) {
    lunex::LuaState L;
    L.DoString("calls = 0; owner = {} function done(self) calls = calls + 1; self.called = true end");
    // On this platform the run ends inside StartProcess, so the script callback can be checked
    // without frames.
    Framework::OSDef::RunOS = Framework::OSDef::IOS;
    // The table is passed to the function as `self`, which is how `owner.called` gets set.
    obb->StartProcess(L.GetGlobalFunction("done"), L.GetGlobalTable("owner"));
    obb->StartProcess(std::nullopt);  // the script callback was spent
    L.DoString("assert(calls == 1 and owner.called)");

    // The exception must stay inside StartProcess: the run still counts as finished and the text
    // is logged once.
    obb->StartProcess(CopyFileFromObbProcessor::CompleteCallBack(&completions, [] { throw std::runtime_error("callback broke"); }));
    EXPECT_TRUE(obb->IsProcessFinish());
    EXPECT_EQ(log->Errors("callback broke"), 1);
}

}  // namespace
