// The KCP core per message beside a raw loop over the same wire format, in turns in one process.
//
// Ours: endpoint A sends a 64-byte message, flushes it; B takes the datagram in, hands the message
// out, flushes its acknowledgement; A takes that in. A lossless in-memory link, one message per
// flush (the costliest way to drive it), the buffers of the sending and receiving caller reused.
// Raw: the same exchange written straight over the 24-byte big-endian segment header: the sender
// keeps a copy of the payload until it is acknowledged, the receiver checks the header and copies
// the payload out as its message, and the acknowledgement goes back.
//
// Reported: CPU per message of each and their ratio, allocations per message of each, and for
// ours the heap in use after 10,000 and after all messages (memory flat over a long run) with the
// statistics' held entries.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

#include "common/AllocCounter.h"
#include "net/ByteBuf.h"
#include "net/Kcp.h"

using Framework::ByteBuf;
using Framework::Kcp;

namespace {

constexpr int kPayload = 64;
constexpr std::int32_t kConv = 0x11223344;
constexpr int kBlock = 1000;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

// One direction of the link: datagrams wait here until the other side takes them.
struct Wire : Framework::IKcpOutput {
    std::vector<ByteBuf> waiting;
    void Output(ByteBuf msg, Kcp&, const std::any&) override { waiting.push_back(std::move(msg)); }
    void DeliverTo(Kcp& kcp) {
        for (ByteBuf& d : waiting) kcp.Input(d);
        waiting.clear();
    }
};

struct Ours {
    Wire ab, ba;
    Kcp a{kConv, ab}, b{kConv, ba};
    ByteBuf msg{kPayload};
    ByteBuf out{kPayload};
    std::int64_t now = 0;
    std::uint64_t delivered = 0;
    Ours() {
        ab.waiting.reserve(8);
        ba.waiting.reserve(8);
        for (Kcp* k : {&a, &b}) {
            k->NoDelay(1, 10, 2, 1);
            k->WndSize(128, 128);
        }
        msg.WriterIndex(kPayload);
    }
    void Message() {
        msg.SetIndex(0, kPayload);
        a.Send(msg);
        now += 10;
        a.Update(now);
        ab.DeliverTo(b);
        out.Clear();
        delivered += b.Receive(out) == kPayload ? 1 : 0;
        b.Update(now);
        ba.DeliverTo(a);
    }
};

void Put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}
std::uint32_t Get32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void Header(std::uint8_t* p, std::uint8_t cmd, std::uint32_t ts, std::uint32_t sn, std::uint32_t una, std::uint32_t len) {
    Put32(p, static_cast<std::uint32_t>(kConv));
    p[4] = cmd;
    p[5] = 0;
    p[6] = 0;
    p[7] = 128;
    Put32(p + 8, ts);
    Put32(p + 12, sn);
    Put32(p + 16, una);
    Put32(p + 20, len);
}

struct Raw {
    struct Pending {
        std::uint32_t sn;
        std::vector<std::uint8_t> payload;
    };
    std::deque<Pending> pending;
    std::uint8_t payload[kPayload] = {};
    std::uint8_t datagram[24 + kPayload] = {};
    std::uint8_t ack[24] = {};
    std::vector<std::vector<std::uint8_t>> received;
    std::uint32_t snNext = 0, rcvNext = 0, now = 0;
    std::uint64_t delivered = 0;
    void Message() {
        now += 10;
        // Sender: keep the payload until acknowledged, put the segment on the wire.
        std::uint32_t sn = snNext++;
        pending.push_back({sn, std::vector<std::uint8_t>(payload, payload + kPayload)});
        Header(datagram, Kcp::IKCP_CMD_PUSH, now, sn, rcvNext, kPayload);
        std::memcpy(datagram + 24, pending.back().payload.data(), kPayload);
        benchmark::DoNotOptimize(datagram);
        // Receiver: check the header, hand the payload out as a message, acknowledge.
        if (Get32(datagram) == static_cast<std::uint32_t>(kConv) && datagram[4] == Kcp::IKCP_CMD_PUSH &&
            Get32(datagram + 12) == rcvNext && Get32(datagram + 20) == kPayload) {
            ++rcvNext;
            std::vector<std::uint8_t> message(datagram + 24, datagram + 24 + kPayload);
            benchmark::DoNotOptimize(message.data());
            ++delivered;
            Header(ack, Kcp::IKCP_CMD_ACK, Get32(datagram + 8), Get32(datagram + 12), rcvNext, 0);
        }
        benchmark::DoNotOptimize(ack);
        // Sender: the acknowledgement releases the kept payload.
        std::uint32_t acked = Get32(ack + 12);
        while (!pending.empty() && static_cast<std::int32_t>(acked - pending.front().sn) >= 0) pending.pop_front();
    }
};

void BM_KcpLossless64(benchmark::State& state) {
    Ours ours;
    Raw raw;
    for (int i = 0; i < 10000; ++i) {
        ours.Message();
        raw.Message();
    }
    const std::size_t heapAfterWarmUp = HeapInUse();
    const std::size_t heldAfterWarmUp = ours.a.Stat().HeldEntries() + ours.b.Stat().HeldEntries();
    double oursCpu = 0, rawCpu = 0;
    std::uint64_t oursAllocs = 0, rawAllocs = 0, messages = 0;
    for (auto _ : state) {
        std::uint64_t a0 = benchalloc::AllocationCount();
        double t0 = CpuSeconds();
        for (int i = 0; i < kBlock; ++i) ours.Message();
        double t1 = CpuSeconds();
        std::uint64_t a1 = benchalloc::AllocationCount();
        for (int i = 0; i < kBlock; ++i) raw.Message();
        double t2 = CpuSeconds();
        std::uint64_t a2 = benchalloc::AllocationCount();
        oursCpu += t1 - t0;
        rawCpu += t2 - t1;
        oursAllocs += a1 - a0;
        rawAllocs += a2 - a1;
        messages += kBlock;
    }
    if (ours.delivered != raw.delivered) state.SkipWithError("messages lost");
    const double n = static_cast<double>(messages);
    state.counters["ours_ns"] = oursCpu * 1e9 / n;
    state.counters["raw_ns"] = rawCpu * 1e9 / n;
    state.counters["ratio"] = rawCpu > 0 ? oursCpu / rawCpu : 0;
    state.counters["ours_allocs"] = static_cast<double>(oursAllocs) / n;
    state.counters["raw_allocs"] = static_cast<double>(rawAllocs) / n;
    state.counters["messages"] = static_cast<double>(ours.delivered);
    state.counters["heap_growth_bytes"] =
        static_cast<double>(static_cast<long long>(HeapInUse()) - static_cast<long long>(heapAfterWarmUp));
    state.counters["stat_entries_warm"] = static_cast<double>(heldAfterWarmUp);
    state.counters["stat_entries_end"] = static_cast<double>(ours.a.Stat().HeldEntries() + ours.b.Stat().HeldEntries());
}
// 1,000 blocks of 1,000: a million messages through one pair of endpoints.
BENCHMARK(BM_KcpLossless64)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
