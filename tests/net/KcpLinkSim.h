// Two KCP endpoints joined back to back by a simulated datagram link driven by a test clock.
// Each direction loses, duplicates and delays datagrams at random (a seeded generator, so every
// run is the same); independent delays reorder them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "net/ByteBuf.h"
#include "net/Kcp.h"

namespace kcpsim {

struct LinkConfig {
    double loss = 0.0;       // chance that a datagram is lost
    double duplicate = 0.0;  // chance that a delivered datagram arrives twice
    int delayMin = 0;        // one-way delay in ms, uniform in [delayMin, delayMax]
    int delayMax = 0;
    bool inOrder = false;    // a datagram never overtakes one sent before it
};

// One direction: datagrams an endpoint outputs, due at their arrival time.
class Pipe : public Framework::IKcpOutput {
public:
    Pipe(const LinkConfig& config, std::uint64_t seed, const std::uint64_t& clock)
        : config_(config), rng_(seed), clock_(clock) {}

    void Output(Framework::ByteBuf msg, Framework::Kcp&, const std::any&) override {
        ++sent_;
        if (dropAll || Chance(config_.loss)) return;
        const auto& raw = *msg.GetRaw();
        std::vector<std::uint8_t> datagram(raw.begin(), raw.begin() + msg.WriterIndex());
        if (Chance(config_.duplicate)) inFlight_.emplace(Arrival(), datagram);
        inFlight_.emplace(Arrival(), std::move(datagram));
    }

    // Feeds every datagram due by now to `kcp`; answers the last negative Input result, or 0.
    int DeliverTo(Framework::Kcp& kcp) {
        int result = 0;
        while (!inFlight_.empty() && inFlight_.begin()->first <= clock_) {
            Framework::ByteBuf datagram(std::move(inFlight_.begin()->second));
            inFlight_.erase(inFlight_.begin());
            int r = kcp.Input(datagram);
            if (r < 0) result = r;
        }
        return result;
    }

    std::size_t Sent() const { return sent_; }
    bool dropAll = false;

private:
    bool Chance(double p) { return p > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    std::uint64_t Delay() {
        return static_cast<std::uint64_t>(std::uniform_int_distribution<int>(config_.delayMin, config_.delayMax)(rng_));
    }

    std::uint64_t Arrival() {
        std::uint64_t at = clock_ + Delay();
        if (config_.inOrder) at = lastArrival_ = std::max(at, lastArrival_);
        return at;
    }

    LinkConfig config_;
    std::uint64_t lastArrival_ = 0;
    std::mt19937_64 rng_;
    const std::uint64_t& clock_;
    std::multimap<std::uint64_t, std::vector<std::uint8_t>> inFlight_;
    std::size_t sent_ = 0;
};

// Endpoint settings of one run.
struct Mode {
    int nodelay, interval, resend, nc;
};

struct Pair {
    Pair(const LinkConfig& link, std::uint64_t startClock, std::int32_t conv = 0x11223344, std::uint64_t seed = 7)
        : now(startClock), toB(link, seed, now), toA(link, seed * 31 + 1, now), a(conv, toB), b(conv, toA) {}

    void Configure(const Mode& mode, int wnd) {
        for (Framework::Kcp* k : {&a, &b}) {
            k->NoDelay(mode.nodelay, mode.interval, mode.resend, mode.nc);
            k->WndSize(wnd, wnd);
        }
    }

    // Advances the clock by `ms`, runs both endpoints' updates and delivers what is due.
    void Step(std::uint64_t ms = 1) {
        now += ms;
        a.Update(static_cast<std::int64_t>(now));
        b.Update(static_cast<std::int64_t>(now));
        toB.DeliverTo(b);
        toA.DeliverTo(a);
    }

    std::uint64_t now;
    Pipe toB;  // a's output
    Pipe toA;  // b's output
    Framework::Kcp a;
    Framework::Kcp b;
};

// Takes every complete message out of `kcp`.
inline void Drain(Framework::Kcp& kcp, const std::function<void(Framework::ByteBuf&)>& onMessage) {
    for (int n = kcp.PeekSize(); n > 0; n = kcp.PeekSize()) {
        Framework::ByteBuf msg(0);
        if (kcp.Receive(msg) > 0) onMessage(msg);
    }
}

}  // namespace kcpsim
