// A web layer driven by the test: every fetch the loaders start is recorded and stays pending
// until the test finishes it (with the body served for its address, or an error).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "resources/BundleWebLayer.h"

namespace restest {

class FakeWebLayer : public Framework::IBundleWebLayer {
public:
    struct Fetch {
        std::string url;
        std::shared_ptr<Framework::WebDownload> download;        // plain and cache-or-download
        std::shared_ptr<Framework::BundleWebRequest> request;    // bundle web request
        bool cacheOrDownload = false;
        bool done() const { return download ? download->isDone() : request->isDone(); }
    };

    std::shared_ptr<Framework::WebDownload> StartDownload(const std::string& url) override {
        auto d = std::make_shared<Framework::WebDownload>(url);
        fetches.push_back({url, d, nullptr, false});
        return d;
    }
    void Send(const std::shared_ptr<Framework::BundleWebRequest>& request) override {
        fetches.push_back({request->url(), nullptr, request, false});
    }
    std::shared_ptr<Framework::WebDownload> LoadFromCacheOrDownload(const std::string& url, int, std::uint32_t) override {
        auto d = std::make_shared<Framework::WebDownload>(url);
        fetches.push_back({url, d, nullptr, true});
        return d;
    }

    // Finishes one fetch: with the served body, or a 404 when nothing is served for its address.
    void Finish(Fetch& f) {
        const auto it = bodies.find(f.url);
        if (f.download) {
            if (it != bodies.end()) {
                f.download->Finish(it->second, "");
            } else {
                f.download->Finish({}, "HTTP/1.1 404 Not Found");
            }
        } else if (it != bodies.end()) {
            f.request->Finish(it->second, "", false);
        } else {
            f.request->Finish({}, "HTTP/1.1 404 Not Found", false);
        }
    }
    // Finishes every pending fetch (optionally only those of one address).
    int FinishAll(const std::string& url = {}) {
        int n = 0;
        for (auto& f : fetches) {
            if (!f.done() && (url.empty() || f.url == url)) {
                Finish(f);
                ++n;
            }
        }
        return n;
    }
    int Count(const std::string& url) const {
        int n = 0;
        for (const auto& f : fetches) n += f.url == url ? 1 : 0;
        return n;
    }
    int Pending() const {
        int n = 0;
        for (const auto& f : fetches) n += f.done() ? 0 : 1;
        return n;
    }

    std::map<std::string, std::vector<std::uint8_t>> bodies;
    std::vector<Fetch> fetches;
};

}  // namespace restest
