// KCP benchmarks.
//
// Link: the classic test of the protocol. Endpoint A sends an 8-byte message (index, send time)
// every 20 ms, 1,000 in all; B echoes each one; A measures the round trip. The simulated link
// delays each datagram by 30–62 ms (round trip 60–125 ms), keeps datagrams in order and loses
// 10% per round trip, that is 5% each way ("rt10"). Variants: "rt10_reorder" lets datagrams
// overtake each other, "ow10" loses 10% each way. Reported as counters; the time column only
// measures the simulation.
//
// InputRecv: the receive path on a perfect link, 1 KiB messages: Input of each datagram, Receive
// of each message into a buffer of its size, and the flushes that acknowledge them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "net/ByteBuf.h"
#include "net/Kcp.h"
#include "net/KcpLinkSim.h"

using Framework::ByteBuf;
using Framework::Kcp;

namespace {

struct LinkResult {
    double avg = 0;
    std::uint64_t max = 0;
    bool complete = false;
};

LinkResult ClassicLinkRun(const kcpsim::Mode& mode, const kcpsim::LinkConfig& link, std::uint64_t seed) {
    kcpsim::Pair pair(link, 0, 0x11223344, seed);
    pair.Configure(mode, 128);
    constexpr std::uint32_t kCount = 1000;
    std::uint32_t sent = 0, received = 0;
    std::uint64_t nextSend = 0, sum = 0, worst = 0;
    while (received < kCount && pair.now < 3600000) {
        pair.Step();
        while (sent < kCount && pair.now >= nextSend) {
            nextSend += 20;
            ByteBuf msg(8);
            msg.WriteInt(static_cast<std::int32_t>(sent++));
            msg.WriteInt(static_cast<std::int32_t>(pair.now));
            pair.a.Send(msg);
        }
        kcpsim::Drain(pair.b, [&](ByteBuf& m) { pair.b.Send(m); });
        kcpsim::Drain(pair.a, [&](ByteBuf& m) {
            m.ReadInt();
            auto ts = static_cast<std::uint32_t>(m.ReadInt());
            std::uint64_t rtt = static_cast<std::uint32_t>(pair.now) - ts;
            sum += rtt;
            worst = std::max(worst, rtt);
            ++received;
        });
    }
    return {received ? static_cast<double>(sum) / received : 0.0, worst, received == kCount};
}

// Ten seeded runs: avg_rtt_ms is the mean of their averages, max_rtt_ms the mean of their
// maxima, worst_rtt_ms the largest round trip of all.
void RunClassicLink(benchmark::State& state, kcpsim::Mode mode, double lossEachWay, bool inOrder) {
    constexpr int kRuns = 10;
    double avg = 0, max = 0, worst = 0;
    for (auto _ : state) {
        avg = max = worst = 0;
        for (int run = 0; run < kRuns; ++run) {
            LinkResult r = ClassicLinkRun(mode, kcpsim::LinkConfig{lossEachWay, 0.0, 30, 62, inOrder}, 1000 + run);
            if (!r.complete) state.SkipWithError("not every echo came back");
            avg += r.avg / kRuns;
            max += static_cast<double>(r.max) / kRuns;
            worst = std::max(worst, static_cast<double>(r.max));
        }
    }
    state.counters["avg_rtt_ms"] = avg;
    state.counters["max_rtt_ms"] = max;
    state.counters["worst_rtt_ms"] = worst;
}

constexpr kcpsim::Mode kDefault{0, 10, 0, 0};
constexpr kcpsim::Mode kNormal{0, 10, 0, 1};
constexpr kcpsim::Mode kFast{1, 10, 2, 1};
#define KCP_LINK(name, mode, loss, order) \
    BENCHMARK_CAPTURE(RunClassicLink, name, mode, loss, order)->Iterations(1)->Unit(benchmark::kMillisecond)
KCP_LINK(rt10_default, kDefault, 0.05, true);
KCP_LINK(rt10_normal, kNormal, 0.05, true);
KCP_LINK(rt10_fast, kFast, 0.05, true);
KCP_LINK(rt10_reorder_default, kDefault, 0.05, false);
KCP_LINK(rt10_reorder_normal, kNormal, 0.05, false);
KCP_LINK(rt10_reorder_fast, kFast, 0.05, false);
KCP_LINK(ow10_default, kDefault, 0.10, true);
KCP_LINK(ow10_normal, kNormal, 0.10, true);
KCP_LINK(ow10_fast, kFast, 0.10, true);

struct Discard : Framework::IKcpOutput {
    void Output(ByteBuf, Kcp&, const std::any&) override {}
};

void PutBE32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

void BM_InputRecv1KiB(benchmark::State& state) {
    constexpr int kPayload = 1024;
    constexpr int kBatch = 32;  // what a sender puts in flight before it hears the peer's window
    constexpr std::int32_t kConv = 0x11223344;

    // The datagrams of one batch, produced by a real sender, then renumbered for every batch.
    std::vector<std::shared_ptr<ByteBuf::Array>> batch;
    struct Collect : Framework::IKcpOutput {
        std::vector<std::shared_ptr<ByteBuf::Array>>* into;
        void Output(ByteBuf msg, Kcp&, const std::any&) override {
            into->push_back(std::make_shared<ByteBuf::Array>(msg.GetRaw()->begin(), msg.GetRaw()->begin() + msg.WriterIndex()));
        }
    } collect;
    collect.into = &batch;
    Kcp sender(kConv, collect);
    sender.NoDelay(1, 10, 2, 1);
    sender.WndSize(kBatch, kBatch);
    for (int i = 0; i < kBatch; ++i) {
        ByteBuf msg(kPayload);
        msg.WriterIndex(kPayload);
        sender.Send(msg);
    }
    sender.Update(0);
    if (batch.size() != kBatch) {
        state.SkipWithError("expected one datagram per message");
        return;
    }

    Discard discard;
    Kcp receiver(kConv, discard);
    receiver.NoDelay(1, 10, 2, 1);
    receiver.WndSize(256, 256);
    std::uint32_t sn = 0;
    std::int64_t now = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (auto& datagram : batch) {
            PutBE32(datagram->data() + 12, sn++);
            ByteBuf in(datagram);
            receiver.Input(in);
        }
        for (int n = receiver.PeekSize(); n > 0; n = receiver.PeekSize()) {
            ByteBuf msg(n);
            bytes += receiver.Receive(msg);
            benchmark::DoNotOptimize(msg);
        }
        now += 10;
        receiver.Update(now);
    }
    if (bytes != static_cast<std::int64_t>(state.iterations()) * kBatch * kPayload) state.SkipWithError("messages lost");
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBatch);
}
BENCHMARK(BM_InputRecv1KiB);

}  // namespace

BENCHMARK_MAIN();
