#include "net/KcpOnUdp.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "net/KcpLogger.h"

namespace Framework {

namespace {

using Level = KcpLogger::Level;

bool Verbose() { return KcpLogger::IsLogEnabled(Level::Verbose); }

// Results that end the link whatever else arrived in the same tick: the server refused, broke
// or closed the conversation.
bool IsTerminal(int result) { return result <= -4 && result >= -6; }

std::span<const std::uint8_t> FromStart(const ByteBuf& buf) {
    const auto& raw = buf.GetRaw();
    if (!raw) return {};
    auto n = static_cast<std::size_t>(std::clamp(buf.ReadableBytes(), 0, buf.Capacity()));
    return {raw->data(), n};
}

std::uint32_t Load32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

// A repeat of the handshake's answer that names this conversation: segments of conversation 0,
// at least one carrying exactly 71 and `conv`, the others bare acknowledgements. The server
// resends its answer when it missed the acknowledgement, and UDP can duplicate it on its own;
// neither may end the connection the answer opened.
bool IsLateHandshakeAnswer(const ByteBuf& datagram, std::int32_t conv) {
    const auto& raw = datagram.GetRaw();
    if (!raw || datagram.ReaderIndex() < 0 || datagram.WriterIndex() > static_cast<int>(raw->size())) return false;
    const std::uint8_t* p = raw->data() + datagram.ReaderIndex();
    std::size_t left = static_cast<std::size_t>(std::max(datagram.ReadableBytes(), 0));
    constexpr std::size_t kHeader = Kcp::IKCP_OVERHEAD;
    bool answer = false;
    while (left > 0) {
        if (left < kHeader || Load32(p) != 0) return false;
        const std::uint8_t cmd = p[4];
        const std::uint32_t len = Load32(p + 20);
        if (len > left - kHeader) return false;
        if (cmd == Kcp::IKCP_CMD_PUSH && len == 5 && p[kHeader] == 71 &&
            static_cast<std::int32_t>(Load32(p + kHeader + 1)) == conv) {
            answer = true;
        } else if (cmd != Kcp::IKCP_CMD_ACK || len != 0) {
            return false;
        }
        p += kHeader + len;
        left -= kHeader + len;
    }
    return answer;
}

std::int64_t UnixMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<KcpOnUdp> KcpOnUdp::Create(std::shared_ptr<UdpHandle> udpClient, std::int32_t conv) {
    if (!udpClient) throw std::invalid_argument("KcpOnUdp: no socket handle");
    return std::shared_ptr<KcpOnUdp>(new KcpOnUdp(std::move(udpClient), conv));
}

KcpOnUdp::KcpOnUdp(std::shared_ptr<UdpHandle> udpClient, std::int32_t conv)
    : client_(std::move(udpClient)), kcp_(conv, *this) {}

KcpOnUdp::~KcpOnUdp() = default;

void KcpOnUdp::Connect(const std::string& host, int port) {
    try {
        if (!IPEndPoint::Parse(host, port)) {
            throw std::invalid_argument("KcpOnUdp.Connect: not a numeric IP address and port: " + host + ":" + std::to_string(port));
        }
        kcp_.NoDelay(settings_.nodelay, settings_.interval, settings_.resend, settings_.nc);
        kcp_.WndSize(settings_.sndwnd, settings_.rcvwnd);
        kcp_.SetMtu(settings_.mtu);
        runMss_ = kcp_.Mss();
        if (settings_.rcvwnd > 0) runRcvWnd_ = settings_.rcvwnd;

        client_->Connect(host, port);
        client_->SetListener(weak_from_this());
        client_->Start();
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

int KcpOnUdp::MaxMessageSize() const {
    return std::min(Kcp::IKCP_MAX_FRAGMENTS, runRcvWnd_) * runMss_;
}

bool KcpOnUdp::Send(ByteBuf content) {
    int n = content.ReadableBytes();
    if (n <= 0 || n > MaxMessageSize()) return false;
    {
        std::lock_guard lock(SEND_LOCK);
        sendList_.push_back(std::move(content));
    }
    Notify();
    return true;
}

void KcpOnUdp::RawSend(const ByteBuf& content) { client_->Send(FromStart(content)); }

void KcpOnUdp::UdpReceived(std::vector<std::uint8_t> data) {
    try {
        if (Verbose()) KcpLogger::Log("KcpOnUdp.UdpReceived", std::span<const std::uint8_t>(data), Level::Verbose);
        {
            std::lock_guard lock(LOCK);
            received_.emplace_back(std::move(data));
        }
        Notify();
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void KcpOnUdp::Output(ByteBuf msg, Kcp&, const std::any&) {
    if (Verbose()) {
        KcpLogger::Log("IKCP_LOG_OUTPUT", "[RO] " + std::to_string(msg.Capacity()) + " bytes", Level::Verbose);
        const auto& raw = msg.GetRaw();
        KcpLogger::Log("IKCP_LOG_OUTPUT_DATA", raw ? std::span<const std::uint8_t>(*raw) : std::span<const std::uint8_t>(),
                       Level::Verbose);
    }
    if (outputFailed_) return;
    try {
        client_->Send(FromStart(msg));
    } catch (const std::exception& e) {
        // The endpoint must not see the failure (it is in the middle of a flush): the owner hears
        // of it once and stops.
        outputFailed_ = true;
        ReportException(e);
    }
}

int KcpOnUdp::KcpUpdate() {
    // Cleared before the queues are taken, so whatever is queued during the tick wakes the next.
    needUpdate_.store(false, std::memory_order_release);

    std::deque<ByteBuf>& datagrams = inScratch_;
    datagrams.clear();  // left over only when a tick ended in an error
    {
        std::lock_guard lock(LOCK);
        datagrams.swap(received_);
    }
    int r = 0;
    int terminal = 0;
    const std::int32_t conv = kcp_.Conv();
    for (ByteBuf& datagram : datagrams) {
        if (conv != 0 && IsLateHandshakeAnswer(datagram, conv)) {
            if (Verbose()) KcpLogger::Log("KcpOnUdp.KcpUpdate", "a repeated handshake answer is ignored", Level::Verbose);
            continue;
        }
        r = kcp_.Input(datagram);
        if (Verbose()) KcpLogger::Log("IKCP_LOG_INPUT_RESULT", std::to_string(r), Level::Verbose);
        if (terminal == 0 && IsTerminal(r)) terminal = r;
    }
    datagrams.clear();
    if (terminal != 0) r = terminal;
    if (r < 0) return r;

    for (int n = kcp_.PeekSize(); n > 0; n = kcp_.PeekSize()) {
        ByteBuf message(n);
        if (kcp_.Receive(message) < 1) break;
        lastTime_ = std::chrono::steady_clock::now();
        if (auto listener = Listener()) listener->OnReceived(*this, message);
    }

    std::deque<ByteBuf>& messages = outScratch_;
    messages.clear();
    {
        std::lock_guard lock(SEND_LOCK);
        messages.swap(sendList_);
    }
    const bool handed = !messages.empty();
    for (ByteBuf& message : messages) kcp_.Send(message);
    messages.clear();

    kcp_.Update(UnixMillis());
    // The endpoint on its own sends new messages only at its next interval flush (up to 10 ms,
    // more when a wake-up has shifted the ticks); a game message leaves in the tick that handed
    // it over instead. Retransmission and acknowledgement timing stay the endpoint's.
    if (handed) kcp_.Flush();

    std::int64_t timeout = timeout_.load(std::memory_order_relaxed);
    if (timeout >= 1 && lastTime_ &&
        std::chrono::steady_clock::now() - *lastTime_ > std::chrono::milliseconds(timeout)) {
        if (auto listener = Listener()) listener->OnTimeout(*this);
    }
    return 0;
}

void KcpOnUdp::Drive(const std::atomic<bool>& running, const std::function<bool()>& beforeTick,
                     const std::function<void(int)>& onEnd) {
    while (running.load(std::memory_order_acquire)) {
        if (beforeTick && !beforeTick()) return;
        auto start = std::chrono::steady_clock::now();
        int r = 0;
        try {
            r = KcpUpdate();
        } catch (const std::exception& e) {
            ReportException(e);
        } catch (...) {
            ReportException(std::runtime_error("KcpOnUdp: unknown error in a tick"));
        }
        if (r < 0) {
            if (onEnd) onEnd(r);
            return;
        }
        std::unique_lock lock(wakeLock_);
        wake_.wait_until(lock, start + kTick, [&] {
            return needUpdate_.load(std::memory_order_acquire) || !running.load(std::memory_order_acquire);
        });
    }
}

void KcpOnUdp::Notify() {
    needUpdate_.store(true, std::memory_order_release);
    Wake();
}

void KcpOnUdp::Wake() {
    // Taking the lock orders this wake after the driver's test of its condition: no lost wake-up.
    { std::lock_guard lock(wakeLock_); }
    wake_.notify_all();
}

void KcpOnUdp::SetListener(std::weak_ptr<IKcpListener> listener) {
    std::lock_guard lock(listenerLock_);
    kcpListener_ = std::move(listener);
}

std::shared_ptr<IKcpListener> KcpOnUdp::Listener() const {
    std::lock_guard lock(listenerLock_);
    return kcpListener_.lock();
}

void KcpOnUdp::ReportException(const std::exception& e) {
    if (auto listener = Listener()) listener->OnException(*this, e);
}

void KcpOnUdp::RemoveListener() { client_->RemoveListener(this); }

void KcpOnUdp::NoDelay(int nodelay, int interval, int resend, int nc) {
    settings_.nodelay = nodelay;
    settings_.interval = interval;
    settings_.resend = resend;
    settings_.nc = nc;
}

void KcpOnUdp::WndSize(int sndwnd, int rcvwnd) {
    settings_.sndwnd = sndwnd;
    settings_.rcvwnd = rcvwnd;
}

void KcpOnUdp::SetMtu(int mtu) { settings_.mtu = mtu; }

}  // namespace Framework
