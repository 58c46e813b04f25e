/*
 * Couples one KCP transport to the main thread through a locked queue. The transport's thread
 * calls OnReceived, which appends packets; Update takes them from the front for the message
 * handler. Start sets the shared running_ flag, and the Stop call that clears it does the
 * detaching. Connect belongs before Start, because a failure reported while nothing runs blocks
 * the start.
 */
#include "net/KcpHandler.h"

#include "net/ByteMsgPacket.h"
#include "net/KcpLogger.h"
#include "net/SocketFactory.h"
#include "net/UdpManager.h"
#include "net/WorkerThread.h"

namespace Framework {

namespace {

using Level = KcpLogger::Level;

// The view borrows the buffer's array and must not outlive it.
std::span<const std::uint8_t> Readable(const ByteBuf& buf) {
    const auto& raw = buf.GetRaw();
    if (!raw || buf.ReadableBytes() <= 0) return {};
    return {raw->data() + buf.ReaderIndex(), static_cast<std::size_t>(buf.ReadableBytes())};
}

}  // namespace

std::shared_ptr<KcpHandler> KcpHandler::Create(std::int32_t socketType, std::int32_t conv) {
    std::shared_ptr<KcpHandler> handler(new KcpHandler(socketType, conv));
    // Set after construction, since weak_from_this is empty until a shared_ptr owns the object.
    handler->client_->SetListener(handler->weak_from_this());
    return handler;
}

KcpHandler::KcpHandler(std::int32_t socketType, std::int32_t conv)
    : socketType_(socketType),
      conv_(conv),
      client_(KcpOnUdp::Create(UdpManager::Instance().GetUdpClient(socketType), conv)),
      // Copied now: the KCP thread makes packets without touching the factory's configuration.
      packetCreator_(SocketFactory::IsInit() ? SocketFactory::PacketCreator() : PacketCreator(&ByteMsgPacket::GetInstance)) {}

KcpHandler::~KcpHandler() {
    Stop();
    JoinWorkerThread(thread_);
}

void KcpHandler::Start() {
    if (broken_.load(std::memory_order_acquire)) return;
    if (running_.exchange(true, std::memory_order_acq_rel)) return;
    // Assigning to a joinable std::thread terminates the program, so the thread of an earlier run
    // is joined first.
    Join();
    // The thread keeps the connection alive until it ends.
    thread_ = std::thread([self = shared_from_this()] {
        self->client_->Drive(self->running_, nullptr, [&self](int) { self->Stop(); });
    });
}

void KcpHandler::Stop() {
    if (!running_.exchange(false, std::memory_order_acq_rel)) return;
    try {
        client_->RemoveListener();
    } catch (const std::exception& e) {
        KcpLogger::LogError(std::string("KcpClient.Stop: ") + e.what());
    }
    // Drive may be waiting for its next tick; the wake lets it see the cleared flag at once.
    client_->Wake();
}

void KcpHandler::Join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void KcpHandler::DisConnect() {
    KcpLogger::Log("KcpHandler.DisConnect", "", Level::Info);
    ByteBuf close(Kcp::IKCP_OVERHEAD);
    close.SetInt(0, conv_);
    close.SetByte(4, Kcp::IKCP_CMD_CLOSE_CONNECTION);
    // RawSend takes its length from the readable bytes, so the writer index must cover the whole
    // header.
    close.WriterIndex(Kcp::IKCP_OVERHEAD);
    try {
        client_->RawSend(close);
    } catch (const std::exception& e) {
        KcpLogger::LogError(std::string("KcpHandler.DisConnect: ") + e.what());
    }
    Stop();
}

bool KcpHandler::SendMsg(IMsgPacket& packet) {
    packet.Serialize();
    const Bytes& bytes = packet.Buffer();
    // The bytes are copied, so the packet is free after the return. True means queued for a tick,
    // not delivered; an empty message is refused too.
    if (!client_->Send(ByteBuf(ByteBuf::Array(bytes.begin(), bytes.end())))) {
        KcpLogger::LogError("KcpHandler.SendMsg: a message of " + std::to_string(bytes.size()) +
                            " bytes is not sent; the connection takes messages of 1 to " +
                            std::to_string(client_->MaxMessageSize()) + " bytes");
        return false;
    }
    return true;
}

void KcpHandler::OnReceived(KcpOnUdp&, ByteBuf& byteBuffer) {
    if (KcpLogger::IsLogEnabled(Level::Verbose)) KcpLogger::Log("KcpClient.OnReceived", Readable(byteBuffer), Level::Verbose);
    std::span<const std::uint8_t> message = Readable(byteBuffer);
    std::lock_guard lock(PARSE_LOCK);
    // The KCP message boundary is the packet boundary: the header's size field is not needed.
    if (message.size() < static_cast<std::size_t>(ByteMsgPacket::RECEIVE_HEADER_SIZE)) return;
    PacketPtr packet = packetCreator_();
    if (!packet) return;
    packet->parseHead(message.first(ByteMsgPacket::RECEIVE_HEADER_SIZE));
    auto body = message.subspan(ByteMsgPacket::RECEIVE_HEADER_SIZE);
    packet->Buffer(Bytes(body.begin(), body.end()));
    parsingList_.push_back(std::move(packet));
}

// With throughput 2 and five packets queued, rounds 0 and 1 run, IsExecutable(2) is false and
// three packets wait for the next call. The lock is held while the handler runs, so a handler must
// not call Update or PendingCount: the mutex is not recursive.
void KcpHandler::Update() {
    std::lock_guard lock(PARSE_LOCK);
    // A connection stopped by a handler during the pass hands over nothing more: its packets are
    // discarded with it.
    for (int i = 0; !parsingList_.empty() && IsExecutable(i) && IsRunning(); ++i) {
        // Removed before the call, so a packet whose handler throws is not offered again.
        PacketPtr packet = std::move(parsingList_.front());
        parsingList_.pop_front();
        if (!msgHandler_) continue;
        try {
            msgHandler_(*packet, socketType_);
        } catch (const std::exception& e) {
            KcpLogger::LogError(std::string("ProcessReceiveQueue error: ") + e.what());
        }
    }
}

std::size_t KcpHandler::PendingCount() {
    std::lock_guard lock(PARSE_LOCK);
    return parsingList_.size();
}

void KcpHandler::OnException(KcpOnUdp&, const std::exception& exception) {
    KcpLogger::LogError(std::string("KcpClient.OnException: ") + exception.what());
    // A failed Connect arrives here before the thread runs; Stop then does nothing, and broken_
    // makes a later Start return at once.
    if (!IsRunning()) broken_.store(true, std::memory_order_release);
    Stop();
}

void KcpHandler::OnTimeout(KcpOnUdp&) {}

}  // namespace Framework
