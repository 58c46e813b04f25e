// Game messages from the server's socket to the message handler over a real loopback TCP
// connection through SocketMgr: the receive thread reads and frames them, the main thread's frames
// hand them to the handler with Throughput unbounded.
//
// ServerToHandler: one iteration is a block of 1,000 messages that a server thread writes at once.
// Reported: messages per second (items_per_second) and heap allocations per message over the whole
// path ("allocs_per_msg", counted by a global operator new).
//
// MainThreadHandOff64: the main thread's cost per 64-byte message handed to the script, beside a
// raw reference in the same process. Ours: the blocks go to a script handler; only the main
// thread's CPU time inside its frames counts. Raw: the same 1,000 frames cut from memory (header
// fields read, body as a string) and each passed to the same script function with lua_pcall.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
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
#include "lunex/LuaState.h"
#include "net/SocketMgr.h"
#include "startup/LuaMsgHandler.h"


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

// A SocketMgr on the main thread with socket type 1 connected to a loopback listener; `conn` is
// the server's end.
struct Loopback {
    std::filesystem::path dir;
    std::unique_ptr<engine::Player> player;
    Framework::SocketMgr* mgr = nullptr;
    int listener = -1;
    int conn = -1;

    explicit Loopback(std::shared_ptr<Framework::IMsgHandler> handler)
        : dir(std::filesystem::temp_directory_path() / ("kiv-tcp-bench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir / "data");
        engine::Application::SetDataPath((dir / "data").string());
        engine::Application::SetPersistentDataPath((dir / "persistent").string());
        engine::Debug::SetConsoleEnabled(false);
        Framework::CLogger::enableLog = false;  // as in a release build

        player = std::make_unique<engine::Player>();
        Framework::MainThreadRunner::Instance();
        mgr = engine::SceneObject::Create("net")->AddComponent<Framework::SocketMgr>();
        mgr->Init(INT_MAX, std::move(handler));

        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
        conn = ::accept(listener, nullptr, nullptr);
    }
    ~Loopback() {
        mgr->Dispose();
        ::close(conn);
        ::close(listener);
        player.reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_ServerToHandler(benchmark::State& state) {
    const std::size_t bodySize = static_cast<std::size_t>(state.range(0));
    auto handler = std::make_shared<CountingHandler>();
    Loopback net(handler);
    engine::Player* player = net.player.get();
    const int conn = net.conn;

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
}

BENCHMARK(BM_ServerToHandler)->Arg(64)->Arg(4096)->UseRealTime();

constexpr std::size_t kBody = 64;

double ThreadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The raw reference: frames cut from memory, each handed to the function on top of the stack.
void RawHandOff(lua_State* L, int fn, const Bytes& block) {
    std::size_t at = 0;
    while (at + 12 <= block.size()) {
        const std::uint8_t* h = block.data() + at;
        const std::size_t body = Be32(h) + 4 - 12;
        const auto ext = static_cast<std::int16_t>((h[4] << 8) | h[5]);
        const auto result = static_cast<std::int16_t>((h[8] << 8) | h[9]);
        lua_pushvalue(L, fn);
        lua_pushnumber(L, result);
        lua_pushnumber(L, ext);
        lua_pushnumber(L, h[6]);
        lua_pushlstring(L, reinterpret_cast<const char*>(h + 12), body);
        lua_pushnumber(L, h[11]);
        lua_pushnumber(L, 1);
        if (lua_pcall(L, 6, 0, 0) != 0) lua_pop(L, 1);
        at += 12 + body;
    }
}

void BM_MainThreadHandOff64(benchmark::State& state) {
    auto lua = std::make_unique<lunex::LuaState>();
    lua->DoString("count = 0 function onMsg(result, ext, cmd, body, tag, kind) count = count + #body end");
    auto handler = std::make_shared<Framework::LuaMsgHandler>(lua->GetGlobalFunction("onMsg"), nullptr);
    auto net = std::make_unique<Loopback>(handler);
    engine::Player* player = net->player.get();
    const int conn = net->conn;

    lua_State* L = lua->L();
    auto count = [L] {
        lua_getglobal(L, "count");
        double c = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return c;
    };
    lua_getglobal(L, "onMsg");
    const int fn = lua_gettop(L);
    const Bytes block = Block(kBody);
    double oursCpu = 0, rawCpu = 0;
    std::uint64_t messages = 0, steps = 0;
    double expected = 0;
    for (auto _ : state) {
        // Ours: the server writes the block; frames run until the script has every message. The
        // pause lets the receive thread queue what has arrived, as it would between frames.
        std::size_t sent = 0;
        while (sent < block.size()) {
            ssize_t n = ::send(conn, block.data() + sent, block.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        expected += kBlock * static_cast<double>(kBody);
        while (count() < expected) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            double t0 = ThreadCpu();
            player->Step(0);
            oursCpu += ThreadCpu() - t0;
            ++steps;
        }
        // Raw: the same block from memory into the same function.
        double t0 = ThreadCpu();
        RawHandOff(L, fn, block);
        rawCpu += ThreadCpu() - t0;
        expected += kBlock * static_cast<double>(kBody);
        messages += kBlock;
    }
    lua_settop(L, fn - 1);
    const double n = static_cast<double>(messages);
    state.counters["ours_ns"] = oursCpu * 1e9 / n;
    state.counters["raw_ns"] = rawCpu * 1e9 / n;
    state.counters["ratio"] = rawCpu > 0 ? oursCpu / rawCpu : 0;
    state.counters["frames_per_block"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
    // What a frame costs with nothing to hand out, for scale.
    double t0 = ThreadCpu();
    for (int i = 0; i < 1000; ++i) player->Step(0);
    state.counters["idle_frame_ns"] = (ThreadCpu() - t0) * 1e9 / 1000;

    net.reset();
    handler.reset();
    lua.reset();
}

BENCHMARK(BM_MainThreadHandOff64)->Iterations(300)->Unit(benchmark::kMicrosecond)->UseRealTime();


}  // namespace

BENCHMARK_MAIN();
