// The module's web requests against a real HTTP server: a GET whose query is the request's members
// as they are, a POST with text fields and the binary field as multipart parts, and a failure that
// is logged, reported and answered with empty text.
#include <httplib.h>

#include "activity/WwwLoader.h"
#include "engine/SceneObject.h"
#include "support/HttpTestServer.h"
#include "NetTestSupport.h"

namespace activity_net_test {

// Sends the loader's requests to an HTTP server on a thread of its own and compares what the
// server received with what the caller was told. The handlers store the target and the parts under
// the mutex, and Load runs frames until the loader's callback has fired. Tests take the mutex only
// after Load has returned, because a handler waiting for it could not answer.
class WebLoads : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        DelegateAggregator::SetReportDelegate([this](const std::string& text, int id, int) {
            reports.emplace_back(id, text);
        });
        server.Get("/get", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            target = req.target;
            res.set_content("got", "text/plain");
        });
        server.Post("/post", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            // Parts without a file name count as text fields, the others as files, so a test sees
            // in which form a value was sent.
            for (const auto& [name, part] : req.files) (part.filename.empty() ? fields : files)[name] = part.content;
            res.set_content("posted ✓", "text/plain");
        });
        port = kivtest::StartHttpServer(server, thread);
        ASSERT_GT(port, 0);
        loader = engine::SceneObject::Create("www")->AddComponent<WwwLoader>();
    }
    // The handlers write to the fixture's members, so the server stops before anything else is
    // taken down.
    void TearDown() override {
        kivtest::StopHttpServer(server, thread);
        NetTest::TearDown();
    }
    std::optional<std::string> Load(const std::string& url, const std::string& json, bool post,
                                    const std::optional<std::string>& binary = std::nullopt) {
        // Optional, because empty text is a real answer, the one a failure gives; only an unset
        // value means that none has come yet.
        std::optional<std::string> answer;
        auto done = [&answer](const std::string& text) { answer = text; };
        if (binary) {
            loader->LoadWww(url, json, *binary, post, done);
        } else {
            loader->LoadWww(url, json, post, done);
        }
        EXPECT_TRUE(FramesUntil([&] { return answer.has_value(); }));
        return answer;
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    WwwLoader* loader = nullptr;
    std::mutex mutex;
    std::string target;
    std::map<std::string, std::string> fields, files;
    std::vector<std::pair<int, std::string>> reports;
};

// A null member is left out and the number 7 is written without quotes. Text that is no JSON
// object, or an empty one, yields an empty query without a lone "?".
TEST_F(WebLoads, GetSendsTheMembersUnescapedInTheirOrder) {
    EXPECT_EQ(Load(kivtest::HttpUrl(port, "/get"), R"({"b":"2","a":7,"skip":null,"c":"x-y"})", false), "got");
    std::lock_guard lock(mutex);
    EXPECT_EQ(target, "/get?b=2&a=7&c=x-y");
    for (const auto& [json, query] : std::vector<std::pair<std::string, std::string>>{
             {"{}", ""}, {"[1]", ""}, {"nope", ""}, {R"({"k":"v"})", "?k=v"}}) {
        EXPECT_EQ(WwwLoader::GenerateGetParams(json), query) << json;
    }
}

TEST_F(WebLoads, PostSendsTextFieldsAndTheBinaryField) {
    // The explicit length is needed because the first byte is zero and would otherwise end the
    // string at once. The line break and dashes resemble a multipart boundary, which must not cut
    // the part short.
    const std::string binary("\x00\x01\xff\r\n--tail", 10);
    EXPECT_EQ(Load(kivtest::HttpUrl(port, "/post"), R"({"name":"kiv","n":3})", true, binary), "posted ✓");
    std::lock_guard lock(mutex);
    EXPECT_EQ(fields["name"], "kiv");
    EXPECT_EQ(fields["n"], "");  // not text: handed over as absent text
    EXPECT_EQ(files["binaryData"], binary);
    EXPECT_FALSE(Lines(Logger::DEBUG, "Post网址： " + kivtest::HttpUrl(port, "/post")).empty());
}

// No route exists for this path. The 404 is a complete HTTP answer, yet it counts as a failure:
// one error line, one report with id 0, and a callback that still fires.
TEST_F(WebLoads, AFailureIsLoggedReportedAndAnsweredWithEmptyText) {
    const std::string url = kivtest::HttpUrl(port, "/missing");
    EXPECT_EQ(Load(url, "", false), "");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, 0);
    EXPECT_TRUE(reports[0].second.starts_with("访问网址出错，url: " + url + "  HTTP/1.1 404")) << reports[0].second;
    EXPECT_EQ(Lines(Logger::ERROR, "访问网址出错").size(), 1u);
}

}  // namespace activity_net_test
