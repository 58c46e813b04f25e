// Game messages from the server's socket to the message handler over a real loopback TCP
// connection: the receive thread reads and frames them, the main thread's frames hand them to the
// handler with Throughput unbounded. One iteration is a block of 1,000 messages that a server
// thread writes at once. Reported: messages per second (items_per_second) and heap allocations per
// message over the whole path ("allocs_per_msg", counted by a global operator new).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "common/AllocCounter.h"
#include "core/CLogger.h"
#include "core/MainThreadRunner.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "net/SocketMgr.h"


namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kBlock = 1000;

class CountingHandler : public Framework::IMsgHandler {
public:
    void Handle(std::int16_t, std::int32_t, std::int32_t, std::span<const std::uint8_t> data, std::uint8_t,
                std::int32_t) override {
        ++count;
        bytes += data.size();
    }
    std::uint64_t count = 0;
    std::uint64_t bytes = 0;
};

Bytes Block(std::size_t bodySize) {
    Bytes out;
    for (int i = 0; i < kBlock; ++i) {
        const std::uint32_t size = static_cast<std::uint32_t>(8 + bodySize);
        const std::uint8_t head[12] = {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                                       static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size),
                                       0, 1, 2, 0, 0, 0, 0, 0};
        out.insert(out.end(), head, head + 12);
        out.resize(out.size() + bodySize, static_cast<std::uint8_t>(i));
    }
    return out;
}

void BM_ServerToHandler(benchmark::State& state) {
    const std::size_t bodySize = static_cast<std::size_t>(state.range(0));
    const auto dir = std::filesystem::temp_directory_path() / ("kiv-tcp-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "data");
    engine::Application::SetDataPath((dir / "data").string());
    engine::Application::SetPersistentDataPath((dir / "persistent").string());
    engine::Debug::SetConsoleEnabled(false);
    Framework::CLogger::enableLog = false;  // as in a release build

    auto player = std::make_unique<engine::Player>();
    Framework::MainThreadRunner::Instance();
    auto handler = std::make_shared<CountingHandler>();
    auto* mgr = engine::SceneObject::Create("net")->AddComponent<Framework::SocketMgr>();
    mgr->Init(INT_MAX, handler);

    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), len);
    ::listen(listener, 4);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    bool connected = false;
    mgr->SetConnectCallback(1, [&](int, bool ok) { connected = ok; });
    mgr->BeginConnect("127.0.0.1", ntohs(addr.sin_port), 1);
    while (!connected) player->Step(0);
    int conn = ::accept(listener, nullptr, nullptr);

    const Bytes block = Block(bodySize);
    std::atomic<int> requested{0};
    std::atomic<bool> stop{false};
    std::thread server([&] {
        int done = 0;
        while (!stop.load()) {
            if (requested.load() == done) {
                std::this_thread::yield();
                continue;
            }
            std::size_t sent = 0;
            while (sent < block.size()) {
                ssize_t n = ::send(conn, block.data() + sent, block.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) return;
                sent += static_cast<std::size_t>(n);
            }
            ++done;
        }
    });

    std::uint64_t target = 0;
    const std::uint64_t allocBefore = benchalloc::AllocationCount();
    for (auto _ : state) {
        target += kBlock;
        requested.fetch_add(1);
        while (handler->count < target) player->Step(0);
    }
    const std::uint64_t allocs = benchalloc::AllocationCount() - allocBefore;
    state.SetItemsProcessed(static_cast<std::int64_t>(target));
    state.SetBytesProcessed(static_cast<std::int64_t>(handler->bytes));
    state.counters["allocs_per_msg"] = target > 0 ? static_cast<double>(allocs) / static_cast<double>(target) : 0;

    stop = true;
    server.join();
    mgr->Dispose();
    ::close(conn);
    ::close(listener);
    player.reset();
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_ServerToHandler)->Arg(64)->Arg(4096)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
