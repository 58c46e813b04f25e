// Two endpoints back to back over a lossy, duplicating, reordering simulated link.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "net/KcpLinkSim.h"

using Framework::ByteBuf;
using Framework::Kcp;

namespace {

// Message i: its index in 4 bytes, then a deterministic body of 0 … 4000 bytes, so some
// messages are cut into several fragments.
ByteBuf MakeMessage(std::uint32_t i) {
    std::size_t size = 4 + (i * 7919u) % 4000u;
    ByteBuf::Array bytes(size);
    std::memcpy(bytes.data(), &i, 4);
    for (std::size_t k = 4; k < size; ++k) bytes[k] = static_cast<std::uint8_t>(i + k);
    return ByteBuf(std::move(bytes));
}

// Checks that `msg` is message `expected` byte for byte.
bool IsMessage(ByteBuf& msg, std::uint32_t expected) {
    ByteBuf want = MakeMessage(expected);
    if (msg.ReadableBytes() != want.ReadableBytes()) return false;
    return std::memcmp(msg.GetRaw()->data() + msg.ReaderIndex(), want.GetRaw()->data(),
                       static_cast<std::size_t>(want.ReadableBytes())) == 0;
}

struct LinkCase {
    const char* name;
    kcpsim::Mode mode;
    std::uint64_t startClock;
};

class KcpLink : public ::testing::TestWithParam<LinkCase> {};

}  // namespace

// Both directions send 300 messages, one every 5 ms, over a link that loses 10%, duplicates 5%
// and delays 20–80 ms; every message arrives once, whole and in order.
TEST_P(KcpLink, DeliversEveryMessageInOrder) {
    const LinkCase& c = GetParam();
    kcpsim::LinkConfig link{0.10, 0.05, 20, 80};
    kcpsim::Pair pair(link, c.startClock);
    pair.Configure(c.mode, 128);

    constexpr std::uint32_t kCount = 300;
    std::uint32_t sent = 0, gotB = 0, gotA = 0;
    bool ordered = true;
    std::uint64_t deadline = c.startClock + 600000;
    while ((gotA < kCount || gotB < kCount) && pair.now < deadline) {
        if (sent < kCount && (pair.now - c.startClock) % 5 == 0) {
            ByteBuf m1 = MakeMessage(sent), m2 = MakeMessage(sent);
            ASSERT_EQ(pair.a.Send(m1), 0);
            ASSERT_EQ(pair.b.Send(m2), 0);
            ++sent;
        }
        pair.Step();
        kcpsim::Drain(pair.b, [&](ByteBuf& m) { ordered = ordered && IsMessage(m, gotB++); });
        kcpsim::Drain(pair.a, [&](ByteBuf& m) { ordered = ordered && IsMessage(m, gotA++); });
    }
    EXPECT_TRUE(ordered);
    EXPECT_EQ(gotB, kCount);
    EXPECT_EQ(gotA, kCount);
    EXPECT_EQ(pair.a.State(), 0);
    // Nothing is left waiting once everything has been acknowledged.
    for (int i = 0; i < 5000 && (pair.a.WaitSnd() > 0 || pair.b.WaitSnd() > 0); ++i) pair.Step();
    EXPECT_EQ(pair.a.WaitSnd(), 0);
    EXPECT_EQ(pair.b.WaitSnd(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, KcpLink,
    ::testing::Values(LinkCase{"Normal", {0, 10, 0, 1}, 1000},
                      LinkCase{"Fast", {1, 10, 2, 1}, 1000},
                      LinkCase{"Congestion", {0, 10, 0, 0}, 1000},
                      // The millisecond clock crosses 2^31 and 2^32 during the run.
                      LinkCase{"FastAcrossSignBoundary", {1, 10, 2, 1}, (std::uint64_t{1} << 31) - 2000},
                      LinkCase{"NormalAcrossWrap", {0, 10, 0, 1}, (std::uint64_t{1} << 32) - 2000},
                      LinkCase{"FastAcrossWrap", {1, 10, 2, 1}, (std::uint64_t{1} << 32) - 2000}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// A receiver that stops reading fills its window; the sender then holds its data and asks for
// the window until the receiver reads again, and nothing is lost.
TEST(KcpLinkProbe, ZeroWindowStallsAndRecovers) {
    kcpsim::LinkConfig link{0.10, 0.0, 10, 30};
    kcpsim::Pair pair(link, 5000);
    pair.Configure({1, 10, 2, 1}, 8);

    constexpr std::uint32_t kCount = 40;
    for (std::uint32_t i = 0; i < kCount; ++i) {
        ByteBuf m = MakeMessage(i * 4000);  // index*4000 keeps every message a single segment
        ASSERT_EQ(pair.a.Send(m), 0);
    }
    // The receiver does not read for 20 s.
    for (int t = 0; t < 20000; ++t) pair.Step();
    EXPECT_EQ(pair.b.RcvQueueSize(), 8u);
    EXPECT_EQ(pair.a.RmtWnd(), 0);
    EXPECT_GT(pair.a.WaitSnd(), 0);

    std::uint32_t got = 0;
    bool ordered = true;
    for (int t = 0; t < 300000 && got < kCount; ++t) {
        pair.Step();
        kcpsim::Drain(pair.b, [&](ByteBuf& m) { ordered = ordered && IsMessage(m, (got++) * 4000); });
    }
    EXPECT_TRUE(ordered);
    EXPECT_EQ(got, kCount);
}

// A peer that never answers: every segment is retransmitted until the link counts as dead.
TEST(KcpLinkProbe, SilentPeerMakesTheLinkDead) {
    kcpsim::Pair pair(kcpsim::LinkConfig{}, 0);
    pair.Configure({1, 10, 2, 1}, 32);
    pair.toA.dropAll = true;  // b's acknowledgements never arrive
    ByteBuf m = MakeMessage(1);
    ASSERT_EQ(pair.a.Send(m), 0);
    std::uint32_t received = 0;
    int t = 0;
    for (; t < 60000 && pair.a.State() == 0; ++t) {
        pair.Step();
        kcpsim::Drain(pair.b, [&](ByteBuf&) { ++received; });
    }
    EXPECT_EQ(pair.a.State(), -1);
    EXPECT_EQ(received, 1u);  // delivered once, however often it came
    EXPECT_EQ(pair.a.WaitSnd(), 3);  // the message's three fragments stay queued
}

// Random bytes, and valid datagrams with random corruption, never crash Input and always get
// one of its results.
TEST(KcpFuzz, InputSurvivesRandomBytes) {
    std::mt19937 rng(12345);
    kcpsim::Pair pair(kcpsim::LinkConfig{}, 100);
    pair.Configure({1, 10, 2, 1}, 64);
    // Real traffic to mutate.
    std::vector<ByteBuf::Array> samples;
    struct Tap : Framework::IKcpOutput {
        std::vector<ByteBuf::Array>* into;
        void Output(ByteBuf msg, Kcp&, const std::any&) override {
            into->emplace_back(msg.GetRaw()->begin(), msg.GetRaw()->begin() + msg.WriterIndex());
        }
    } tap;
    tap.into = &samples;
    Kcp source(0x11223344, tap);
    source.NoDelay(1, 10, 2, 1);
    for (std::uint32_t i = 0; i < 20; ++i) {
        ByteBuf m = MakeMessage(i);
        source.Send(m);
    }
    source.Update(0);
    ASSERT_FALSE(samples.empty());

    Kcp& target = pair.b;
    for (int iter = 0; iter < 20000; ++iter) {
        ByteBuf::Array bytes;
        if (iter % 2 == 0) {
            bytes.resize(std::uniform_int_distribution<int>(0, 200)(rng));
            for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
            if (bytes.size() >= 5 && iter % 4 == 0) {  // the right conversation, to get past the first test
                bytes[0] = 0x11, bytes[1] = 0x22, bytes[2] = 0x33, bytes[3] = 0x44;
                bytes[4] = static_cast<std::uint8_t>(81 + rng() % 4);
            }
        } else {
            bytes = samples[rng() % samples.size()];
            int flips = 1 + static_cast<int>(rng() % 4);
            for (int f = 0; f < flips; ++f) {
                std::size_t at = rng() % bytes.size();
                if (at < 4) continue;  // keep the conversation
                bytes[at] = static_cast<std::uint8_t>(rng());
            }
            if (rng() % 3 == 0) bytes.resize(rng() % (bytes.size() + 1));
        }
        ByteBuf datagram(std::move(bytes));
        int r = target.Input(datagram);
        ASSERT_GE(r, -6);
        ASSERT_LE(r, 0);
        if (iter % 50 == 0) {
            pair.Step(10);
            kcpsim::Drain(target, [](ByteBuf&) {});
            (void)target.Check(static_cast<std::int64_t>(pair.now));
        }
    }
}
