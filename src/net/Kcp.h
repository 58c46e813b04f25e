// One endpoint of the KCP automatic-repeat-request protocol: reliable, ordered delivery of
// messages over unreliable datagrams. It cuts messages into numbered segments, keeps them until
// they are acknowledged, retransmits them on per-segment timers and after duplicate
// acknowledgements, acknowledges and reorders what it receives and hands back whole messages.
//
// The endpoint does no I/O: the owner feeds datagrams to Input, takes messages out with Receive,
// queues messages with Send and drives time with Update; datagrams leave through IKcpOutput.
// The 24-byte segment header is big-endian (the game server's wire format).
//
// Threads: one driver thread calls everything except SetMinRto (a plain store from any thread)
// and GetStat/GetStatValue (reads of the locked statistics).
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "net/ByteBuf.h"
#include "net/KcpStatistics.h"

namespace Framework {

class Kcp;

// Receives every datagram an endpoint produces.
class IKcpOutput {
public:
    virtual ~IKcpOutput() = default;
    // `msg`'s readable bytes, starting at index 0, are one datagram. The endpoint never touches
    // `msg` again, so the callee may keep it.
    virtual void Output(ByteBuf msg, Kcp& kcp, const std::any& user) = 0;
};

class Kcp {
public:
    static constexpr int IKCP_RTO_NDL = 30;
    static constexpr int IKCP_RTO_MIN = 100;
    static constexpr int IKCP_RTO_DEF = 200;
    static constexpr int IKCP_RTO_MAX = 60000;
    static constexpr int IKCP_CMD_OPEN_CONNECTION_ERROR = 73;
    static constexpr int IKCP_CMD_CONNECTION_BROKEN = 74;
    static constexpr int IKCP_CMD_CLOSE_CONNECTION = 75;
    static constexpr int IKCP_CMD_PUSH = 81;
    static constexpr int IKCP_CMD_ACK = 82;
    static constexpr int IKCP_CMD_WASK = 83;
    static constexpr int IKCP_CMD_WINS = 84;
    static constexpr int IKCP_ASK_SEND = 1;
    static constexpr int IKCP_ASK_TELL = 2;
    static constexpr int IKCP_WND_SND = 32;
    static constexpr int IKCP_WND_RCV = 32;
    static constexpr int IKCP_MTU_DEF = 1400;
    static constexpr int IKCP_INTERVAL = 100;
    static constexpr int IKCP_OVERHEAD = 24;
    static constexpr int IKCP_DEADLINK = 10;
    static constexpr int IKCP_THRESH_INIT = 2;
    static constexpr int IKCP_THRESH_MIN = 2;
    static constexpr int IKCP_PROBE_INIT = 7000;
    static constexpr int IKCP_PROBE_LIMIT = 120000;
    // Most segments one message may be cut into.
    static constexpr int IKCP_MAX_FRAGMENTS = 255;

    // One segment in memory. Times and sequence numbers wrap modulo 2^32 and are compared
    // through signed differences only.
    struct Segment {
        // A payload buffer of `size` bytes when size >= 1, else none.
        explicit Segment(int size);
        int Length() const { return data.ReadableBytes(); }

        std::int32_t conv = 0;
        std::uint8_t cmd = 0;
        std::int32_t frg = 0;
        std::int32_t wnd = 0;
        std::uint32_t ts = 0;
        std::uint32_t sn = 0;
        std::uint32_t una = 0;
        std::uint32_t resendts = 0;
        std::int32_t rto = 0;
        std::int32_t fastack = 0;
        std::int32_t xmit = 0;
        ByteBuf data;
    };

    // `output` must outlive the endpoint (its owner is the output).
    Kcp(std::int32_t conv, IKcpOutput& output, std::any user = {});
    Kcp(const Kcp&) = delete;
    Kcp& operator=(const Kcp&) = delete;

    // Queues the readable bytes of `buffer` as one message and consumes them. 0; -1 for an
    // empty message; -2 for a message of more segments than 255 or than the receive window
    // (a peer with that window could never assemble it). Nothing is queued on failure.
    int Send(ByteBuf& buffer);
    // Size of the next complete message, or -1.
    int PeekSize() const;
    // Appends the next complete message to `buffer`: its length, -1 when nothing is queued,
    // -2 when the next message is incomplete.
    int Receive(ByteBuf& buffer);
    // Processes one datagram (the readable bytes of `data`): 0, or -1 … -6 (see the .cpp).
    int Input(ByteBuf& data);
    // Sets the clock (low 32 bits of a millisecond count) and flushes when the interval passed.
    void Update(std::int64_t current);
    // When Update is due next (low 32 bits).
    std::uint32_t Check(std::int64_t current) const;
    // Writes acknowledgements, window probes and due data segments.
    void Flush();

    int SetMtu(int mtu);
    int NoDelay(int nodelay, int interval, int resend, int nc);
    int Interval(int interval);
    int WndSize(int sndwnd, int rcvwnd);
    // Safe while the driver thread runs: takes effect at the next timeout computation.
    void SetMinRto(int min) { rx_minrto_.store(min, std::memory_order_relaxed); }
    int WaitSnd() const { return static_cast<int>(snd_buf_.size() + snd_queue_.size()); }
    std::string GetStat() const { return stat_.GetSerial(); }
    double GetStatValue(int statType, int mathType) const { return stat_.GetValue(statType, mathType); }

    std::int32_t Conv() const { return conv_; }
    // Before the driver thread runs, or on it.
    void SetConv(std::int32_t conv) { conv_ = conv; }

    // --- read-only view of the protocol state
    int State() const { return state_; }
    int Mtu() const { return mtu_; }
    int Mss() const { return mss_; }
    std::uint32_t SndUna() const { return snd_una_; }
    std::uint32_t SndNxt() const { return snd_nxt_; }
    std::uint32_t RcvNxt() const { return rcv_nxt_; }
    int Ssthresh() const { return ssthresh_; }
    int Cwnd() const { return cwnd_; }
    int RmtWnd() const { return rmt_wnd_; }
    int RxRto() const { return rx_rto_; }
    int RxSrtt() const { return rx_srtt_; }
    int RxMinRto() const { return rx_minrto_.load(std::memory_order_relaxed); }
    int Interval() const { return interval_; }
    int ProbeWait() const { return probe_wait_; }
    std::size_t SndQueueSize() const { return snd_queue_.size(); }
    std::size_t SndBufSize() const { return snd_buf_.size(); }
    std::size_t RcvQueueSize() const { return rcv_queue_.size(); }
    std::size_t RcvBufSize() const { return rcv_buf_.size(); }
    const KcpStatistics& Stat() const { return stat_; }

private:
    // Size of the complete message at the front of rcv_queue and its segment count, or -1.
    long long FrontMessage(std::size_t* segments) const;
    int WndUnused() const;
    void UpdateAck(std::int32_t rtt);
    void ShrinkBuf();
    void ParseAck(std::uint32_t sn);
    void ParseUna(std::uint32_t una);
    void ParseFastack(std::uint32_t sn);
    void ParseData(Segment seg);
    void Deliver();
    bool DropEmptyMessages();
    void Encode(const Segment& seg, int len);
    void OutputBuf(bool isStat);
    int BufferSize() const { return (mtu_ + IKCP_OVERHEAD) * 3; }
    // A segment of `size` payload bytes (cursors at 0), its array taken from the spares when one
    // is free.
    Segment NewSegment(int size);
    // Keeps the payload array of a segment that is leaving, when nothing else holds it.
    void Recycle(Segment& seg);
    // The datagram buffer for the next flush: the last datagram's array once the output has let
    // go of it (zeroed where it was written), else a new one.
    ByteBuf TakeDatagramBuffer();

    std::int32_t conv_;
    int mtu_ = IKCP_MTU_DEF;
    int mss_ = IKCP_MTU_DEF - IKCP_OVERHEAD;
    int state_ = 0;
    std::uint32_t snd_una_ = 0;
    std::uint32_t snd_nxt_ = 0;
    std::uint32_t rcv_nxt_ = 0;
    int ssthresh_ = IKCP_THRESH_INIT;
    int rx_rttval_ = 0;
    int rx_srtt_ = 0;
    int rx_rto_ = IKCP_RTO_DEF;
    std::atomic<int> rx_minrto_{IKCP_RTO_MIN};
    int snd_wnd_ = IKCP_WND_SND;
    int rcv_wnd_ = IKCP_WND_RCV;
    int rmt_wnd_ = IKCP_WND_RCV;
    int cwnd_ = 0;
    int probe_ = 0;
    std::uint32_t current_ = 0;
    int interval_ = IKCP_INTERVAL;
    std::uint32_t ts_flush_ = IKCP_INTERVAL;
    int nodelay_ = 0;
    int updated_ = 0;
    std::uint32_t ts_probe_ = 0;
    int probe_wait_ = 0;
    int dead_link_ = IKCP_DEADLINK;
    long long incr_ = 0;
    std::deque<Segment> snd_queue_;
    std::deque<Segment> rcv_queue_;
    std::deque<Segment> snd_buf_;
    std::deque<Segment> rcv_buf_;
    std::vector<std::uint32_t> acklist_;  // pairs (sn, ts)
    ByteBuf buffer_;
    std::shared_ptr<ByteBuf::Array> lastDatagram_;  // handed to the output; reused once unshared
    int lastDatagramUsed_ = 0;
    std::vector<std::shared_ptr<ByteBuf::Array>> spareArrays_;  // payload arrays for new segments
    int fastresend_ = 0;
    int nocwnd_ = 0;
    IKcpOutput& output_;
    std::any user_;
    KcpStatistics stat_;
};

}  // namespace Framework
