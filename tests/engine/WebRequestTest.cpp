/*
 * Sends web requests to a real HTTP server on the loopback address and checks what a caller sees:
 * result, code, body, progress and callbacks. Transfers run in the background, but their outcome
 * reaches a request during a service tick, so most tests send and then tick through TickUntil or
 * Finish, while the routine test steps a Player. Each test has its own server and scratch folder;
 * the injected rules are shared by the process and cleared around each test. The server notes
 * paths and headers under a mutex, because its handlers run on other threads than the test that
 * reads them.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/Component.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/ServiceLoop.h"
#include "engine/WebRequest.h"
#include "engine/WebRequestTestControl.h"
#include "support/HttpTestServer.h"

namespace {

using namespace std::chrono_literals;
using engine::WebRequest;
using Result = engine::WebRequest::Result;

// Deterministic content of the given size.
std::string Pattern(size_t size) {
    // Each byte depends on its index alone, so a shorter pattern is a prefix of a longer one.
    // Stepping by 7 and shifting by one more every 251 bytes makes a misplaced slice visible:
    // index 0 gives 'a', index 1 'h', and index 251 gives (1757 + 1) % 26 = 16, 'q'.
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

// 65536 bytes, the total that the Content-Range check expects.
const std::string kData = Pattern(64 * 1024);
// 64 chunks of 4096 bytes. With a pause of 2 ms before each, the stream lasts at least 128 ms,
// long enough for a test to act in the middle of it.
constexpr size_t kStreamSize = 256 * 1024;
constexpr size_t kStreamChunk = 4096;

// A real HTTP server on 127.0.0.1 in a thread of its own.
class TestServer {
public:
    // The routes and the recording hook are all set before the server starts, since its threads
    // read them from then on.
    TestServer() {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            // Lets a test tell this answer from others, such as the redirect that leads here.
            res.set_header("X-Kind", "greeting");
            res.set_content("hello world", "text/plain");
        });
        server_.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
        server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        // Ranges of this one are served by the library: 206 with the asked-for slice.
        server_.Get("/data", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kData, "application/octet-stream");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such file", "text/plain");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // The limit bounds the wait if nobody releases it. It is well above the one-second
            // time-out that a request to this path is tested with.
            WaitReleased(10s);
            res.set_content("late", "text/plain");
        });
        // A body sent in small pieces with pauses, so that a transfer is seen in progress.
        server_.Get("/stream", [this](const httplib::Request&, httplib::Response& res) {
            // The full size is announced up front, which lets the client express progress as a
            // fraction.
            res.set_content_provider(kStreamSize, "application/octet-stream",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // Returning false breaks off the body, so a server that
                                         // is shutting down does not have to send the rest.
                                         if (released_) return false;
                                         std::this_thread::sleep_for(2ms);
                                         size_t n = std::min(length, kStreamChunk);
                                         // The pattern is built from index 0 and its start cut
                                         // off, so that the pieces join up to
                                         // Pattern(kStreamSize). At offset 4096 it builds 8192
                                         // bytes and sends the second half.
                                         std::string chunk = Pattern(offset + n).substr(offset);
                                         return sink.write(chunk.data(), chunk.size());
                                     });
        });
        server_.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            std::string echo;
            // The parameters are already decoded here, so the echo shows what the server
            // understood, not what was sent.
            for (const auto& [k, v] : req.params) echo += k + "=" + v + "\n";
            {
                std::lock_guard lock(mutex_);
                lastContentType_ = req.get_header_value("Content-Type");
            }
            res.set_content(echo, "text/plain");
        });
        server_.Post("/upload", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::to_string(req.body.size()), "text/plain");
        });
        // Recorded before the handler answers: the logger runs only after the answer is sent, by
        // when the client may already have looked.
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex_);
            // Runs for each request before it is routed, so the second request of a followed
            // redirect is recorded too.
            hits_.push_back(req.path);
            // Overwritten by each request; a test that reads it must not have sent another one
            // since.
            lastRange_ = req.get_header_value("Range");
            // Passes the request on to the normal routes; any other answer would end it here.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        port_ = kivtest::StartHttpServer(server_, thread_);
    }

    ~TestServer() {
        // Must come before the stop: a handler waiting in /slow would otherwise hold up the
        // shutdown until its limit.
        Release();
        kivtest::StopHttpServer(server_, thread_);
    }

    std::string Url(const std::string& path) const { return kivtest::HttpUrl(port_, path); }

    void Release() {
        {
            // Changing the flag under the mutex keeps a waiter from missing the wake-up between
            // testing the flag and going to sleep.
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        cv_.notify_all();
    }

    int Hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count(hits_.begin(), hits_.end(), path));
    }
    std::string LastRange() {
        std::lock_guard lock(mutex_);
        return lastRange_;
    }
    std::string LastContentType() {
        std::lock_guard lock(mutex_);
        return lastContentType_;
    }

private:
    // Returns on release or when the limit has passed, without telling which; a handler then
    // answers in either case. The predicate covers spurious wake-ups and a release that came
    // before the wait.
    void WaitReleased(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, limit, [this] { return released_.load(); });
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    // Atomic because the stream's content provider reads it without taking the mutex.
    std::atomic<bool> released_{false};
    std::vector<std::string> hits_;
    std::string lastRange_;
    std::string lastContentType_;
};

// Writes a fresh self-signed certificate for 127.0.0.1 and its key.
void WriteSelfSignedCertificate(const std::filesystem::path& certPath, const std::filesystem::path& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from now for an hour, so that a refusal is about trust and not about dates.
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    // This name belongs to the certificate; entries added through it change the certificate, and
    // it is not freed separately.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    // Issuer and subject are the same and the key signs itself, so the certificate leads to no
    // authority a client knows.
    X509_set_issuer_name(cert, name);
    // The signature covers the fields above, so it has to come after them.
    X509_sign(cert, key, EVP_sha256());
    FILE* f = std::fopen(certPath.c_str(), "wb");
    PEM_write_X509(f, cert);
    std::fclose(f);
    f = std::fopen(keyPath.c_str(), "wb");
    // No cipher and no passphrase: the key is written unencrypted, and the server can load it
    // without a prompt.
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    // The certificate holds its own reference to the key, so both are released here.
    X509_free(cert);
    EVP_PKEY_free(key);
}

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort() {
    // The socket is bound but not listening, and it is closed before the port is returned, so a
    // connection there is refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one; getsockname then reads back which.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Runs frames until `done` holds; false when it does not within the limit.
bool TickUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before each tick, so one that already holds costs no tick, and a
    // condition that collects samples gets a last one in the state that ended the wait.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        engine::ServiceLoop::Tick();
        // Gives the transfer's thread time to get on between ticks.
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// True means done, not successful: failed and aborted requests are done too, so callers check the
// result afterwards.
bool Finish(const std::shared_ptr<WebRequest>& r, std::chrono::milliseconds limit = 10s) {
    return TickUntil([&] { return r->isDone(); }, limit);
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces existing content; the file is closed when the statement ends and can be read at once.
void WriteFile(const std::filesystem::path& p, const std::string& content) {
    std::ofstream(p, std::ios::binary) << content;
}

class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ServiceLoop::Reset();
        engine::WebRequestTestControl::Clear();
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("kiv-web-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that was cut short may have left a folder of the same name.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        engine::WebRequestTestControl::Clear();
        std::filesystem::remove_all(dir_);
    }

    // Built before SetUp and destroyed after TearDown, so each test starts with no recorded hits
    // and the server outlives the requests local to the test body.
    TestServer server_;
    std::filesystem::path dir_;
};

TEST_F(WebRequestTest, GetCompletesOnTheMainThreadDuringTick) {
    auto r = WebRequest::Get(server_.Url("/hello"));
    int callbacks = 0;
    r->OnCompleted([&](WebRequest& done) {
        ++callbacks;
        EXPECT_TRUE(done.isDone());
    });
    auto op = r->SendWebRequest();
    EXPECT_EQ(op->webRequest(), r);

    // The answer arrives at once on 127.0.0.1, but nothing changes until a frame's service step.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(r->isDone());
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(r->result(), Result::InProgress);

    ASSERT_TRUE(Finish(r));
    EXPECT_EQ(r->result(), Result::Success);
    EXPECT_EQ(r->error(), "");
    EXPECT_FALSE(r->isNetworkError());
    EXPECT_FALSE(r->isHttpError());
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->data(), "hello world");
    // Header names are looked up without regard to case: the server sent X-Kind. An absent header
    // reads as empty.
    EXPECT_EQ(r->GetResponseHeader("x-kind"), "greeting");
    EXPECT_EQ(r->GetResponseHeader("X-Absent"), "");
    EXPECT_EQ(r->downloadProgress(), 1.0f);
    EXPECT_EQ(r->downloadedBytes(), 11u);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(callbacks, 1);

    // A handler added afterwards runs at once; later frames report nothing more.
    r->OnCompleted([&](WebRequest&) { ++callbacks; });
    // The extra tick shows that neither handler is called again: one call each makes two.
    engine::ServiceLoop::Tick();
    EXPECT_EQ(callbacks, 2);
}

TEST_F(WebRequestTest, EmptyBodiesAndRedirectsSucceed) {
    auto empty = WebRequest::Get(server_.Url("/empty"));
    auto moved = WebRequest::Get(server_.Url("/redirect"));
    empty->SendWebRequest();
    moved->SendWebRequest();
    ASSERT_TRUE(Finish(empty));
    ASSERT_TRUE(Finish(moved));
    EXPECT_EQ(empty->result(), Result::Success);
    EXPECT_EQ(empty->data(), "");
    EXPECT_EQ(moved->result(), Result::Success);
    // The redirect was followed, so its own status does not show.
    EXPECT_EQ(moved->responseCode(), 200);
    EXPECT_EQ(moved->data(), "hello world");
    EXPECT_EQ(moved->GetResponseHeader("X-Kind"), "greeting");  // headers of the last answer
}

TEST_F(WebRequestTest, PostSendsFormFieldsUrlEncoded) {
    // Fields are encoded in the order they were added. A blank becomes '+', so a real '+' has to
    // be %2B to survive; other characters are escaped per UTF-8 byte, which gives the first
    // Chinese character three escapes, %E5%90%8D.
    engine::WebForm form;
    form.AddField("log", "line 1\r\nline 2 & more = 100%");
    form.AddField("level", 3);
    form.AddField("名字", "值+");
    EXPECT_EQ(form.Encode(), "log=line+1%0D%0Aline+2+%26+more+%3D+100%25&level=3&%E5%90%8D%E5%AD%97=%E5%80%BC%2B");

    auto r = WebRequest::Post(server_.Url("/form"), form);
    r->SendWebRequest();
    ASSERT_TRUE(Finish(r));
    ASSERT_EQ(r->result(), Result::Success) << r->error();
    EXPECT_EQ(server_.LastContentType(), "application/x-www-form-urlencoded");
    // The server's view of the fields (its map orders them by name).
    EXPECT_EQ(r->data(), "level=3\nlog=line 1\r\nline 2 & more = 100%\n名字=值+\n");
}

TEST_F(WebRequestTest, RangeHeaderGetsPartialContent) {
    auto r = WebRequest::Get(server_.Url("/data"));
    // Both ends of a byte range are included, so 1000-1999 is 1000 bytes, the slice compared
    // below.
    r->SetRequestHeader("Range", "bytes=1000-1999");
    r->SendWebRequest();
    ASSERT_TRUE(Finish(r));
    EXPECT_EQ(server_.LastRange(), "bytes=1000-1999");
    EXPECT_EQ(r->result(), Result::Success);
    EXPECT_EQ(r->responseCode(), 206);
    EXPECT_EQ(r->data(), kData.substr(1000, 1000));
    EXPECT_EQ(r->GetResponseHeader("Content-Range"), "bytes 1000-1999/65536");
}

TEST_F(WebRequestTest, FailuresReportTheirKindCodeAndText) {
    // The code is 0 where no HTTP answer came; the error is then the client's own text instead of
    // the status line.
    struct Case {
        const char* name;
        std::string url;
        int timeout;
        Result result;
        long code;
        std::string error;
    };
    // The port 99999999 is above the largest possible, 65535. The URL with a NUL is given an
    // explicit length of 7 to keep what follows the NUL; cut there, it would be a valid address
    // and end in a 404 instead of a malformed URL.
    const Case cases[] = {
        {"404", server_.Url("/missing"), 0, Result::ProtocolError, 404, "HTTP/1.1 404 Not Found"},
        {"refused", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", 0, Result::ConnectionError, 0,
         "Cannot connect to destination host"},
        {"time-out", server_.Url("/slow"), 1, Result::ConnectionError, 0, "Request timeout"},
        {"unsupported scheme", "ftp://127.0.0.1/x", 0, Result::ConnectionError, 0, "Unsupported protocol"},
        {"malformed", "http://127.0.0.1:99999999/x", 0, Result::ConnectionError, 0, "Malformed URL"},
        {"embedded NUL", server_.Url("/missing") + std::string("\0/hello", 7), 0, Result::ConnectionError, 0,
         "Malformed URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = WebRequest::Get(c.url);
        r->SetTimeout(c.timeout);
        r->SendWebRequest();
        ASSERT_TRUE(Finish(r));
        EXPECT_EQ(r->result(), c.result);
        // The two flags follow from the result, and no row sets both.
        EXPECT_EQ(r->isNetworkError(), c.result == Result::ConnectionError);
        EXPECT_EQ(r->isHttpError(), c.result == Result::ProtocolError);
        EXPECT_EQ(r->responseCode(), c.code);
        EXPECT_EQ(r->error(), c.error);
        EXPECT_EQ(r->downloadProgress(), 1.0f);  // done, whatever the outcome
    }
    // An error answer keeps its body for the caller.
    auto r = WebRequest::Get(server_.Url("/missing"));
    r->SendWebRequest();
    ASSERT_TRUE(Finish(r));
    EXPECT_EQ(r->data(), "no such file");
}

TEST_F(WebRequestTest, AbortStopsATransferMidway) {
    auto r = WebRequest::Get(server_.Url("/stream"));
    int callbacks = 0;
    r->OnCompleted([&](WebRequest&) { ++callbacks; });
    auto op = r->SendWebRequest();
    // Waiting for the first bytes makes sure the abort meets a running transfer and not one yet to
    // start.
    ASSERT_TRUE(TickUntil([&] { return r->downloadedBytes() > 0; }));
    EXPECT_FALSE(r->isDone());
    r->Abort();
    EXPECT_FALSE(r->isDone());  // reported by a following frame
    ASSERT_TRUE(Finish(r));
    EXPECT_EQ(r->result(), Result::ConnectionError);
    EXPECT_EQ(r->error(), "Request aborted");
    // What had arrived is still counted, although the body in memory is given up.
    EXPECT_LT(r->downloadedBytes(), kStreamSize);
    EXPECT_EQ(r->data(), "");
    EXPECT_TRUE(op->isDone());
    // An abort is reported through the same callback as any other end, and once.
    EXPECT_EQ(callbacks, 1);
}

TEST_F(WebRequestTest, DroppingARunningRequestAbandonsItQuietly) {
    bool called = false;
    {
        // The last owner of the request: nothing keeps the returned operation, so leaving the
        // block destroys the request in mid-transfer.
        auto r = WebRequest::Get(server_.Url("/stream"));
        r->OnCompleted([&](WebRequest&) { called = true; });
        r->SendWebRequest();
        ASSERT_TRUE(TickUntil([&] { return r->downloadedBytes() > 0; }));
    }
    // The worker drops the transfer; later frames have nothing to report.
    auto probe = WebRequest::Get(server_.Url("/hello"));
    probe->SendWebRequest();
    // Finishing another request runs more ticks, in which a late report of the dropped one would
    // have shown.
    ASSERT_TRUE(Finish(probe));
    EXPECT_FALSE(called);
}

TEST_F(WebRequestTest, DownloadsToAFileFreshOrAppended) {
    // Fresh: existing content is replaced.
    auto fresh = dir_ / "fresh.bin";
    // Old content that was not cleared would break the comparison with the expected bytes.
    WriteFile(fresh, "old content that is longer than nothing");
    auto r = WebRequest::Get(server_.Url("/data"));
    r->SetDownloadFile(fresh.string(), false);
    r->SendWebRequest();
    ASSERT_TRUE(Finish(r));
    ASSERT_EQ(r->result(), Result::Success) << r->error();
    EXPECT_EQ(ReadFile(fresh), kData);
    // The body went to the file and is not kept in memory as well.
    EXPECT_EQ(r->data(), "");

    // Resumed: a partial file continued from its length with a Range request.
    auto partial = dir_ / "partial.bin";
    WriteFile(partial, kData.substr(0, 5000));
    r = WebRequest::Get(server_.Url("/data"));
    // The range starts at the file's length: 5000 bytes on disk plus the 60536 still to come make
    // up the 65536.
    r->SetRequestHeader("Range", "bytes=5000-");
    // True appends; without it the download would replace the first 5000 bytes.
    r->SetDownloadFile(partial.string(), true);
    r->SendWebRequest();
    ASSERT_TRUE(Finish(r));
    EXPECT_EQ(r->responseCode(), 206);
    EXPECT_EQ(ReadFile(partial), kData);

    // An error answer leaves the partial file as it was.
    WriteFile(partial, kData.substr(0, 5000));
    r = WebRequest::Get(server_.Url("/missing"));
    r->SetDownloadFile(partial.string(), true);
    r->SendWebRequest();
    ASSERT_TRUE(Finish(r));
    EXPECT_EQ(r->result(), Result::ProtocolError);
    EXPECT_EQ(ReadFile(partial), kData.substr(0, 5000));
    // The error's body is kept for the caller in memory instead of being appended to the download.
    EXPECT_EQ(r->data(), "no such file");

    // An empty answer still creates the file.
    auto empty = dir_ / "empty.bin";
    r = WebRequest::Get(server_.Url("/empty"));
    r->SetDownloadFile(empty.string(), false);
    r->SendWebRequest();
    ASSERT_TRUE(Finish(r));
    EXPECT_EQ(r->result(), Result::Success);
    EXPECT_TRUE(std::filesystem::exists(empty));

    // A file that cannot be written is a data-processing error, not a success.
    r = WebRequest::Get(server_.Url("/data"));
    // The folder does not exist, so opening the file fails although the server's answer is good.
    r->SetDownloadFile((dir_ / "no-such-folder" / "x.bin").string(), false);
    r->SendWebRequest();
    ASSERT_TRUE(Finish(r));
    EXPECT_EQ(r->result(), Result::DataProcessingError);
    EXPECT_FALSE(r->isNetworkError());
    EXPECT_NE(r->error().find("Cannot open file"), std::string::npos) << r->error();
}

TEST_F(WebRequestTest, AbortedFileDownloadKeepsWhatArrived) {
    auto file = dir_ / "stream.bin";
    auto r = WebRequest::Get(server_.Url("/stream"));
    r->SetDownloadFile(file.string(), false);
    r->SendWebRequest();
    // Two chunks, 8192 bytes, must have been counted before the abort.
    ASSERT_TRUE(TickUntil([&] { return r->downloadedBytes() >= 2 * kStreamChunk; }));
    r->Abort();
    ASSERT_TRUE(Finish(r));
    // Read after the request is done, when what was counted as downloaded must be in the file.
    // Unlike a body in memory, the part that arrived stays.
    std::string got = ReadFile(file);
    EXPECT_GE(got.size(), 2 * kStreamChunk);
    EXPECT_LT(got.size(), kStreamSize);
    // The pattern of the shorter length is a prefix of the full one, so this proves that the bytes
    // are in order with no gaps.
    EXPECT_EQ(got, Pattern(got.size()));
}

TEST_F(WebRequestTest, ProgressNeverDecreasesAndEndsAtOne) {
    auto r = WebRequest::Get(server_.Url("/stream"));
    auto op = r->SendWebRequest();
    std::vector<float> seen;
    // Takes a sample before each tick and a last one when the request is done, so back() is the
    // final progress.
    ASSERT_TRUE(TickUntil([&] {
        seen.push_back(r->downloadProgress());
        EXPECT_EQ(op->progress(), r->downloadProgress());
        return r->isDone();
    }));
    ASSERT_EQ(r->result(), Result::Success);
    // Equal neighbours are allowed, since many ticks pass without new data.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // The pauses between chunks make a value strictly between 0 and 1 visible; a body sent in one
    // go might jump from 0 to 1.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0 && p < 1; }));
    EXPECT_EQ(seen.back(), 1.0f);
    EXPECT_EQ(r->data(), Pattern(kStreamSize));

    auto up = WebRequest::Post(server_.Url("/upload"), std::string(300000, 'u'), "application/octet-stream");
    std::vector<float> upSeen;
    up->SendWebRequest();
    ASSERT_TRUE(TickUntil([&] {
        upSeen.push_back(up->uploadProgress());
        return up->isDone();
    }));
    EXPECT_EQ(up->data(), "300000");
    EXPECT_EQ(up->uploadedBytes(), 300000u);
    // An upload may finish between two ticks, so no value in between is asked for here, unlike for
    // the paced download.
    EXPECT_TRUE(std::is_sorted(upSeen.begin(), upSeen.end()));
    EXPECT_EQ(upSeen.back(), 1.0f);
}

// Local reads can be waited for off the main thread: the outcome is then delivered by the very
// next service tick. An injected delay is not waited for.
TEST_F(WebRequestTest, LocalFileReadsCanBeAwaitedAndDeliverOnTheNextTick) {
    WriteFile(dir_ / "local.txt", "on disk");
    auto r = WebRequest::Get("file://" + (dir_ / "local.txt").string());
    r->SendWebRequest();
    // Replaces the usual ticking loop: once this returns true, a single tick has to be enough.
    ASSERT_TRUE(WebRequest::WaitForLocalFiles(10));
    engine::ServiceLoop::Tick();
    ASSERT_TRUE(r->isDone());
    EXPECT_EQ(r->result(), Result::Success);
    EXPECT_EQ(r->data(), "on disk");

    // The rule has no use count and matches the file addresses requested from here on.
    engine::WebRequestTestControl::Inject({.urlPattern = "file://*", .delaySeconds = 30});
    auto slow = WebRequest::Get("file://" + (dir_ / "local.txt").string());
    slow->SendWebRequest();
    // Returns true even though the delayed request is still pending.
    EXPECT_TRUE(WebRequest::WaitForLocalFiles(10));
    EXPECT_FALSE(slow->isDone());
    // Ends the request now instead of leaving it to its 30 s delay.
    slow->Abort();
    ASSERT_TRUE(Finish(slow));
}

TEST_F(WebRequestTest, InjectedFailuresAndDelaysNeedNoNetwork) {
    using engine::WebRequestTestControl;
    // A failure: the server is never asked.
    WebRequestTestControl::Inject({.urlPattern = "*/hello", .error = "Cannot resolve destination host", .uses = 1});
    auto r = WebRequest::Get(server_.Url("/hello"));
    r->SendWebRequest();
    ASSERT_TRUE(Finish(r));
    // Without a response code the injected error counts as a failed connection; the 403 rule
    // further down has one and gives a protocol error.
    EXPECT_EQ(r->result(), Result::ConnectionError);
    EXPECT_EQ(r->error(), "Cannot resolve destination host");
    EXPECT_EQ(server_.Hits("/hello"), 0);

    // Its one use is spent: the next request goes through.
    r = WebRequest::Get(server_.Url("/hello"));
    r->SendWebRequest();
    ASSERT_TRUE(Finish(r));
    EXPECT_EQ(r->result(), Result::Success);
    EXPECT_EQ(server_.Hits("/hello"), 1);

    // An HTTP status; patterns match the whole URL.
    int id = WebRequestTestControl::Inject(
        {.urlPattern = "http://127.0.0.1:*/data", .error = "HTTP/1.1 403 Forbidden", .responseCode = 403});
    // The query puts this URL outside a pattern that ends in /data, so it reaches the server while
    // the plain one is refused.
    auto other = WebRequest::Get(server_.Url("/data?x=1"));
    r = WebRequest::Get(server_.Url("/data"));
    r->SendWebRequest();
    other->SendWebRequest();
    ASSERT_TRUE(Finish(r));
    ASSERT_TRUE(Finish(other));
    EXPECT_EQ(r->result(), Result::ProtocolError);
    EXPECT_EQ(r->responseCode(), 403);
    EXPECT_EQ(r->error(), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(other->result(), Result::Success);
    // This rule has no use count and would go on matching, so it is taken out by its id.
    WebRequestTestControl::Remove(id);

    // A delay holds the transfer back, then it runs for real.
    WebRequestTestControl::Inject({.urlPattern = "*/empty", .delaySeconds = 0.3});
    // Taken before sending, so the measured time cannot come out shorter than the delay.
    auto start = std::chrono::steady_clock::now();
    r = WebRequest::Get(server_.Url("/empty"));
    r->SendWebRequest();
    ASSERT_TRUE(Finish(r));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_EQ(r->result(), Result::Success);
    EXPECT_EQ(server_.Hits("/empty"), 1);

    // A delay beyond the time-out is a time-out; a delayed request can be aborted.
    WebRequestTestControl::Inject({.urlPattern = "*/redirect", .delaySeconds = 5});
    r = WebRequest::Get(server_.Url("/redirect"));
    r->SetTimeout(1);
    auto aborted = WebRequest::Get(server_.Url("/redirect"));
    r->SendWebRequest();
    aborted->SendWebRequest();
    aborted->Abort();
    // Two seconds are less than the injected five, so this holds only if the abort cuts the delay
    // short.
    ASSERT_TRUE(Finish(aborted, 2s));
    EXPECT_EQ(aborted->error(), "Request aborted");
    // The one-second time-out counts during the delay as well, so this too ends before the five
    // seconds are over.
    ASSERT_TRUE(Finish(r, 3s));
    EXPECT_EQ(r->error(), "Request timeout");
    // Neither request got past its delay, so the server saw nothing.
    EXPECT_EQ(server_.Hits("/redirect"), 0);
}

// A component whose routine fetches a URL and waits for the operation, holding nothing else.
class Fetcher : public engine::Component {
    KIV_TYPE(Fetcher, engine::Component, "Test.Fetcher")

    std::string url;
    std::string body;
    bool finished = false;

    void Start() override {
        // The routine is called again after each wait, and op, kept in the mutable lambda, tells
        // the calls apart. While it is null the request is sent and waited for; on the next call
        // the operation is done and its body is read.
        StartRoutine([this, op = std::shared_ptr<engine::WebRequestAsyncOperation>()]() mutable {
            if (!op) {
                // The handle from Get is gone after this statement; the operation held in op is
                // what leads back to the request later.
                op = WebRequest::Get(url)->SendWebRequest();
                return engine::Wait::For(op);
            }
            body = op->webRequest()->data();
            finished = true;
            return engine::Wait::Done();
        });
    }
};

TEST_F(WebRequestTest, ARoutineWaitsForTheOperationInTheFrameLoop) {
    engine::Player player;
    engine::Ref<Fetcher> fetcher = engine::SceneObject::Create("Fetcher")->AddComponent<Fetcher>();
    // Set before the first step, because the routine reads it when it sends the request.
    fetcher->url = server_.Url("/hello");
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!fetcher->finished && std::chrono::steady_clock::now() < end) {
        // Stepping the player runs both the routines and the service step, so the loop needs no
        // tick of its own.
        player.Step(0.02);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(fetcher->finished);
    EXPECT_EQ(fetcher->body, "hello world");
}

TEST_F(WebRequestTest, UntrustedCertificatesAreRefused) {
    auto certPath = dir_ / "cert.pem";
    auto keyPath = dir_ / "key.pem";
    WriteSelfSignedCertificate(certPath, keyPath);
    httplib::SSLServer tls(certPath.c_str(), keyPath.c_str());
    ASSERT_TRUE(tls.is_valid());
    // Atomic because the handler would count on a server thread.
    std::atomic<int> served{0};
    tls.Get("/secret", [&](const httplib::Request&, httplib::Response& res) {
        ++served;
        res.set_content("secret", "text/plain");
    });
    // Binding here, before the listening thread starts, makes the port known for the URL.
    int port = tls.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { tls.listen_after_bind(); });

    auto r = WebRequest::Get("https://127.0.0.1:" + std::to_string(port) + "/secret");
    r->SendWebRequest();
    // Kept and asserted only after the server is stopped and its thread joined: leaving the test
    // early with the thread still joinable would end the whole process.
    bool finished = Finish(r);
    tls.stop();
    thread.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(r->result(), Result::ConnectionError);
    EXPECT_NE(r->error().find("certificate"), std::string::npos) << r->error();
    EXPECT_EQ(r->data(), "");
    // The refusal comes before any HTTP request is sent, so the handler has not run.
    EXPECT_EQ(served, 0);
}

TEST_F(WebRequestTest, ReadsFileUrls) {
    auto file = dir_ / "local.txt";
    WriteFile(file, "local text");
    auto r = WebRequest::Get("file://" + file.string());
    r->SendWebRequest();
    ASSERT_TRUE(Finish(r));
    EXPECT_EQ(r->result(), Result::Success);
    EXPECT_EQ(r->data(), "local text");

    r = WebRequest::Get("file://" + (dir_ / "absent.txt").string());
    r->SendWebRequest();
    ASSERT_TRUE(Finish(r));
    // A missing local file is reported like a failed connection, not as an HTTP error.
    EXPECT_EQ(r->result(), Result::ConnectionError);
    EXPECT_FALSE(r->error().empty());
}

TEST_F(WebRequestTest, SetUpIsCheckedAndFixedOnceSent) {
    auto r = WebRequest::Get(server_.Url("/hello"));
    // The line break in the value would start a second header of its own.
    EXPECT_THROW(r->SetRequestHeader("X-Bad", "a\r\nInjected: yes"), std::invalid_argument);
    // A blank is not allowed in a header name.
    EXPECT_THROW(r->SetRequestHeader("Bad Name", "x"), std::invalid_argument);
    EXPECT_THROW(r->SetRequestHeader("", "x"), std::invalid_argument);
    r->SendWebRequest();
    // From sending on the set-up is fixed: a second send, a new header and a new time-out are each
    // refused.
    EXPECT_THROW(r->SendWebRequest(), std::logic_error);
    EXPECT_THROW(r->SetRequestHeader("X-Late", "1"), std::logic_error);
    EXPECT_THROW(r->SetTimeout(3), std::logic_error);
    ASSERT_TRUE(Finish(r));
    // The refused calls threw without disturbing the request, before or after it was sent.
    EXPECT_EQ(r->result(), Result::Success);
}

}  // namespace
