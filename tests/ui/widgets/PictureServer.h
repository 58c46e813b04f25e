// Pictures by URL from a real HTTP server on 127.0.0.1 for the image loader tests: a good one, one
// that fails until told otherwise, and one held back until released.
//
// Include it after every widget header: the resolver header under the server library defines a
// macro named like a member of the widgets.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "engine/Texture.h"
#include "support/HttpTestServer.h"

namespace widgettest {

class PictureServer {
public:
    PictureServer() {
        engine::Texture2D tex(4, 2);
        const auto bytes = tex.EncodeToPNG();
        png_.assign(bytes.begin(), bytes.end());
        server_.Get("/ok.png", [this](const httplib::Request&, httplib::Response& res) { res.set_content(png_, "image/png"); });
        server_.Get("/flaky.png", [this](const httplib::Request&, httplib::Response& res) {
            ++flakyHits;
            if (flakyFails) {
                res.status = 500;
                res.set_content("down", "text/plain");
            } else {
                res.set_content(png_, "image/png");
            }
        });
        server_.Get("/slow.png", [this](const httplib::Request&, httplib::Response& res) {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            res.set_content(png_, "image/png");
        });
        port_ = kivtest::StartHttpServer(server_, thread_);
    }
    ~PictureServer() {
        release = true;
        kivtest::StopHttpServer(server_, thread_);
    }
    std::string Url(const std::string& path) const { return kivtest::HttpUrl(port_, path); }

    std::atomic<bool> flakyFails{true};
    std::atomic<int> flakyHits{0};
    std::atomic<bool> release{false};

private:
    std::string png_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace widgettest
