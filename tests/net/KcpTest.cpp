/*
 * Drives Kcp endpoints in memory, with a clock that the tests pass in by hand. Seg builds incoming
 * datagrams, Feed hands them to Input, Update moves the clock and flushes when the interval is
 * due, and Capture keeps the output for Parse to read back. Most tests call Update once to start
 * the schedule, feed or send something, and call it again an interval later to see the answer.
 * Each Capture is declared before the Kcp that writes to it, so it is destroyed after it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "net/ByteBuf.h"
#include "net/Kcp.h"
#include "net/KcpLogCapture.h"

using Framework::ByteBuf;
using Framework::Kcp;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::int32_t kConv = 0x01020304;

// Keeps every datagram an endpoint outputs.
struct Capture : Framework::IKcpOutput {
    void Output(ByteBuf msg, Kcp&, const std::any&) override {
        // Copies only up to the writer index, since the raw buffer may be larger than what was
        // written.
        datagrams.emplace_back(msg.GetRaw()->begin(), msg.GetRaw()->begin() + msg.WriterIndex());
    }
    std::vector<Bytes> Take() { return std::exchange(datagrams, {}); }
    std::vector<Bytes> datagrams;
};

// Writes the highest byte first, the order in which the header numbers travel.
void Put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// One encoded segment; `len` defaults to the payload's size.
Bytes Seg(std::int32_t conv, int cmd, int frg, int wnd, std::uint32_t ts, std::uint32_t sn, std::uint32_t una,
          const std::string& payload = "", long long len = -1) {
    Bytes out;
    Put32(out, static_cast<std::uint32_t>(conv));
    out.push_back(static_cast<std::uint8_t>(cmd));
    out.push_back(static_cast<std::uint8_t>(frg));
    out.push_back(static_cast<std::uint8_t>(wnd >> 8));
    out.push_back(static_cast<std::uint8_t>(wnd));
    Put32(out, ts);
    Put32(out, sn);
    Put32(out, una);
    Put32(out, static_cast<std::uint32_t>(len < 0 ? static_cast<long long>(payload.size()) : len));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Passes a copy to Input, so the caller's datagram stays whole and can be compared or fed again.
int Feed(Kcp& kcp, const Bytes& datagram) {
    ByteBuf buf{Bytes(datagram)};
    return kcp.Input(buf);
}

int SendText(Kcp& kcp, const std::string& text) {
    ByteBuf buf{Bytes(text.begin(), text.end())};
    return kcp.Send(buf);
}

// An error result comes back as text such as "<-2>", so one string comparison covers both the data
// and the failure.
std::string ReceiveText(Kcp& kcp) {
    ByteBuf out(0);
    int n = kcp.Receive(out);
    if (n < 0) return "<" + std::to_string(n) + ">";
    return std::string(out.GetRaw()->begin(), out.GetRaw()->begin() + out.WriterIndex());
}

struct Header {
    std::int32_t conv;
    int cmd, frg, wnd;
    std::uint32_t ts, sn, una, len;
};

// Splits a datagram into its segment headers.
std::vector<Header> Parse(const Bytes& d) {
    std::vector<Header> out;
    auto get32 = [&](std::size_t at) {
        return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) | d[at + 3];
    };
    // One datagram may carry several segments, so each step skips a header and its payload. Fewer
    // than 24 bytes left over end the loop.
    for (std::size_t at = 0; at + 24 <= d.size();) {
        Header h{static_cast<std::int32_t>(get32(at)), d[at + 4], d[at + 5], (d[at + 6] << 8) | d[at + 7],
                 get32(at + 8), get32(at + 12), get32(at + 16), get32(at + 20)};
        out.push_back(h);
        at += 24 + h.len;
    }
    return out;
}

std::vector<Header> ParseAll(const std::vector<Bytes>& datagrams) {
    std::vector<Header> out;
    for (const Bytes& d : datagrams) {
        auto part = Parse(d);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Keeps the order and the repeats, which shows how often each number was acknowledged.
std::vector<std::uint32_t> AckedSns(const std::vector<Bytes>& datagrams) {
    std::vector<std::uint32_t> sns;
    for (const Header& h : ParseAll(datagrams)) {
        if (h.cmd == Kcp::IKCP_CMD_ACK) sns.push_back(h.sn);
    }
    return sns;
}

}  // namespace

TEST(Kcp, SegmentVectorsPerCommand) {
    Capture outA, outB;
    Kcp a(kConv, outA), b(kConv, outB);
    a.NoDelay(-1, -1, -1, 1);  // no congestion window: the first flush already sends

    // Data.
    ASSERT_EQ(SendText(a, "hi"), 0);
    a.Update(1000);
    // Expected bytes: cmd 0x51 is the push, the window 0x20 is 32, ts 0x3E8 is 1000 and len is 2.
    auto push = outA.Take();
    ASSERT_EQ(push.size(), 1u);
    EXPECT_EQ(push[0], (Bytes{0x01, 0x02, 0x03, 0x04, 0x51, 0x00, 0x00, 0x20, 0x00, 0x00, 0x03, 0xE8, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 'h', 'i'}));

    // Acknowledgement: the ts of the data, una = next expected, the window less the queued message.
    b.Update(5000);
    ASSERT_EQ(Feed(b, push[0]), 0);
    b.Update(5100);
    auto ack = outB.Take();
    ASSERT_EQ(ack.size(), 1u);
    EXPECT_EQ(ack[0], (Bytes{0x01, 0x02, 0x03, 0x04, 0x52, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x03, 0xE8, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}));

    // A window question is answered with a window answer; sharing the flush with an
    // acknowledgement, it repeats that acknowledgement's sn and ts.
    ASSERT_EQ(Feed(b, Seg(kConv, Kcp::IKCP_CMD_WASK, 0, 32, 0, 0, 0)), 0);
    b.Update(5200);
    auto wins = outB.Take();
    ASSERT_EQ(wins.size(), 1u);
    // With no acknowledgement pending in this flush, sn and ts are 0. The window is still 31,
    // because the message "hi" was never received from the queue.
    EXPECT_EQ(wins[0], (Bytes{0x01, 0x02, 0x03, 0x04, 0x54, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}));
    ASSERT_EQ(Feed(b, Cat({Seg(kConv, Kcp::IKCP_CMD_PUSH, 0, 32, 0x0A0B0C0D, 1, 0, "x"),
                           Seg(kConv, Kcp::IKCP_CMD_WASK, 0, 32, 0, 0, 0)})),
              0);
    b.Update(5300);
    auto shared = outB.Take();
    ASSERT_EQ(shared.size(), 1u);
    // The 24 bytes of the acknowledgement come first, so the window answer starts at offset 24.
    // Two messages are queued by now, which leaves a window of 0x1E, or 30.
    ASSERT_EQ(shared[0].size(), 48u);
    EXPECT_EQ(Bytes(shared[0].begin() + 24, shared[0].end()),
              (Bytes{0x01, 0x02, 0x03, 0x04, 0x54, 0x00, 0x00, 0x1E, 0x0A, 0x0B, 0x0C, 0x0D, 0x00, 0x00, 0x00, 0x01,
                     0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}));

    // A peer window of 0 makes the endpoint ask after 7 s.
    Capture outC;
    Kcp c(kConv, outC);
    c.Update(2000);
    ASSERT_EQ(Feed(c, Seg(kConv, Kcp::IKCP_CMD_WINS, 0, 0, 0, 0, 0)), 0);
    c.Update(2100);  // starts the probe wait
    // The wait began at 2100 and lasts 7000, so 9000 is still too early and the question goes out
    // at 9100.
    c.Update(9000);
    EXPECT_TRUE(outC.Take().empty());
    c.Update(9100);
    auto wask = outC.Take();
    ASSERT_EQ(wask.size(), 1u);
    EXPECT_EQ(wask[0], (Bytes{0x01, 0x02, 0x03, 0x04, 0x53, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(Kcp, InputResults) {
    const Bytes push = Seg(kConv, Kcp::IKCP_CMD_PUSH, 0, 32, 0, 0, 0, "ab");
    struct Case {
        const char* name;
        Bytes datagram;
        int result;
    };
    // The rows also fix the order of the checks. A close command with a foreign conv still gives
    // -6, so it is recognised before the conv is compared, and an unknown command with a bad
    // length gives -2, so the length is checked before the command.
    const Case cases[] = {
        {"23 bytes", Bytes(push.begin(), push.begin() + 23), -1},
        {"close, wrong conv", Seg(99, Kcp::IKCP_CMD_CLOSE_CONNECTION, 0, 0, 0, 0, 0), -6},
        {"open error", Seg(kConv, Kcp::IKCP_CMD_OPEN_CONNECTION_ERROR, 0, 0, 0, 0, 0), -4},
        {"broken", Seg(kConv, Kcp::IKCP_CMD_CONNECTION_BROKEN, 0, 0, 0, 0, 0), -5},
        {"other conversation", Seg(99, Kcp::IKCP_CMD_PUSH, 0, 32, 0, 0, 0, "ab"), -1},
        {"unknown command", Seg(kConv, 85, 0, 32, 0, 0, 0), -3},
        {"length past the datagram", Seg(kConv, Kcp::IKCP_CMD_PUSH, 0, 32, 0, 0, 0, "ab", 3), -2},
        {"unknown command, bad length", Seg(kConv, 85, 0, 32, 0, 0, 0, "", 1), -2},
        {"length as unsigned", Seg(kConv, Kcp::IKCP_CMD_ACK, 0, 32, 0, 0, 0, "", 0xFFFFFFFF), -2},
        {"two good segments", Cat({push, Seg(kConv, Kcp::IKCP_CMD_ACK, 0, 32, 0, 0, 0)}), 0},
    };
    for (const Case& c : cases) {
        Capture out;
        // A new endpoint per row keeps the segments accepted in one case from affecting the next.
        Kcp kcp(kConv, out);
        EXPECT_EQ(Feed(kcp, c.datagram), c.result) << c.name;
    }

    // The segments before a failing one keep their effects.
    Capture out;
    Kcp kcp(kConv, out);
    kcp.Update(0);
    // The push of sn 0 is taken in before the foreign segment fails the call, so its text can be
    // received and its acknowledgement still goes out although Input returned -1.
    EXPECT_EQ(Feed(kcp, Cat({push, Seg(99, Kcp::IKCP_CMD_PUSH, 0, 32, 0, 1, 0, "cd")})), -1);
    EXPECT_EQ(ReceiveText(kcp), "ab");
    kcp.Update(100);
    EXPECT_EQ(AckedSns(out.Take()), (std::vector<std::uint32_t>{0}));
}

TEST(Kcp, SendCutsMessagesIntoCountedFragments) {
    Capture out;
    Kcp kcp(kConv, out);
    const int mss = kcp.Mss();
    // The default mtu of 1400 less the 24-byte header.
    ASSERT_EQ(mss, 1376);
    // With a window of 256, the refusal of 256 fragments below comes from the limit on fragments
    // and not from the window.
    kcp.WndSize(256, 256);
    // Sends one message of the given size and returns the frg values in the order they went out.
    // It plays the peer as well, acknowledging each segment so that the send window keeps moving
    // until nothing waits.
    auto frgs = [&](int bytes) -> std::vector<int> {
        Capture o;
        Kcp k(kConv, o);
        k.WndSize(256, 256);
        k.NoDelay(-1, -1, -1, 1);
        ByteBuf msg(bytes);
        // The constructor only sizes the buffer. Moving the writer index is what makes the bytes
        // readable.
        msg.WriterIndex(bytes);
        if (k.Send(msg) != 0) return {};
        EXPECT_EQ(msg.ReadableBytes(), 0);
        std::vector<int> result;
        std::uint32_t t = 0;
        // The time limit ends the loop if a message never drains, so a failure shows as missing
        // fragments instead of a hang.
        while (k.WaitSnd() > 0 && t < 100000) {
            k.Update(t);
            for (const Header& h : ParseAll(o.Take())) {
                result.push_back(h.frg);
                Feed(k, Seg(kConv, Kcp::IKCP_CMD_ACK, 0, 256, h.ts, h.sn, h.sn + 1));
            }
            t += 100;
        }
        return result;
    };
    EXPECT_EQ(frgs(mss), (std::vector<int>{0}));
    // The frg value counts down to 0, the last fragment, which tells the receiver how many are
    // still to come.
    EXPECT_EQ(frgs(mss + 1), (std::vector<int>{1, 0}));
    auto many = frgs(255 * mss);
    ASSERT_EQ(many.size(), 255u);
    EXPECT_EQ(many.front(), 254);
    EXPECT_EQ(many.back(), 0);

    ByteBuf empty(0);
    EXPECT_EQ(kcp.Send(empty), -1);
    ByteBuf tooMany(255 * mss + 1);
    tooMany.WriterIndex(255 * mss + 1);
    EXPECT_EQ(kcp.Send(tooMany), -2);
    EXPECT_EQ(kcp.WaitSnd(), 0);
    // A refused message is not consumed, so the caller still holds all of it.
    EXPECT_EQ(tooMany.ReadableBytes(), 255 * mss + 1);

    // A message the receive window could never hold is refused too.
    Kcp small(kConv, out);
    // The default window is 32 segments, so 32 full fragments just fit and one byte more needs a
    // 33rd.
    ByteBuf fits(32 * mss), beyond(32 * mss + 1);
    fits.WriterIndex(32 * mss);
    beyond.WriterIndex(32 * mss + 1);
    EXPECT_EQ(small.Send(beyond), -2);
    EXPECT_EQ(small.WaitSnd(), 0);
    EXPECT_EQ(small.Send(fits), 0);
    EXPECT_EQ(small.WaitSnd(), 32);
}

TEST(Kcp, ReceiveWindowDuplicatesAndFragments) {
    Capture out;
    Kcp kcp(kConv, out);
    kcp.Update(0);
    auto push = [&](std::uint32_t sn, int frg, const std::string& text) {
        return Feed(kcp, Seg(kConv, Kcp::IKCP_CMD_PUSH, frg, 32, 500 + sn, sn, 0, text));
    };

    // A three-fragment message whose middle fragment is late.
    push(0, 2, "one ");
    push(2, 0, "three");
    push(2, 0, "three");  // a second copy waiting in rcv_buf is dropped
    // sn 0 is in order and goes to the queue, while sn 2 waits in the buffer until sn 1 fills the
    // gap.
    EXPECT_EQ(kcp.RcvQueueSize(), 1u);
    EXPECT_EQ(kcp.RcvBufSize(), 1u);
    EXPECT_EQ(kcp.PeekSize(), -1);
    // -2 means that a message has started but is incomplete, and -1 below means that nothing is
    // queued. PeekSize gives -1 for both.
    EXPECT_EQ(ReceiveText(kcp), "<-2>");
    push(1, 1, "two ");
    // The late fragment also brings sn 2 into the queue, which completes the message: 4 + 4 + 5 =
    // 13 bytes.
    EXPECT_EQ(kcp.PeekSize(), 13);
    EXPECT_EQ(ReceiveText(kcp), "one two three");
    EXPECT_EQ(ReceiveText(kcp), "<-1>");

    push(1, 0, "old");       // below rcv_nxt: acknowledged again, dropped
    // The next expected number is 3, so the window covers 3 to 34 and 35 is the first one outside.
    push(3 + 32, 0, "far");  // beyond the window: neither acknowledged nor stored
    EXPECT_EQ(kcp.RcvQueueSize() + kcp.RcvBufSize(), 0u);
    kcp.Update(100);
    // Each copy of 2 and 1 is acknowledged, even the dropped ones, since the peer may have lost
    // the earlier answer.
    EXPECT_EQ(AckedSns(out.Take()), (std::vector<std::uint32_t>{0, 2, 2, 1, 1}));
}

TEST(Kcp, EmptyMessagesDoNotHoldBackTheRest) {
    Capture out;
    Kcp kcp(kConv, out);
    kcp.Update(0);
    Feed(kcp, Cat({Seg(kConv, Kcp::IKCP_CMD_PUSH, 0, 32, 0, 0, 0, ""), Seg(kConv, Kcp::IKCP_CMD_PUSH, 0, 32, 0, 1, 0, "x"),
                   Seg(kConv, Kcp::IKCP_CMD_PUSH, 1, 32, 0, 2, 0, ""), Seg(kConv, Kcp::IKCP_CMD_PUSH, 0, 32, 0, 3, 0, "yz"),
                   Seg(kConv, Kcp::IKCP_CMD_PUSH, 0, 32, 0, 4, 0, "")}));
    // The empty message at sn 0 is passed over and "x" is found behind it.
    EXPECT_EQ(kcp.PeekSize(), 1);
    EXPECT_EQ(ReceiveText(kcp), "x");
    // sn 2 is an empty fragment of a message that ends with "yz", so here the empty part belongs
    // to a message with data.
    EXPECT_EQ(kcp.PeekSize(), 2);
    EXPECT_EQ(ReceiveText(kcp), "yz");
    // Only the empty sn 4 is left, which counts as nothing to receive, yet all five numbers have
    // been taken in.
    EXPECT_EQ(kcp.PeekSize(), -1);
    EXPECT_EQ(kcp.RcvNxt(), 5u);
}

TEST(Kcp, AcknowledgementsUpdateRoundTripAndStatistics) {
    Capture out;
    Kcp kcp(kConv, out);
    kcp.NoDelay(-1, -1, -1, 1);
    for (const char* m : {"a", "b", "c"}) SendText(kcp, m);
    kcp.Update(1000);
    ASSERT_EQ(kcp.SndBufSize(), 3u);

    // An acknowledgement of a number never sent removes nothing by its sn, but its una still
    // removes every segment below it, and its round trip still counts.
    kcp.Update(1080);
    Feed(kcp, Seg(kConv, Kcp::IKCP_CMD_ACK, 0, 32, 1000, 77, 1));
    EXPECT_EQ(kcp.SndBufSize(), 2u);
    EXPECT_EQ(kcp.SndUna(), 1u);
    EXPECT_EQ(kcp.RxSrtt(), 80);
    // The first sample sets srtt to 80 and the variation to half of it, 40.
    EXPECT_EQ(kcp.RxRto(), 240);  // 80 + max(interval 100, 4 * 40)
    Feed(kcp, Seg(kConv, Kcp::IKCP_CMD_ACK, 0, 32, 1000, 2, 1));
    EXPECT_EQ(kcp.SndBufSize(), 1u);
    EXPECT_EQ(kcp.SndUna(), 1u);
    EXPECT_EQ(kcp.RxSrtt(), 80);
    // The second sample of 80 has no error, so the variation shrinks to 3 * 40 / 4 = 30 and the
    // rto becomes 80 + max(100, 4 * 30) = 200.
    EXPECT_EQ(kcp.RxRto(), 200);  // rttval 30
    // An acknowledgement from the future (negative sample) is recorded, but not estimated.
    Feed(kcp, Seg(kConv, Kcp::IKCP_CMD_ACK, 0, 32, 5000, 1, 1));
    EXPECT_EQ(kcp.WaitSnd(), 0);
    EXPECT_EQ(kcp.RxRto(), 200);
    EXPECT_EQ(kcp.Stat().GetTotal(Framework::KcpStatistics::StatTypeDown), 3);
    EXPECT_EQ(kcp.Stat().GetMax(Framework::KcpStatistics::StatTypeRtt), 80);
    EXPECT_EQ(kcp.GetStatValue(Framework::KcpStatistics::StatTypeRtt, Framework::KcpStatistics::MathTypeTotal),
              80 + 80 - 3920);
    EXPECT_EQ(kcp.GetStat().substr(0, 6), "1_3_1_");  // one datagram sent, led by sn 0
}

TEST(Kcp, FastResendAfterTwoSkippingAcknowledgements) {
    Capture out;
    Kcp kcp(kConv, out);
    kcp.NoDelay(0, 100, 2, 1);
    for (const char* m : {"a", "b", "c"}) SendText(kcp, m);
    kcp.Update(0);
    ASSERT_EQ(ParseAll(out.Take()).size(), 3u);

    // Acknowledges sn 1 and then sn 2 while una stays 0, so sn 0 is skipped twice and reaches the
    // resend threshold of 2.
    Feed(kcp, Seg(kConv, Kcp::IKCP_CMD_ACK, 0, 32, 0, 1, 0));
    Feed(kcp, Seg(kConv, Kcp::IKCP_CMD_ACK, 0, 32, 0, 2, 0));
    kcp.Update(100);  // well before the timeout (225 ms)
    auto resent = ParseAll(out.Take());
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(resent[0].sn, 0u);
    // The resent segment carries the time of its resend, so its acknowledgement measures the round
    // trip of this copy.
    EXPECT_EQ(resent[0].ts, 100u);
    EXPECT_EQ(kcp.Ssthresh(), 2);
    EXPECT_EQ(kcp.Cwnd(), 4);  // ssthresh + resend

    // Without a resend threshold the same acknowledgements resend nothing.
    Capture out2;
    Kcp slow(kConv, out2);
    slow.NoDelay(0, 100, 0, 1);
    for (const char* m : {"a", "b", "c"}) SendText(slow, m);
    slow.Update(0);
    out2.Take();
    Feed(slow, Seg(kConv, Kcp::IKCP_CMD_ACK, 0, 32, 0, 1, 0));
    Feed(slow, Seg(kConv, Kcp::IKCP_CMD_ACK, 0, 32, 0, 2, 0));
    slow.Update(100);
    EXPECT_TRUE(out2.Take().empty());
}

TEST(Kcp, RetransmissionTimeoutsAndDeadLink) {
    for (int nodelay : {0, 1}) {
        Capture out;
        Kcp kcp(kConv, out);
        // An interval of 10 matches the step of the loop below, so each Update flushes and the
        // send times are exact to 10 ms.
        kcp.NoDelay(nodelay, 10, 0, 1);
        SendText(kcp, "lost");
        std::vector<std::uint32_t> sentAt;
        std::vector<int> stateAfter;
        for (std::uint32_t t = 0; sentAt.size() < 11 && t < 1000000; t += 10) {
            kcp.Update(t);
            if (!out.Take().empty()) {
                sentAt.push_back(t);
                stateAfter.push_back(kcp.State());
            }
        }
        ASSERT_EQ(sentAt.size(), 11u) << "nodelay " << nodelay;
        // Normal mode waits rto + rto/8 first and then a whole rto longer each time; no-delay
        // mode waits rto and then half an rto longer each time.
        std::vector<std::uint32_t> expected = nodelay == 0
            ? std::vector<std::uint32_t>{0, 230, 630, 1230, 2030, 3030, 4230, 5630, 7230, 9030, 11030}
            : std::vector<std::uint32_t>{0, 200, 500, 900, 1400, 2000, 2700, 3500, 4400, 5400, 6500};
        EXPECT_EQ(sentAt, expected) << "nodelay " << nodelay;
        EXPECT_EQ(stateAfter[8], 0);    // nine transmissions
        EXPECT_EQ(stateAfter[9], -1);   // the tenth marks the link dead
        EXPECT_EQ(stateAfter[10], -1);  // and it is still retransmitted
        // A timeout shrinks the congestion window to a single segment.
        EXPECT_EQ(kcp.Cwnd(), 1);
    }
}

TEST(Kcp, WindowProbingBacksOffToTheLimit) {
    Capture out;
    Kcp kcp(kConv, out);
    kcp.NoDelay(-1, 10, -1, -1);
    kcp.Update(0);
    Feed(kcp, Seg(kConv, Kcp::IKCP_CMD_WINS, 0, 0, 0, 0, 0));
    // Gives the endpoint something to send, so the check below also shows that data is held while
    // the peer's window is 0.
    SendText(kcp, "held");
    std::vector<std::uint32_t> asks;
    for (std::uint32_t t = 10; t <= 1000000; t += 10) {
        kcp.Update(t);
        for (const Header& h : ParseAll(out.Take())) {
            EXPECT_EQ(h.cmd, Kcp::IKCP_CMD_WASK) << "nothing but questions while the window is 0";
            asks.push_back(t);
        }
    }
    ASSERT_GE(asks.size(), 10u);
    // The probe wait started at the first flush that saw window 0 (t = 10).
    const int waits[] = {7000, 10500, 15750, 23625, 35437, 53155, 79732, 119598, 120000, 120000};
    std::uint32_t previous = 10;
    for (std::size_t i = 0; i < std::size(waits); ++i) {
        std::uint32_t gap = asks[i] - previous;
        EXPECT_GE(gap, static_cast<std::uint32_t>(waits[i])) << i;
        // Flushes come every 10 ms, so a question can be late by less than one step.
        EXPECT_LT(gap, static_cast<std::uint32_t>(waits[i] + 10)) << i;
        previous = asks[i];
    }

    // Any segment with an open window ends the probing and the data flows.
    Feed(kcp, Seg(kConv, Kcp::IKCP_CMD_WINS, 0, 32, 0, 0, 0));
    kcp.Update(1000010);
    auto sent = ParseAll(out.Take());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cmd, Kcp::IKCP_CMD_PUSH);
    EXPECT_EQ(kcp.ProbeWait(), 0);
}

TEST(Kcp, UpdateAndCheckSchedule) {
    Capture out;
    Kcp kcp(kConv, out);
    // Times are cut to 32 bits, so 2^32 + 5 comes back as 5.
    EXPECT_EQ(kcp.Check((std::int64_t{1} << 32) + 5), 5u);  // before the first Update: the argument

    std::uint32_t sn = 0;
    // Feeds a new push so that an acknowledgement is pending, then returns the first of the given
    // times at which something goes out, or -1. The message is received right away to keep the
    // receive window open.
    auto ackDueAt = [&](std::vector<std::int64_t> times) {
        Feed(kcp, Seg(kConv, Kcp::IKCP_CMD_PUSH, 0, 32, 0, sn++, 0, "m"));
        ReceiveText(kcp);
        std::int64_t flushed = -1;
        for (std::int64_t t : times) {
            kcp.Update(t);
            if (!out.Take().empty() && flushed < 0) flushed = t;
        }
        return flushed;
    };
    kcp.Update(1000);  // the first Update flushes at once; then every interval
    EXPECT_EQ(kcp.Check(1000), 1100u);
    EXPECT_EQ(kcp.Check(1050), 1100u);
    EXPECT_EQ(kcp.Check(1100), 1100u);
    EXPECT_EQ(ackDueAt({1050, 1099, 1100}), 1100);
    EXPECT_EQ(ackDueAt({1150, 1200}), 1200);
    // A jump of 10 s or more, either way, restarts the schedule at the new time.
    EXPECT_EQ(ackDueAt({11300}), 11300);
    // After the restart the next flush is due at 11400. 11350 is early, and 1200 is 10.2 s behind,
    // so the schedule restarts there.
    EXPECT_EQ(ackDueAt({11350, 1200}), 1200);
    EXPECT_EQ(kcp.Check(1250), 1300u);
    // A jump of less than 10 s backwards waits for the schedule.
    EXPECT_EQ(ackDueAt({1000, 1299, 1300}), 1300);

    // With a segment in flight, Check answers its resend time when that comes first.
    kcp.NoDelay(1, 1000, -1, 1);
    SendText(kcp, "x");
    // This flush is due and sends "x" at 1400. No-delay mode adds nothing to the first rto, so the
    // resend falls at 1600.
    kcp.Update(1400);
    out.Take();
    EXPECT_EQ(kcp.Check(1400), 1600u);  // rto 200 before the interval of 1000
    EXPECT_EQ(kcp.Check(1600), 1600u);
}

TEST(Kcp, SettingsRules) {
    Capture out;
    Kcp kcp(kConv, out);
    EXPECT_EQ(kcp.SetMtu(49), -1);
    EXPECT_EQ(kcp.Mtu(), 1400);
    EXPECT_EQ(kcp.SetMtu(INT_MAX), -1);
    EXPECT_EQ(kcp.SetMtu(50), 0);
    // The smallest mtu accepted, 50, leaves 26 bytes of payload after the header.
    EXPECT_EQ(kcp.Mss(), 26);

    kcp.NoDelay(1, 3, 2, 1);
    EXPECT_EQ(kcp.RxMinRto(), 30);
    // The interval is kept between 10 and 5000: 3 is raised here and 9000 is lowered below.
    EXPECT_EQ(kcp.Interval(), 10);
    kcp.NoDelay(0, 9000, -1, -1);
    EXPECT_EQ(kcp.RxMinRto(), 100);
    EXPECT_EQ(kcp.Interval(), 5000);
    // A negative argument to NoDelay leaves that setting as it is, unlike Interval below, where -5
    // is raised to 10.
    kcp.NoDelay(-1, -1, -1, -1);
    EXPECT_EQ(kcp.RxMinRto(), 100);
    kcp.Interval(-5);
    EXPECT_EQ(kcp.Interval(), 10);
    kcp.SetMinRto(7);
    EXPECT_EQ(kcp.RxMinRto(), 7);

    // A small mtu splits datagrams: acknowledgements never exceed it.
    kcp.Update(0);
    for (std::uint32_t sn = 0; sn < 5; ++sn) Feed(kcp, Seg(kConv, Kcp::IKCP_CMD_PUSH, 0, 32, 0, sn, 0, "p"));
    kcp.Update(10);
    auto datagrams = out.Take();
    // Two acknowledgements take 48 of the 50 bytes and a third would need 72, so five of them go
    // out as 2 + 2 + 1.
    ASSERT_EQ(datagrams.size(), 3u);
    for (const Bytes& d : datagrams) EXPECT_LE(d.size(), 50u);
}

TEST(Kcp, InputLogLines) {
    KcpLogCapture capture;
    Framework::KcpLogger::SetLevel(Framework::KcpLogger::Level::Verbose);
    Capture out;
    Kcp kcp(kConv, out);
    kcp.Update(300);
    // 97 bytes are four headers of 24 and one byte of payload. The ack has ts 100 at clock 300, a
    // first sample of 200, so the rto is 200 + 4 * 100 = 600.
    Feed(kcp, Cat({Seg(kConv, Kcp::IKCP_CMD_PUSH, 0, 32, 7, 0, 0, "a"), Seg(kConv, Kcp::IKCP_CMD_ACK, 0, 32, 100, 9, 0),
                   Seg(kConv, Kcp::IKCP_CMD_WASK, 0, 32, 0, 0, 0), Seg(kConv, Kcp::IKCP_CMD_WINS, 0, 12, 0, 0, 0)}));
    // The foreign conv is logged and dumped before it is refused, so this datagram adds three
    // lines.
    Feed(kcp, Seg(5, Kcp::IKCP_CMD_PUSH, 0, 32, 0, 0, 0));
    ReceiveText(kcp);
    std::vector<std::string> texts;
    for (const auto& line : capture.Take()) texts.push_back(line.text.substr(14));
    ASSERT_EQ(texts.size(), 11u);
    EXPECT_EQ(texts[1].rfind("[IKCP_LOG_INPUT_DATA] 1 2 3 4 81 0 0 32 0 0 0 7 ", 0), 0u) << texts[1];
    // The dump of the first datagram is checked by its prefix only, so it is taken out before the
    // exact comparison of the other ten lines.
    texts.erase(texts.begin() + 1);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "[IKCP_LOG_INPUT] [RI] 97 bytes 97 ReadableBytes",
                         "[IKCP_LOG_IN_DATA] input psh: sn=0 ts=7",
                         "[IKCP_LOG_IN_DATA] input ack: sn=9 current=300 ts=100 rtt=200 rto=600",
                         "[KcpStatistcs] Download sn:9 rtt:200 rto:600",
                         "[IKCP_LOG_IN_PROBE] input probe",
                         "[IKCP_LOG_IN_WINS] input wins: 12",
                         "[IKCP_LOG_INPUT] [RI] 24 bytes 24 ReadableBytes",
                         "[IKCP_LOG_INPUT_DATA] 0 0 0 5 81 0 0 32 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ",
                         "[IKCP_LOG_INPUT_RESULT] this.conv 16909060, conv_ 5",
                         "[IKCP_LOG_RECV] recv sn=0",
                     }));
}
