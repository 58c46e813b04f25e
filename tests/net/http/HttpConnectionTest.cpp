/*
 * Tests of HttpConnection and its script wrapper against a real HTTP server that runs in its own
 * thread. The test thread drives the engine frame by frame, each frame with a game time the test
 * picks, while the server answers in real time, so waiting for an answer means running frames
 * until a condition holds. Callbacks add what they got, with the frame number, to a shared list,
 * which shows how often and when they ran. Request time-outs are checked in game time, the web
 * request wait in real time on the player's clock. The script tests repeat the main cases through
 * Lua and read the results back from script globals.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/CLogger.h"
#include "core/LoggerTestSupport.h"
#include "engine/Time.h"
#include "lunex/LuaState.h"
#include "net/HttpConnection.h"
#include "net/HttpConnectionWrap.h"
#include "startup/DelegateFactoryUtil.h"
#include "support/HttpTestServer.h"
#include "support/ScriptTestSupport.h"

using namespace std::chrono_literals;
using Framework::CLogger;
using Framework::HttpConnection;

namespace {

// A real HTTP server on 127.0.0.1 in a thread of its own.
class TestServer {
public:
    // Handlers run on the server's threads, so those that touch release_ or posts_ take mutex_
    // first.
    TestServer() {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        server_.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
        });
        server_.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            // The wait gives up the lock, so form posts and Posts() go on meanwhile. It ends after
            // 10 s even if no test calls Release, and at once when release_ is already set.
            released_.wait_for(lock, 10s, [this] { return release_; });
            res.set_content("late", "text/plain");
        });
        server_.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            posts_.push_back({req.get_header_value("Content-Type"), {}});
            // httplib keeps params sorted by key, so fields come out in key order and not in the
            // order they were sent.
            for (const auto& [k, v] : req.params) posts_.back().fields.emplace_back(k, v);
            res.set_content("got " + std::to_string(req.params.size()), "text/plain");
        });
        port_ = kivtest::StartHttpServer(server_, thread_);
    }
    // Release comes first: a /hang handler still waiting could otherwise hold up the shutdown for
    // the rest of its 10 s.
    ~TestServer() {
        Release();
        kivtest::StopHttpServer(server_, thread_);
    }
    std::string Url(const std::string& path) const { return kivtest::HttpUrl(port_, path); }
    void Release() {
        std::lock_guard lock(mutex_);
        release_ = true;
        released_.notify_all();
    }
    struct Post {
        std::string contentType;
        std::vector<std::pair<std::string, std::string>> fields;
    };
    // Returns a copy taken under the lock, so a test can look at it while handlers go on adding
    // posts.
    std::vector<Post> Posts() {
        std::lock_guard lock(mutex_);
        return posts_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::vector<Post> posts_;
};

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind lets the system choose a free one; getsockname then tells which.
    // The socket never listens and is closed before the port is returned, so connecting to it is
    // refused.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// One call of a callback, with the frame count at that moment.
struct Outcome {
    bool success;
    std::string text;
    int frame;
};

}  // namespace

class HttpConnectionTest : public kivtest::LoggerTest {
protected:
    void SetUp() override {
        LoggerTest::SetUp();
        connection = engine::SceneObject::Create("start")->AddComponent<HttpConnection>();
    }

    // Appends and never overwrites, so a callback that runs twice shows up as two outcomes.
    Framework::HttpConnCallback Record() {
        return [this](bool ok, const std::string& text) { outcomes.push_back({ok, text, engine::Time::frameCount()}); };
    }
    // Frames of `dt` game seconds, with real time passing between them, until pred or 5 s.
    bool FramesUntil(const std::function<bool()>& pred, double dt = 0.02) {
        // The limit is in real time because the server answers in real time, however much game
        // time the frames add. At least one frame runs before pred is first asked.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            Frame(dt);
            if (pred()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    TestServer server;
    HttpConnection* connection = nullptr;
    std::vector<Outcome> outcomes;
};

TEST_F(HttpConnectionTest, AnswersAndFailuresReachTheCallbackOnce) {
    struct Case {
        std::string url;
        bool success;
        std::string text;
    };
    // An empty body still counts as success. A 404 fails with the status line as its text, not
    // with the page's body.
    const std::vector<Case> cases = {
        {server.Url("/hello"), true, "hello"},
        {server.Url("/empty"), true, ""},
        {server.Url("/missing"), false, "HTTP/1.1 404 Not Found"},
    };
    for (const auto& c : cases) {
        outcomes.clear();
        connection->RequestWithForm(c.url, nullptr, Record(), 10);
        ASSERT_TRUE(FramesUntil([&] { return !outcomes.empty(); })) << c.url;
        // Three more frames give a wrong second call the chance to show.
        Frames(3);
        ASSERT_EQ(outcomes.size(), 1u) << c.url;
        EXPECT_EQ(outcomes[0].success, c.success) << c.url;
        EXPECT_EQ(outcomes[0].text, c.text) << c.url;
    }
}

TEST_F(HttpConnectionTest, RefusedConnectionFailsWithTheTransportError) {
    connection->RequestWithForm("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", nullptr, Record(), 10);
    ASSERT_TRUE(FramesUntil([&] { return !outcomes.empty(); }));
    EXPECT_FALSE(outcomes[0].success);
    // The wording of the transport error is left open; it only has to be there and differ from the
    // time-out's text.
    EXPECT_NE(outcomes[0].text, "timeout");
    EXPECT_FALSE(outcomes[0].text.empty());
}

TEST_F(HttpConnectionTest, FormIsPostedUrlEncoded) {
    engine::WebForm form;
    // The space and the ampersand need escaping: a bare & would split the value and the server
    // would count three fields, not two.
    form.AddField("name", "Ari & Bo");
    form.AddField("city", "東京");
    connection->RequestWithForm(server.Url("/form"), &form, Record(), 10);
    ASSERT_TRUE(FramesUntil([&] { return !outcomes.empty(); }));
    EXPECT_TRUE(outcomes[0].success);
    EXPECT_EQ(outcomes[0].text, "got 2");
    const auto posts = server.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].contentType, "application/x-www-form-urlencoded");
    // City comes before name, though it was added later, because the server reports fields by key.
    EXPECT_EQ(posts[0].fields, (std::vector<std::pair<std::string, std::string>>{{"city", "東京"}, {"name", "Ari & Bo"}}));
}

TEST_F(HttpConnectionTest, UnansweredRequestEndsWithTheTimeOutInGameTime) {
    Frame(0.1);
    connection->RequestWithForm(server.Url("/hang"), nullptr, Record(), 0.35f);
    // 0.1 counted in the caller's frame, then 0.1 a frame: over 0.35 after the third frame.
    Frames(3, 0.1);
    EXPECT_TRUE(outcomes.empty());
    // The time is tested before the frame's own share is added: the third frame tests 0.3 and
    // leaves 0.4, so the fourth is the first to find more than 0.35.
    Frame(0.1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].success);
    EXPECT_EQ(outcomes[0].text, "timeout");
    // The answer that now comes in late must not reach the callback a second time.
    server.Release();
    Frames(5);
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(HttpConnectionTest, TimeOutEdges) {
    Frame(0.02);
    const int frame = engine::Time::frameCount();
    // Nothing is counted yet at the first test, and 0 is already over -1, so the callback runs
    // before RequestWithForm returns.
    connection->RequestWithForm(server.Url("/hang"), nullptr, Record(), -1);
    ASSERT_EQ(outcomes.size(), 1u);  // in the caller's frame
    EXPECT_EQ(outcomes[0].text, "timeout");
    EXPECT_EQ(outcomes[0].frame, frame);

    // 0 is not over 0 in the caller's frame; the next frame finds 0.02 counted and ends the
    // request.
    connection->RequestWithForm(server.Url("/hang"), nullptr, Record(), 0);
    EXPECT_EQ(outcomes.size(), 1u);
    Frame(0.02);
    ASSERT_EQ(outcomes.size(), 2u);  // the next frame
    EXPECT_EQ(outcomes[1].text, "timeout");
    EXPECT_EQ(outcomes[1].frame, frame + 1);
}

TEST_F(HttpConnectionTest, CompletionIsTestedBeforeTheTimeOut) {
    Frame(1.0);
    engine::WebForm form;
    form.AddField("a", "1");
    connection->RequestWithForm(server.Url("/form"), &form, Record(), 0.5f);  // 1 s counted already
    // No frame until the answer is in: the next frame sees it done although the time is up.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (server.Posts().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
    // The server notes the post before its answer is sent, so the answer gets some more time to
    // reach the client.
    std::this_thread::sleep_for(300ms);
    Frame(1.0);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].success);
    EXPECT_EQ(outcomes[0].text, "got 1");
}

TEST_F(HttpConnectionTest, FrozenGameTimeNeverTimesOut) {
    // With a scale of 0 each frame adds no game time, so 30 frames of 1 s still leave the count at
    // 0, below 0.05.
    engine::Time::SetTimeScale(0);
    connection->RequestWithForm(server.Url("/hang"), nullptr, Record(), 0.05f);
    Frames(30, 1.0);
    EXPECT_TRUE(outcomes.empty());
    server.Release();
    ASSERT_TRUE(FramesUntil([&] { return !outcomes.empty(); }, 1.0));
    EXPECT_TRUE(outcomes[0].success);
    EXPECT_EQ(outcomes[0].text, "late");
}

TEST_F(HttpConnectionTest, RealTimeWaitEndsAfterItsSecondsWhileGameTimeIsFrozen) {
    engine::Time::SetTimeScale(0);
    auto request = engine::WebRequest::Get(server.Url("/hang"));
    const Framework::WaitWebRequestWithTimeout wait =
        Framework::WebRequestExtensions::SendWebRequestWithTimeout(request, 5);
    bool resumed = false;
    // The routine is called once to get the wait and again when the wait is over; step tells the
    // two calls apart. The wait is captured by value, resumed by reference.
    connection->StartRoutine([&, wait, step = 0]() mutable {
        if (step++ == 0) return wait.AsWait();
        resumed = true;
        return engine::Wait::Done();
    });
    Frames(4, 1.0);  // 4 s of real time on the player's clock
    EXPECT_FALSE(resumed);
    Frames(2, 1.0);
    EXPECT_TRUE(resumed);
    // The wait ended by time alone: resuming does not mean that the request is finished.
    EXPECT_FALSE(request->isDone());
}

TEST_F(HttpConnectionTest, LogUploadPostsTheCurrentAndThePreviousGeneralLog) {
    // A general log left by the previous run: this run's logger copies it on first use.
    CLogger::ResetForTesting();
    // The file has to be there before Init and the first log call, or there would be no earlier
    // log to keep.
    kivtest::WriteFile(Persistent("quillan.log"), "[INFO：2026-1-3 7:5:0]earlier run\r\n");
    CLogger::Init();
    // A new connection component registers the upload path with the restarted logger.
    engine::Object::DestroyImmediate(connection);
    connection = engine::SceneObject::Create("start2")->AddComponent<HttpConnection>();
    ASSERT_EQ(HttpConnection::Instance(), connection);
    CLogger::Log("this run");
    CLogger::LogTimeStamp("boot");
    CLogger::SetWebLogUrl(server.Url("/form"));
    CLogger::SendGeneralLogToWeb();
    CLogger::SendTimeLogToWeb();
    // Three posts are due: the current general log, the previous one and the time log.
    ASSERT_TRUE(FramesUntil([&] { return server.Posts().size() == 3; }));
    const auto posts = server.Posts();
    std::vector<std::string> logs;
    std::string timeLog;
    for (const auto& p : posts) {
        EXPECT_EQ(p.contentType, "application/x-www-form-urlencoded");
        ASSERT_EQ(p.fields.size(), 1u);
        if (p.fields[0].first == "log") logs.push_back(p.fields[0].second);
        if (p.fields[0].first == "time") timeLog = p.fields[0].second;
    }
    ASSERT_EQ(logs.size(), 2u);
    const std::string prev = std::string(Framework::FileLogRecorder::kPrevMarker) + "[INFO：2026-1-3 7:5:0]earlier run\r\n";
    // The two general logs may arrive in either order, so the previous one is known by its exact
    // text and the other is taken as the current one.
    const bool currentFirst = logs[0] != prev;
    const std::string& current = currentFirst ? logs[0] : logs[1];
    EXPECT_EQ(currentFirst ? logs[1] : logs[0], prev);
    EXPECT_NE(current.find("]this run\r\n"), std::string::npos);
    EXPECT_NE(timeLog.find("]boot[elapsedMs="), std::string::npos);
}

// Scripts reach the connection through its real wrapper in a real script state.
class HttpConnectionScriptTest : public HttpConnectionTest {
protected:
    void SetUp() override {
        HttpConnectionTest::SetUp();
        kivtest::RegisterInFramework(L, &SingletonScenelet_Framework_HttpConnectionWrap::Register,
                                        &Framework_HttpConnectionWrap::Register);
        // Script functions become callbacks through the delegate factory.
        Framework::DelegateFactoryUtil::Init();
        // The server's port is known only at run time, so scripts build their URLs from this
        // global.
        lua_pushstring(L.L(), server.Url("").c_str());
        lua_setglobal(L.L(), "base");
    }
    std::string Error(const std::string& code) { return kivtest::ScriptError(L, code); }
    // A global not yet set reads as "<nil>", which lets a test wait for a script callback to set
    // it. The text is copied before the pop, as Lua may free the string once it is off the stack.
    std::string Global(const char* name) {
        lua_getglobal(L.L(), name);
        std::string v = lua_isnil(L.L(), -1) ? "<nil>" : lua_tostring(L.L(), -1);
        lua_pop(L.L(), 1);
        return v;
    }
    lunex::LuaState L;
};

TEST_F(HttpConnectionScriptTest, RequestWithFormCallsTheScriptFunction) {
    // The three calls leave out the time-out, give one, and leave out the callback as well. An
    // empty error text means that the script ran through.
    ASSERT_EQ(Error(R"(
        local c = Framework.HttpConnection.Instance
        assert(Framework.HttpConnection.Exists)
        c:RequestWithForm(base .. "/hello", nil, function(ok, text) got = tostring(ok) .. ":" .. text end)
        c:RequestWithForm(base .. "/hang", nil, function(ok, text) late = tostring(ok) .. ":" .. text end, 0.1)
        c:RequestWithForm(base .. "/hello", nil)
    )"), "");
    ASSERT_TRUE(FramesUntil([&] { return Global("got") != "<nil>" && Global("late") != "<nil>"; }));
    EXPECT_EQ(Global("got"), "true:hello");
    EXPECT_EQ(Global("late"), "false:timeout");

    // No arguments at all, a number in place of the form, and a number in place of the callback:
    // each must raise the wrapper's argument error.
    for (const char* bad : {"Framework.HttpConnection.Instance:RequestWithForm()",
                            "Framework.HttpConnection.Instance:RequestWithForm(base, 5)",
                            "Framework.HttpConnection.Instance:RequestWithForm(base, nil, 7)"}) {
        EXPECT_NE(Error(bad).find("invalid arguments to method: Framework.HttpConnection.RequestWithForm"), std::string::npos)
            << bad;
    }
}
