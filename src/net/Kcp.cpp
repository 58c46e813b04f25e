/*
 * Implements reliable, ordered messages over datagrams, driven by a clock that the caller passes
 * in. Send cuts a message into segments in snd_queue_; Flush numbers them, moves them to snd_buf_
 * and transmits them, and they stay there until Input sees them acknowledged. Incoming data passes
 * from Input through rcv_buf_, sorted by sequence number, into rcv_queue_, where Receive joins
 * whole messages. Nothing is transmitted before the first Update. The queues and counters are
 * plain members without a lock, so calls must not overlap.
 */
#include "net/Kcp.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "net/KcpLogger.h"

namespace Framework {

namespace {

using Level = KcpLogger::Level;

// later - earlier in wrapping signed 32-bit arithmetic: every time and sequence comparison.
inline std::int32_t Diff(std::uint32_t later, std::uint32_t earlier) {
    // Correct across the wrap as long as the values lie less than 2^31 apart: 5 against 0xFFFFFFFE
    // gives 7, so 5 counts as later.
    return static_cast<std::int32_t>(later - earlier);
}

// Most significant byte first: the bytes 1, 2, 3, 4 load as 0x01020304. Store32 is the inverse.
inline std::uint32_t Load32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

inline void Store32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Log values print the way the fields are declared: signed 32-bit.
inline std::string D(std::uint32_t v) { return std::to_string(static_cast<std::int32_t>(v)); }
inline std::string D(long long v) { return std::to_string(v); }

inline bool Verbose() { return KcpLogger::IsLogEnabled(Level::Verbose); }

// Covers the backing array from its start to its end, regardless of the reader and writer
// positions.
std::span<const std::uint8_t> WholeArray(const ByteBuf& buf) {
    const auto& raw = buf.GetRaw();
    if (!raw) return {};
    return {raw->data(), raw->size()};
}

}  // namespace

// Payload arrays kept for new segments at most; a burst beyond it allocates as usual.
constexpr std::size_t kMaxSpareArrays = 128;

Kcp::Segment::Segment(int size) : data(size >= 1 ? ByteBuf(size) : ByteBuf()) {}

// Takes the most recently returned spare array when there is one and allocates otherwise. Segments
// without payload never use up a spare.
Kcp::Segment Kcp::NewSegment(int size) {
    if (size < 1 || spareArrays_.empty()) return Segment(size);
    Segment seg(0);
    std::shared_ptr<ByteBuf::Array> array = std::move(spareArrays_.back());
    spareArrays_.pop_back();
    // Every byte is written by the caller (the segment's whole payload), so no clearing.
    array->resize(static_cast<std::size_t>(size));
    seg.data = ByteBuf(std::move(array));
    // Both cursors start at 0, so the segment counts as empty until its payload is written.
    seg.data.SetIndex(0, 0);
    return seg;
}

void Kcp::Recycle(Segment& seg) {
    const std::shared_ptr<ByteBuf::Array>& array = seg.data.GetRaw();
    // An array that someone else still shares must not be reused, or its bytes would change under
    // that holder.
    if (!array || array.use_count() != 1 || spareArrays_.size() >= kMaxSpareArrays) return;
    // Reserved once for the full limit, so returning an array later never reallocates the list.
    if (spareArrays_.capacity() == 0) spareArrays_.reserve(kMaxSpareArrays);
    spareArrays_.push_back(array);
    // push_back copied the reference. Dropping the segment's own leaves the spare list as sole
    // owner.
    seg.data = ByteBuf();
}

ByteBuf Kcp::TakeDatagramBuffer() {
    const auto size = static_cast<std::size_t>(BufferSize());
    // Reuse requires that an array was kept, that nobody else holds it and that it still has the
    // size a new buffer would get.
    if (lastDatagram_ && lastDatagram_.use_count() == 1 && lastDatagram_->size() == size) {
        // The output (or whoever it passed the datagram to) has dropped it: order our writes
        // after its last use. (ThreadSanitizer models no fences; GCC says so unless told.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wtsan"
#endif
        std::atomic_thread_fence(std::memory_order_acquire);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        // Clearing just the bytes used last time is enough, as the rest of the array is still
        // zero.
        std::memset(lastDatagram_->data(), 0, static_cast<std::size_t>(lastDatagramUsed_));
        ByteBuf buf(std::move(lastDatagram_));
        buf.SetIndex(0, 0);
        return buf;
    }
    // Someone still holds the array, or it does not fit. Only our reference goes; a remaining
    // holder keeps its data.
    lastDatagram_.reset();
    return ByteBuf(BufferSize());
}

Kcp::Kcp(std::int32_t conv, IKcpOutput& output, std::any user)
    : conv_(conv), buffer_(BufferSize()), output_(output), user_(std::move(user)) {}

// Queues a message as segments of at most mss_ bytes and sends nothing itself. With mss_ 1376,
// 3000 bytes give (3000 + 1375) / 1376 = 3 segments of 1376, 1376 and 248 bytes, whose frg counts
// down 2, 1, 0. Returns -1 for an empty buffer and -2 for too many segments; both are decided
// before any byte is read.
int Kcp::Send(ByteBuf& buffer) {
    if (Verbose()) KcpLogger::Log("IKCP_LOG_SEND", WholeArray(buffer), Level::Verbose);
    int n = buffer.ReadableBytes();
    if (n <= 0) return -1;
    long long count = n <= mss_ ? 1 : (static_cast<long long>(n) + mss_ - 1) / mss_;
    if (count > IKCP_MAX_FRAGMENTS) return -2;
    // The receiving side assembles a message in its receive queue, which holds at most a window
    // of segments: a longer message would stall the link for good.
    if (count > rcv_wnd_) return -2;
    for (long long i = 0; i < count; ++i) {
        int size = std::min(buffer.ReadableBytes(), mss_);
        Segment seg = NewSegment(size);
        seg.data.WriteBytes(buffer, size);
        seg.frg = static_cast<std::int32_t>(count - 1 - i);
        snd_queue_.push_back(std::move(seg));
    }
    return 0;
}

// A message is complete once its last segment (frg 0) is in the queue and, counting down from
// the first, all of its segments are there.
long long Kcp::FrontMessage(std::size_t* segments) const {
    if (rcv_queue_.empty()) return -1;
    const Segment& front = rcv_queue_.front();
    // frg tells how many segments follow, so a front with frg 2 needs at least 3 in the queue.
    if (front.frg != 0 && rcv_queue_.size() < static_cast<std::size_t>(front.frg) + 1) return -1;
    long long length = 0;
    for (std::size_t i = 0; i < rcv_queue_.size(); ++i) {
        length += rcv_queue_[i].Length();
        if (rcv_queue_[i].frg == 0) {
            if (segments) *segments = i + 1;
            return length;
        }
    }
    return -1;  // a peer's countdown that never reaches 0 yet: still incomplete
}

int Kcp::PeekSize() const {
    long long size = FrontMessage(nullptr);
    return size < 0 ? -1 : static_cast<int>(std::min<long long>(size, INT_MAX));
}

// Appends one whole message to the buffer and returns its length. The result is -1 when nothing is
// queued and -2 when the front message is still incomplete; the buffer is then untouched.
int Kcp::Receive(ByteBuf& buffer) {
    if (rcv_queue_.empty()) return -1;
    int peek = PeekSize();
    if (peek < 0) return -2;
    // Noted before segments are removed: a full queue means that the advertised window was 0.
    bool recover = rcv_queue_.size() >= static_cast<std::size_t>(std::max(rcv_wnd_, 0));

    const bool verbose = Verbose();
    long long merged = 0;
    while (!rcv_queue_.empty()) {
        Segment& seg = rcv_queue_.front();
        int len = seg.Length();
        if (len > 0) buffer.WriteBytes(seg.data);
        merged += len;
        if (verbose) KcpLogger::Log("IKCP_LOG_RECV", "recv sn=" + D(seg.sn), Level::Verbose);
        bool last = seg.frg == 0;
        Recycle(seg);
        rcv_queue_.pop_front();
        if (last) break;
    }
    if (merged != peek) throw std::runtime_error("数据异常.");

    // Dropping empty messages first frees queue slots, which Deliver then fills from rcv_buf_.
    DropEmptyMessages();
    Deliver();
    // The window has opened again. The next Flush announces it, so the peer need not wait for its
    // own probe.
    if (recover && rcv_queue_.size() < static_cast<std::size_t>(std::max(rcv_wnd_, 0))) probe_ |= IKCP_ASK_TELL;
    return static_cast<int>(merged);
}

// A message without payload (only a peer can send one) is consumed here: handing it to the
// owner would make the next message look absent and hold every message behind it.
bool Kcp::DropEmptyMessages() {
    bool dropped = false;
    std::size_t segments = 0;
    // Length 0 is a complete message without payload, while -1 means incomplete and ends the loop.
    while (FrontMessage(&segments) == 0) {
        rcv_queue_.erase(rcv_queue_.begin(), rcv_queue_.begin() + static_cast<std::ptrdiff_t>(segments));
        dropped = true;
    }
    return dropped;
}

// Moves the in-order segments of rcv_buf into rcv_queue while the window has room.
void Kcp::Deliver() {
    // Dropping empty messages makes room in the queue, so delivery is tried again until a round
    // drops nothing.
    do {
        // With rcv_nxt_ 5 and segments 5, 6 and 8 buffered, 5 and 6 move on and 8 waits for 7.
        while (!rcv_buf_.empty() && rcv_buf_.front().sn == rcv_nxt_ &&
               rcv_queue_.size() < static_cast<std::size_t>(std::max(rcv_wnd_, 0))) {
            rcv_queue_.push_back(std::move(rcv_buf_.front()));
            rcv_buf_.pop_front();
            ++rcv_nxt_;
        }
    } while (DropEmptyMessages());
}

int Kcp::WndUnused() const {
    // The free slots advertised to the peer: a window of 128 with 100 segments queued leaves 28. A
    // window shrunk below the queue's size gives 0.
    long long unused = static_cast<long long>(rcv_wnd_) - static_cast<long long>(rcv_queue_.size());
    return unused > 0 ? static_cast<int>(unused) : 0;
}

// Derives the resend time-out from smoothed round-trip time and deviation. A first sample of 100
// gives 100 and 50, so the time-out is 100 + 4 * 50 = 300. A following sample of 140 gives
// deviation (150 + 40) / 4 = 47, average (700 + 140) / 8 = 105 and time-out 293, if interval_ and
// the minimum are no larger.
void Kcp::UpdateAck(std::int32_t rtt) {
    if (rx_srtt_ == 0) {
        rx_srtt_ = rtt;
        rx_rttval_ = rtt / 2;
    } else {
        long long delta = static_cast<long long>(rtt) - rx_srtt_;
        if (delta < 0) delta = -delta;
        rx_rttval_ = static_cast<int>((3LL * rx_rttval_ + delta) / 4);
        rx_srtt_ = static_cast<int>((7LL * rx_srtt_ + rtt) / 8);
        // Kept at 1 or more, because 0 stands for no measurement yet.
        if (rx_srtt_ < 1) rx_srtt_ = 1;
    }
    long long rto = static_cast<long long>(rx_srtt_) + std::max<long long>(interval_, 4LL * rx_rttval_);
    long long lower = rx_minrto_.load(std::memory_order_relaxed);
    rx_rto_ = static_cast<int>(std::min<long long>(std::max(lower, rto), IKCP_RTO_MAX));
}

// snd_una_ is the oldest number still unacknowledged. With nothing in flight it equals snd_nxt_.
void Kcp::ShrinkBuf() { snd_una_ = snd_buf_.empty() ? snd_nxt_ : snd_buf_.front().sn; }

void Kcp::ParseAck(std::uint32_t sn) {
    // Numbers outside snd_una_ up to, but not including, snd_nxt_ were released already or never
    // sent.
    if (Diff(sn, snd_una_) < 0 || Diff(sn, snd_nxt_) >= 0) return;
    for (auto it = snd_buf_.begin(); it != snd_buf_.end(); ++it) {
        if (it->sn == sn) {
            Recycle(*it);
            snd_buf_.erase(it);
            break;
        }
        // snd_buf_ is in ascending order, so a larger number proves that this one was already
        // removed.
        if (Diff(it->sn, sn) > 0) break;
    }
}

void Kcp::ParseUna(std::uint32_t una) {
    // una is the next number the peer expects: 8 releases everything up to 7.
    while (!snd_buf_.empty() && Diff(una, snd_buf_.front().sn) > 0) {
        Recycle(snd_buf_.front());
        snd_buf_.pop_front();
    }
}

void Kcp::ParseFastack(std::uint32_t sn) {
    if (Diff(sn, snd_una_) < 0 || Diff(sn, snd_nxt_) >= 0) return;
    for (Segment& seg : snd_buf_) {
        if (Diff(seg.sn, sn) > 0) break;
        // Each older segment still waiting was overtaken once more. Flush resends it early when
        // this count reaches the fast-resend limit.
        if (seg.sn != sn) ++seg.fastack;
    }
}

void Kcp::ParseData(Segment seg) {
    std::uint32_t sn = seg.sn;
    // With rcv_nxt_ 10 and a window of 4, only the numbers 10 to 13 are accepted.
    if (Diff(sn, rcv_nxt_ + static_cast<std::uint32_t>(rcv_wnd_)) >= 0 || Diff(sn, rcv_nxt_) < 0) return;

    std::size_t pos = rcv_buf_.size();
    bool repeat = false;
    // Searched from the back, since new segments usually carry the highest number. Inserting
    // behind the first smaller one keeps rcv_buf_ sorted and free of duplicates.
    while (pos > 0) {
        const Segment& other = rcv_buf_[pos - 1];
        if (other.sn == sn) {
            repeat = true;
            break;
        }
        if (Diff(sn, other.sn) > 0) break;
        --pos;
    }
    if (repeat) {
        Recycle(seg);
    } else {
        rcv_buf_.insert(rcv_buf_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(seg));
    }
    Deliver();
}

// Results: 0 all processed; -1 fewer than 24 bytes or another conversation; -2 a length past
// the datagram; -3 an unknown command; -4/-5/-6 the commands 73/74/75. On a negative result the
// segments before the failing one keep their effects.
int Kcp::Input(ByteBuf& data) {
    // Read once per datagram: the level does not change in the middle of one.
    const bool verbose = Verbose();
    if (verbose) {
        KcpLogger::Log("IKCP_LOG_INPUT",
                       "[RI] " + D(static_cast<long long>(data.Capacity())) + " bytes " +
                           D(static_cast<long long>(data.ReadableBytes())) + " ReadableBytes",
                       Level::Verbose);
        KcpLogger::Log("IKCP_LOG_INPUT_DATA", WholeArray(data), Level::Verbose);
    }
    if (data.ReadableBytes() < IKCP_OVERHEAD) return -1;
    if (data.ReaderIndex() < 0 || data.WriterIndex() > data.Capacity()) {
        throw std::out_of_range("Kcp.Input: buffer cursors outside its array");
    }

    // Compared at the end, to let the congestion window grow only if this datagram moved the
    // acknowledged edge.
    std::uint32_t old_una = snd_una_;
    bool ackSeen = false;
    std::uint32_t maxack = 0;

    while (data.ReadableBytes() >= IKCP_OVERHEAD) {
        const std::uint8_t* p = data.GetRaw()->data() + data.ReaderIndex();
        auto conv = static_cast<std::int32_t>(Load32(p));
        std::uint8_t cmd = p[4];
        if (cmd == IKCP_CMD_OPEN_CONNECTION_ERROR) return -4;
        if (cmd == IKCP_CMD_CONNECTION_BROKEN) return -5;
        if (cmd == IKCP_CMD_CLOSE_CONNECTION) return -6;
        if (conv != conv_) {
            if (verbose) {
                KcpLogger::Log("IKCP_LOG_INPUT_RESULT",
                               "this.conv " + D(static_cast<long long>(conv_)) + ", conv_ " + D(static_cast<long long>(conv)),
                               Level::Verbose);
            }
            return -1;
        }
        // Header layout by offset: conv 0, cmd 4, frg 5, wnd 6, ts 8, sn 12, una 16, len 20, which
        // makes 24 bytes.
        std::int32_t frg = p[5];
        std::int32_t wnd = (p[6] << 8) | p[7];
        std::uint32_t ts = Load32(p + 8);
        std::uint32_t sn = Load32(p + 12);
        std::uint32_t una = Load32(p + 16);
        std::uint32_t len = Load32(p + 20);
        data.SkipBytes(IKCP_OVERHEAD);

        // Compared unsigned, so a length with the top bit set is refused here and the cast to int
        // below cannot turn negative.
        if (len > static_cast<std::uint32_t>(data.ReadableBytes())) return -2;
        if (cmd != IKCP_CMD_PUSH && cmd != IKCP_CMD_ACK && cmd != IKCP_CMD_WASK && cmd != IKCP_CMD_WINS) return -3;
        int length = static_cast<int>(len);

        // Segments of each accepted command carry the peer's window and una, so both are applied
        // before the command is looked at.
        rmt_wnd_ = wnd;
        ParseUna(una);
        ShrinkBuf();

        if (cmd == IKCP_CMD_ACK) {
            // The peer echoes our send time, so the difference is the round trip, measured against
            // the clock of the last Update. A negative result is not used as a sample.
            std::int32_t rtt = Diff(current_, ts);
            if (rtt >= 0) UpdateAck(rtt);
            ParseAck(sn);
            ShrinkBuf();
            if (!ackSeen) {
                ackSeen = true;
                maxack = sn;
            } else if (Diff(sn, maxack) > 0) {
                maxack = sn;
            }
            if (verbose) {
                KcpLogger::Log("IKCP_LOG_IN_DATA",
                               "input ack: sn=" + D(sn) + " current=" + D(current_) + " ts=" + D(ts) +
                                   " rtt=" + D(static_cast<long long>(rtt)) + " rto=" + D(static_cast<long long>(rx_rto_)),
                               Level::Verbose);
            }
            stat_.Download(static_cast<std::int32_t>(sn), rtt, rx_rto_);
            data.SkipBytes(length);
        } else if (cmd == IKCP_CMD_PUSH) {
            if (verbose) KcpLogger::Log("IKCP_LOG_IN_DATA", "input psh: sn=" + D(sn) + " ts=" + D(ts), Level::Verbose);
            bool consumed = false;
            if (Diff(sn, rcv_nxt_ + static_cast<std::uint32_t>(rcv_wnd_)) < 0) {
                // Repeats below rcv_nxt_ are acknowledged too: the earlier acknowledgement may
                // have been lost, and the peer would go on resending. Data beyond the window gets
                // none, so the peer sends it again.
                acklist_.push_back(sn);
                acklist_.push_back(ts);
                if (Diff(sn, rcv_nxt_) >= 0) {
                    Segment seg = NewSegment(length);
                    seg.conv = conv;
                    seg.cmd = cmd;
                    seg.frg = frg;
                    seg.wnd = wnd;
                    seg.ts = ts;
                    seg.sn = sn;
                    seg.una = una;
                    if (length > 0) seg.data.WriteBytes(data, length);
                    consumed = true;
                    ParseData(std::move(seg));
                }
            }
            // A payload that was not stored must still be skipped, or the next header would be
            // read from the wrong place.
            if (!consumed) data.SkipBytes(length);
        } else if (cmd == IKCP_CMD_WASK) {
            probe_ |= IKCP_ASK_TELL;
            if (verbose) KcpLogger::Log("IKCP_LOG_IN_PROBE", "input probe", Level::Verbose);
            data.SkipBytes(length);
        } else {
            if (verbose) KcpLogger::Log("IKCP_LOG_IN_WINS", "input wins: " + D(static_cast<long long>(wnd)), Level::Verbose);
            data.SkipBytes(length);
        }
    }

    // Runs once per datagram, after its acknowledged segments have left snd_buf_, so none of those
    // is counted as overtaken.
    if (ackSeen) ParseFastack(maxack);

    if (Diff(snd_una_, old_una) > 0 && cwnd_ < rmt_wnd_) {
        long long mss = mss_;
        // Below ssthresh_ the window grows by one segment per advancing datagram. Above it incr_
        // collects bytes: with mss 1376, cwnd_ 4 and incr_ 5504, the first step adds 344 + 86 =
        // 430, and the fourth passes 5 * 1376 = 6880 and lifts cwnd_ to 5.
        if (cwnd_ < ssthresh_) {
            ++cwnd_;
            incr_ += mss;
        } else {
            if (incr_ < mss) incr_ = mss;
            incr_ += (mss * mss) / incr_ + mss / 16;
            if ((cwnd_ + 1LL) * mss <= incr_) ++cwnd_;
        }
        if (cwnd_ > rmt_wnd_) {
            cwnd_ = rmt_wnd_;
            incr_ = static_cast<long long>(rmt_wnd_) * mss;
        }
    }
    return 0;
}

// Appends the 24-byte header of `seg` with payload length `len`.
void Kcp::Encode(const Segment& seg, int len) {
    int at = buffer_.WriterIndex();
    buffer_.Capacity(at + IKCP_OVERHEAD);
    std::uint8_t* p = buffer_.GetRaw()->data() + at;
    Store32(p, static_cast<std::uint32_t>(seg.conv));
    p[4] = seg.cmd;
    p[5] = static_cast<std::uint8_t>(seg.frg);
    p[6] = static_cast<std::uint8_t>(seg.wnd >> 8);
    p[7] = static_cast<std::uint8_t>(seg.wnd);
    Store32(p + 8, seg.ts);
    Store32(p + 12, seg.sn);
    Store32(p + 16, seg.una);
    Store32(p + 20, static_cast<std::uint32_t>(len));
    // The header was stored through the raw pointer, so the writer position has to be moved by
    // hand.
    buffer_.WriterIndex(at + IKCP_OVERHEAD);
}

// Hands the assembled datagram to the output and starts a new one. With statistics, the datagram
// counts as sent for the sequence number of its first segment, whatever its command.
void Kcp::OutputBuf(bool isStat) {
    // Offset 12 holds the sequence number of the first header, and reading it takes 16 bytes.
    if (isStat && buffer_.Capacity() >= 16) stat_.Upload(buffer_.GetInt(12));
    // The datagram leaves in the array it was assembled in (its full size, zero past the bytes
    // written, as the output has always seen it); the array comes back for a later flush once
    // the output has let go of it, so a steady stream allocates no datagram buffers.
    const int used = buffer_.WriterIndex();
    ByteBuf datagram = std::move(buffer_);
    // A fresh buffer is in place before the output runs. This must also precede the next
    // assignment, which replaces the array considered for reuse.
    buffer_ = TakeDatagramBuffer();
    lastDatagram_ = datagram.GetRaw();
    lastDatagramUsed_ = used;
    output_.Output(std::move(datagram), *this, user_);
}

// Fills datagrams with acknowledgements, then window probes, then data, and hands one over
// whenever the next piece would exceed mtu_. New segments enter snd_buf_ before the resend pass,
// so one loop sends both new and overdue ones. The congestion window is adjusted last and takes
// effect at the next flush.
void Kcp::Flush() {
    if (updated_ == 0) return;

    Segment header(0);
    header.conv = conv_;
    header.cmd = IKCP_CMD_ACK;
    header.wnd = WndUnused();
    header.una = rcv_nxt_;

    // acklist_ holds pairs of sequence number and echoed time. With mtu_ 1400, 58 headers fill
    // 1392 bytes and the 59th starts a new datagram.
    for (std::size_t i = 0; i + 1 < acklist_.size(); i += 2) {
        if (buffer_.ReadableBytes() + IKCP_OVERHEAD > mtu_) OutputBuf(false);
        header.sn = acklist_[i];
        header.ts = acklist_[i + 1];
        Encode(header, 0);
    }
    acklist_.clear();

    // While the peer advertises a zero window, a timer decides when to ask for its current size.
    // The first flush only arms it; each expiry sends a probe and makes the wait half as long
    // again, up to the limit.
    if (rmt_wnd_ != 0) {
        ts_probe_ = 0;
        probe_wait_ = 0;
    } else if (probe_wait_ == 0) {
        probe_wait_ = IKCP_PROBE_INIT;
        ts_probe_ = current_ + static_cast<std::uint32_t>(probe_wait_);
    } else if (Diff(current_, ts_probe_) >= 0) {
        probe_wait_ = std::max(probe_wait_, IKCP_PROBE_INIT);
        probe_wait_ += probe_wait_ / 2;
        probe_wait_ = std::min(probe_wait_, IKCP_PROBE_LIMIT);
        ts_probe_ = current_ + static_cast<std::uint32_t>(probe_wait_);
        probe_ |= IKCP_ASK_SEND;
    }

    if (probe_ & IKCP_ASK_SEND) {
        header.cmd = IKCP_CMD_WASK;
        if (buffer_.ReadableBytes() + IKCP_OVERHEAD > mtu_) OutputBuf(false);
        Encode(header, 0);
    }
    if (probe_ & IKCP_ASK_TELL) {
        header.cmd = IKCP_CMD_WINS;
        if (buffer_.ReadableBytes() + IKCP_OVERHEAD > mtu_) OutputBuf(false);
        Encode(header, 0);
    }
    probe_ = 0;

    int w = std::min(snd_wnd_, rmt_wnd_);
    if (nocwnd_ == 0) w = std::min(w, cwnd_);
    // Numbers in flight stay below snd_una_ + w: with snd_una_ 20 and w 4, the last one allowed is
    // 23.
    while (!snd_queue_.empty() && Diff(snd_nxt_, snd_una_ + static_cast<std::uint32_t>(w)) < 0) {
        Segment seg = std::move(snd_queue_.front());
        snd_queue_.pop_front();
        seg.conv = conv_;
        seg.cmd = IKCP_CMD_PUSH;
        seg.wnd = header.wnd;
        seg.ts = current_;
        seg.sn = snd_nxt_++;
        seg.una = rcv_nxt_;
        seg.resendts = current_;
        seg.rto = rx_rto_;
        seg.fastack = 0;
        // Zero marks a segment as never sent, which the loop below takes as its first case.
        seg.xmit = 0;
        snd_buf_.push_back(std::move(seg));
    }

    // Without a fast-resend setting the limit is out of practical reach, so only the time-out
    // resends.
    int resent = fastresend_ > 0 ? fastresend_ : INT_MAX;
    // Without nodelay the first time-out gets an extra eighth: 200 becomes 225.
    int rtomin = nodelay_ == 0 ? (rx_rto_ >> 3) : 0;
    int change = 0;
    bool lost = false;

    for (Segment& seg : snd_buf_) {
        bool send = false;
        if (seg.xmit == 0) {
            send = true;
            seg.xmit = 1;
            seg.rto = rx_rto_;
            seg.resendts = current_ + static_cast<std::uint32_t>(seg.rto) + static_cast<std::uint32_t>(rtomin);
        } else if (Diff(current_, seg.resendts) >= 0) {
            send = true;
            ++seg.xmit;
            // Each time-out lengthens the next wait. With rx_rto_ steady at 200 it runs 200, 400,
            // 600, or 200, 300, 400 with nodelay.
            seg.rto += nodelay_ == 0 ? rx_rto_ : rx_rto_ / 2;
            seg.resendts = current_ + static_cast<std::uint32_t>(seg.rto);
            lost = true;
        } else if (seg.fastack >= resent) {
            send = true;
            ++seg.xmit;
            // The count starts over, so another early resend needs new evidence. Unlike a
            // time-out, this case leaves rto as it is.
            seg.fastack = 0;
            seg.resendts = current_ + static_cast<std::uint32_t>(seg.rto);
            ++change;
        }
        if (!send) continue;

        // Refreshed for resends too, so that the echoed time measures this transmission and the
        // peer gets the current window and una.
        seg.ts = current_;
        seg.wnd = header.wnd;
        seg.una = rcv_nxt_;
        int len = seg.Length();
        if (buffer_.ReadableBytes() + IKCP_OVERHEAD + len > mtu_) OutputBuf(true);
        Encode(seg, len);
        if (len > 0) {
            const std::uint8_t* payload = seg.data.GetRaw()->data() + seg.data.ReaderIndex();
            buffer_.WriteBytes(std::span<const std::uint8_t>(payload, static_cast<std::size_t>(len)));
        }
        // Too many transmissions only mark the link through state_; the flush itself carries on.
        if (seg.xmit >= dead_link_) state_ = -1;
    }

    if (buffer_.ReadableBytes() > 0) OutputBuf(true);

    if (change > 0) {
        // After an early resend the window falls to about half the segments in flight: 20 in
        // flight with resent 2 give ssthresh_ 10 and cwnd_ 12, if the minimum is not higher.
        int inflight = Diff(snd_nxt_, snd_una_);
        ssthresh_ = std::max(inflight / 2, IKCP_THRESH_MIN);
        cwnd_ = static_cast<int>(std::min<long long>(static_cast<long long>(ssthresh_) + resent, INT_MAX));
        incr_ = static_cast<long long>(cwnd_) * mss_;
    }
    // Placed after the early-resend case, so a time-out in the same flush has the last word and
    // restarts from one segment.
    if (lost) {
        ssthresh_ = std::max(cwnd_ / 2, IKCP_THRESH_MIN);
        cwnd_ = 1;
        incr_ = mss_;
    }
    if (cwnd_ < 1) {
        cwnd_ = 1;
        incr_ = mss_;
    }
}

void Kcp::Update(std::int64_t current) {
    current_ = static_cast<std::uint32_t>(current);
    if (updated_ == 0) {
        updated_ = 1;
        // Makes the first flush due at once.
        ts_flush_ = current_;
    }
    std::int32_t slap = Diff(current_, ts_flush_);
    // A clock jump of 10000 or more in either direction restarts the schedule, instead of stalling
    // or flushing to catch up.
    if (slap >= 10000 || slap < -10000) {
        ts_flush_ = current_;
        slap = 0;
    }
    if (slap < 0) return;
    ts_flush_ += static_cast<std::uint32_t>(interval_);
    // Missed intervals are skipped, not made up: with interval 10, a flush due at 100 but run at
    // 135 schedules the next one for 145.
    if (Diff(current_, ts_flush_) >= 0) ts_flush_ = current_ + static_cast<std::uint32_t>(interval_);
    Flush();
}

// Tells when Update is next worth calling, at most one interval ahead, without changing anything.
// With a flush due in 8, the nearest resend in 30 and interval 10, the answer is now + 8.
std::uint32_t Kcp::Check(std::int64_t current) const {
    auto now = static_cast<std::uint32_t>(current);
    if (updated_ == 0) return now;
    std::uint32_t t = ts_flush_;
    if (Diff(now, t) >= 10000 || Diff(now, t) < -10000) t = now;
    if (Diff(now, t) >= 0) return now;

    std::int32_t tm_flush = Diff(t, now);
    std::int32_t tm_packet = INT_MAX;
    for (const Segment& seg : snd_buf_) {
        std::int32_t d = Diff(seg.resendts, now);
        // A resend that is already due asks for an immediate call, and the remaining segments need
        // no look.
        if (d <= 0) return now;
        if (d < tm_packet) tm_packet = d;
    }
    std::int32_t m = std::min(tm_packet, tm_flush);
    if (m >= interval_) m = interval_;
    return now + static_cast<std::uint32_t>(m);
}

int Kcp::SetMtu(int mtu) {
    // Below 50 nothing useful fits; above this the datagram buffer's size would not fit an int.
    if (mtu < 50 || mtu > INT_MAX / 3 - IKCP_OVERHEAD) return -1;
    mtu_ = mtu;
    // An mtu of 1400 leaves 1376 payload bytes per segment.
    mss_ = mtu - IKCP_OVERHEAD;
    buffer_ = ByteBuf(BufferSize());
    // The kept array was sized for the old mtu.
    lastDatagram_.reset();
    return 0;
}

// A negative argument leaves its setting unchanged. A nodelay value also replaces the minimum
// time-out, so a custom minimum has to be set after this call.
int Kcp::NoDelay(int nodelay, int interval, int resend, int nc) {
    if (nodelay >= 0) {
        nodelay_ = nodelay;
        rx_minrto_.store(nodelay != 0 ? IKCP_RTO_NDL : IKCP_RTO_MIN, std::memory_order_relaxed);
    }
    // Values outside 10 to 5000 are pulled to the nearer end, so 0 becomes 10.
    if (interval >= 0) interval_ = std::clamp(interval, 10, 5000);
    if (resend >= 0) fastresend_ = resend;
    if (nc >= 0) nocwnd_ = nc;
    return 0;
}

int Kcp::Interval(int interval) {
    interval_ = std::clamp(interval, 10, 5000);
    return 0;
}

int Kcp::WndSize(int sndwnd, int rcvwnd) {
    if (sndwnd > 0) snd_wnd_ = sndwnd;
    // Zero and negative sizes are ignored. The receive window also limits how many segments Send
    // accepts for one message.
    if (rcvwnd > 0) rcv_wnd_ = rcvwnd;
    return 0;
}

}  // namespace Framework
