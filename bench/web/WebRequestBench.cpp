// Web request costs against a local server: small requests one at a time and a few in flight at
// once (the worker's per-request overhead; the test server's short listen backlog makes larger
// bursts measure its SYN retries instead), and one large download (the body path).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/ServiceLoop.h"
#include "engine/WebRequest.h"

namespace {

class LocalServer {
public:
    LocalServer() : big_(8 * 1024 * 1024, 'x') {
        server_.Get("/small", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        server_.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(big_, "application/octet-stream");
        });
        // Small answers go out at once, and idle keep-alive connections do not hold the server's
        // few worker threads (the client keeps its finished connections open for reuse).
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LocalServer() {
        server_.stop();
        thread_.join();
    }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    size_t BigSize() const { return big_.size(); }

private:
    std::string big_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

LocalServer& Server() {
    static LocalServer server;
    return server;
}

bool AllDone(const std::vector<std::shared_ptr<engine::WebRequest>>& requests) {
    for (const auto& r : requests) {
        if (!r->isDone()) return false;
    }
    return true;
}

void BM_SmallRequestsInFlight(benchmark::State& state) {
    const auto url = Server().Url("/small");
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<std::shared_ptr<engine::WebRequest>> requests;
        for (int i = 0; i < count; ++i) {
            requests.push_back(engine::WebRequest::Get(url));
            requests.back()->SendWebRequest();
        }
        while (!AllDone(requests)) {
            engine::ServiceLoop::Tick();
            std::this_thread::yield();
        }
        for (const auto& r : requests) {
            if (r->result() != engine::WebRequest::Result::Success) state.SkipWithError(r->error().c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SmallRequestsInFlight)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LargeDownloadToMemory(benchmark::State& state) {
    const auto url = Server().Url("/big");
    for (auto _ : state) {
        auto r = engine::WebRequest::Get(url);
        r->SendWebRequest();
        while (!r->isDone()) {
            engine::ServiceLoop::Tick();
            std::this_thread::yield();
        }
        if (r->data().size() != Server().BigSize()) state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Server().BigSize()));
}
BENCHMARK(BM_LargeDownloadToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
