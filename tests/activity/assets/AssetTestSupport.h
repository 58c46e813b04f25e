// Shared set-up of the module's cache, loader and pool tests: a frame-stepped player on a manual
// clock, the module's folders in a temporary persistent folder, its scene object, its log and
// reports captured, and a real HTTP server that serves files by path and counts every request.
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "activity/CacheManager.h"
#include "activity/CachedFileMd5Helper.h"
#include "activity/DelegateAggregator.h"
#include "activity/ErrorCode.h"
#include "activity/LocalDirectoryHelper.h"
#include "activity/Logger.h"
#include "activity/TessalySettings.h"
#include "engine/SceneObject.h"
#include "engine/WebRequestTestControl.h"
#include "support/HttpTestServer.h"
#include "../../engine/EngineTestSupport.h"
#include "../ActivityTestSupport.h"

namespace activity_asset_test {

using namespace com::quorrel::tessaly;

// The fixture joins a frame-stepped player to an HTTP server running on its own thread. Tests put
// bytes into the file map, let the module request them and run frames until a callback has come.
// The server's handler and the test thread share the file map, the hit counts and the request
// targets, so both reach them under one mutex. Module reports and log lines are collected through
// delegates set before the folders are initialised.
class AssetTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        activity_test::ResetActivityModule();
        ErrorCodeConfig::Initialize();
        node = engine::SceneObject::Create("TessalySceneNode");
        DelegateAggregator::SetGetSceneNodeDelegate([this] { return node; });
        DelegateAggregator::SetReportDelegate([this](const std::string& text, int id, int) {
            reports.emplace_back(id, text);
        });
        Logger::HandleLog = [this](const std::string& message, const std::string&, int level) {
            lines.emplace_back(level, message);
        };
        LocalDirectoryHelper::Initialize();
        // The route is registered before the server starts listening. The captured part of the
        // path is the file's name in the map.
        server.Get(R"(/files/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            // The target keeps the query while the matched name does not. A retry with "?seed=" is
            // therefore told apart here but counted under the same name below.
            targets.push_back(req.target);
            // Counting comes before the lookup, so requests answered with 404 count too.
            ++hits[req.matches[1].str()];
            const auto file = files.find(req.matches[1].str());
            if (file == files.end()) {
                res.status = 404;
                return;
            }
            res.set_content(file->second, "application/octet-stream");
        });
        port = kivtest::StartHttpServer(server, thread);
        ASSERT_GT(port, 0);
    }
    void TearDown() override {
        // The server stops first, so no handler can touch the fixture's maps while the rest is
        // torn down.
        kivtest::StopHttpServer(server, thread);
        player.reset();
        engine::WebRequestTestControl::Clear();
        activity_test::ResetActivityModule();
        EngineTest::TearDown();
    }

    std::string Url(const std::string& name) const { return kivtest::HttpUrl(port, "/files/" + name); }
    void Serve(const std::string& name, const std::string& bytes) {
        std::lock_guard lock(mutex);
        files[name] = bytes;
    }
    // A program asset served under /files/name, listed with the digest of `bytes`.
    RemoteConfig::AssetInfoPtr Info(const std::string& name, const std::string& bytes) {
        auto info = std::make_shared<RemoteConfig::AssetInfo>();
        info->name = name;
        info->url = Url(name);
        // The digest and size come from the given bytes, not from what is served. A test can list
        // one content and serve another to force a mismatch.
        info->md5 = CachedFileMd5Helper::GetFileMd5(bytes);
        info->size = static_cast<std::int32_t>(bytes.size());
        return info;
    }
    int Hits(const std::string& name) {
        std::lock_guard lock(mutex);
        // Asking for a name that was not requested inserts a zero count, which is why this method
        // is not const.
        return hits[name];
    }
    std::vector<std::string> Targets() {
        std::lock_guard lock(mutex);
        return targets;
    }
    // Runs frames until `done` holds; false after 20000 frames or 30 real seconds.
    bool FramesUntil(const std::function<bool()>& done) {
        // The limit uses the real clock because the player's clock is stepped by hand and would
        // not notice a request that hangs.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int frame = 0; !done(); ++frame) {
            if (frame > 20000 || std::chrono::steady_clock::now() > end) return false;
            Frame();
            // The short sleep gives the server thread real time to answer between frames.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    int Reports(int code) const {
        int n = 0;
        for (const auto& [id, text] : reports) n += id == code ? 1 : 0;
        return n;
    }
    // An empty part is found in every message, so leaving it out returns all lines of the level.
    std::vector<std::string> Lines(int level, const std::string& part = {}) const {
        std::vector<std::string> found;
        for (const auto& [l, m] : lines) {
            if (l == level && m.find(part) != std::string::npos) found.push_back(m);
        }
        return found;
    }

    engine::SceneObject* node = nullptr;
    std::vector<std::pair<int, std::string>> reports;
    std::vector<std::pair<int, std::string>> lines;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Guards files, hits and targets; reports and lines are used without it.
    std::mutex mutex;
    std::map<std::string, std::string> files;
    std::map<std::string, int> hits;
    std::vector<std::string> targets;
};

}  // namespace activity_asset_test
