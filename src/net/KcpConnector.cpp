#include "net/KcpConnector.h"

#include <iostream>

#include "net/UdpManager.h"
#include "net/WorkerThread.h"

namespace Framework {

namespace {
std::atomic<std::int64_t> g_deadlineMs{KcpConnector::kDefaultDeadline.count()};
}

std::shared_ptr<KcpConnector> KcpConnector::Create(std::int32_t socketType) {
    return std::shared_ptr<KcpConnector>(new KcpConnector(socketType));
}

KcpConnector::KcpConnector(std::int32_t socketType) : socketType_(socketType) {}

KcpConnector::~KcpConnector() {
    Stop();
    JoinWorkerThread(thread_);
}

void KcpConnector::SetDeadline(std::chrono::milliseconds deadline) {
    g_deadlineMs.store(deadline.count(), std::memory_order_relaxed);
}

std::chrono::milliseconds KcpConnector::Deadline() {
    return std::chrono::milliseconds(g_deadlineMs.load(std::memory_order_relaxed));
}

ByteBuf KcpConnector::GetByteBuffer(std::uint8_t cmd) { return ByteBuf(ByteBuf::Array{cmd}); }

bool KcpConnector::IsConnecting() const {
    std::int32_t s = GetState();
    return s >= KcpConnectState::REQ && s <= KcpConnectState::REQ_ACK_ACK;
}

void KcpConnector::Connect(const std::string& host, int port) {
    // A previous handshake of this connector has ended (its state is final); let its thread go.
    Stop();
    Join();
    host_ = host;
    port_ = port;
    conv_.store(0, std::memory_order_release);
    state_.store(KcpConnectState::IDLE, std::memory_order_release);

    client_ = KcpOnUdp::Create(UdpManager::Instance().GetUdpClient(socketType_), 0);
    client_->SetListener(weak_from_this());
    client_->Connect(host, port);  // default settings
    if (GetState() == KcpConnectState::ERROR) return;

    client_->Send(GetByteBuffer(KcpConnectCmd::IKCP_CMD_REQ));
    deadlineAt_ = std::chrono::steady_clock::now() + Deadline();
    state_.store(KcpConnectState::REQ, std::memory_order_release);
    Start();
}

void KcpConnector::Start() {
    if (running_.exchange(true, std::memory_order_acq_rel)) return;
    Join();
    // The thread keeps the connector alive until it ends.
    thread_ = std::thread([self = shared_from_this()] {
        self->client_->Drive(self->running_, [&self] { return self->BeforeTick(); },
                             [&self](int r) { self->OnTickFailed(r); });
    });
}

void KcpConnector::Stop() {
    if (!running_.exchange(false, std::memory_order_acq_rel)) return;
    if (!client_) return;
    try {
        client_->RemoveListener();
    } catch (const std::exception& e) {
        std::cout << e.what() << std::endl;
    }
    client_->Wake();
}

void KcpConnector::Join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void KcpConnector::Finish(std::int32_t state) {
    // Detached first: a reader that sees the final state also sees the socket free for the
    // connection's transport.
    Stop();
    state_.store(state, std::memory_order_release);
}

bool KcpConnector::BeforeTick() {
    std::int32_t s = GetState();
    if (s == KcpConnectState::REQ_ACK_ACK && client_->WaitSnd() == 0) {
        Finish(KcpConnectState::CONNECTED);
        return false;
    }
    if (s >= KcpConnectState::REQ && s <= KcpConnectState::REQ_ACK_ACK &&
        std::chrono::steady_clock::now() >= deadlineAt_) {
        Finish(KcpConnectState::TIME_OUT);
        return false;
    }
    return true;
}

void KcpConnector::OnTickFailed(int result) {
    // The acknowledgement of the confirmation and the first datagram of the new conversation can
    // arrive in the same tick; the second is then foreign to this endpoint (-1), but the
    // handshake is complete. The connection's endpoint gets that datagram again.
    if (result == -1 && GetState() == KcpConnectState::REQ_ACK_ACK && client_->WaitSnd() == 0) {
        Finish(KcpConnectState::CONNECTED);
        return;
    }
    Finish(result);
}

void KcpConnector::OnReceived(KcpOnUdp& client, ByteBuf& byteBuffer) {
    // Anything else than a whole answer is ignored: an answer without its id would connect on a
    // conversation the server never gave.
    if (byteBuffer.ReadableBytes() < kAnswerSize) return;
    if (byteBuffer.ReadByte() != KcpConnectCmd::IKCP_CMD_REQ_ACK) return;
    state_.store(KcpConnectState::REQ_ACK, std::memory_order_release);
    client.Send(GetByteBuffer(KcpConnectCmd::IKCP_CMD_REQ_ACK_ACK));
    conv_.store(byteBuffer.ReadInt(), std::memory_order_release);
    state_.store(KcpConnectState::REQ_ACK_ACK, std::memory_order_release);
}

void KcpConnector::OnException(KcpOnUdp&, const std::exception&) { Finish(KcpConnectState::ERROR); }

void KcpConnector::OnTimeout(KcpOnUdp&) { Finish(KcpConnectState::TIME_OUT); }

}  // namespace Framework
