// KCP connection benchmarks over loopback, against the tests' battle server.
//
// RoundTrip64: a 64-byte game message through the whole client path: packet serialised and
// queued by the KCP client, handed to the endpoint by the connection's thread, sent on the UDP
// socket, echoed by the server, received, cut into header and body and handed to the message
// handler by the client's per-frame update (run in a tight loop here, so frames add nothing).
// Messages are sent at a random moment within the connection's 10 ms flush interval, the way
// frames fall on it in a game. Reported: median and 99th percentile in milliseconds.
//
// IdleConnection: the CPU time per second of wall time that one established, idle connection
// adds to a process running 60 frames a second (the server is gone by then, so only the client
// is counted; the frame loop alone is measured first and subtracted). Reported as percent of one
// core.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "net/ByteMsgPacket.h"
#include "net/KcpClient.h"
#include "net/SocketMgr.h"
#include "net/kcp/BattleServer.h"

using namespace Framework;

namespace {

constexpr int kType = 10;

// Connects a client to `server`; false when it did not connect within five seconds.
bool Connect(KcpClient& client, kcptest::BattleServer& server) {
    bool connected = false;
    client.SetConnectCallback([&](int, bool ok) { connected = ok; });
    if (!client.BeginConnect(server.ip(), server.port())) return false;
    return kcptest::WaitUntil([&] {
        client.Update();
        return connected;
    });
}

PacketPtr Message64() {
    PacketPtr p = ByteMsgPacket::GetInstance();
    p->ExtId(1);
    p->Cmd(1);
    p->SetSendData(Bytes(64 - ByteMsgPacket::SEND_HEADER_SIZE, 0x5A));
    return p;
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_RoundTrip64(benchmark::State& state) {
    kcptest::ServerOptions options;
    options.echo = true;
    kcptest::BattleServer server(options);
    SocketMgr::IgnoreLog(1, 1);  // no message log lines in the timed path
    int received = 0;
    KcpClient client(kType, [&](IMsgPacket&, int) { ++received; });
    if (!Connect(client, server)) {
        state.SkipWithError("no connection");
        return;
    }
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> phase(0, 9999);
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::microseconds(phase(rng)));
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        int before = received;
        client.SendMsg(Message64());
        auto until = start + std::chrono::seconds(5);
        while (received == before && std::chrono::steady_clock::now() < until) client.Update();
        if (received == before) {
            state.SkipWithError("the echo did not come back");
            return;
        }
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    client.DisConnect();
}
BENCHMARK(BM_RoundTrip64)->Iterations(500)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU seconds per wall second of two seconds of 60 frames a second, each running `frame`.
double FrameLoopCpuShare(const std::function<void()>& frame) {
    double cpu0 = CpuSeconds();
    auto wall0 = std::chrono::steady_clock::now();
    auto nextFrame = wall0;
    while (std::chrono::steady_clock::now() - wall0 < std::chrono::seconds(2)) {
        frame();
        nextFrame += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(nextFrame);
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    return (CpuSeconds() - cpu0) / wall;
}

void BM_IdleConnection(benchmark::State& state) {
    KcpClient client(kType + 1, [](IMsgPacket&, int) {});
    // The frame loop alone, before the connection's threads exist.
    double frames = FrameLoopCpuShare([&] { client.Update(); });
    auto server = std::make_unique<kcptest::BattleServer>();
    if (!Connect(client, *server)) {
        state.SkipWithError("no connection");
        return;
    }
    server.reset();
    double connection = 0;
    for (auto _ : state) connection = FrameLoopCpuShare([&] { client.Update(); }) - frames;
    if (!client.IsConnected()) state.SkipWithError("the connection ended while idle");
    // The connection's share, without the frame loop's own wake-ups.
    state.counters["cpu_percent_of_core"] = connection * 100.0;
    state.counters["frame_loop_percent"] = frames * 100.0;
    client.Destroy();
}
BENCHMARK(BM_IdleConnection)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
