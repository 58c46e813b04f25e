#include "net/ByteMsgReceiver.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "net/ByteMsgPacket.h"
#include "net/ISocketClient.h"
#include "core/CLogger.h"
#include "net/NetLog.h"
#include "net/SocketFactory.h"
#include "net/SocketMgr.h"
#include "net/TcpSocket.h"

namespace Framework {

namespace {

constexpr int kHeaderSize = ByteMsgPacket::RECEIVE_HEADER_SIZE;
constexpr int kMaxHeaderRetries = 5;
// Reads from the socket go through a buffer of this size, so a stream of small messages costs
// one system call per buffer, not two per message. Bodies at least this big are read in place.
constexpr std::size_t kReadBufferSize = 64 * 1024;
// Packets kept for reuse at most; a burst beyond it allocates as usual.
constexpr std::size_t kMaxFreePackets = 1024;
// A handed-out packet keeps its body's memory for the next message up to this size, so a stream
// of ordinary messages allocates no bodies (and frees none across threads).
constexpr std::size_t kMaxKeptBody = 4096;

std::string RetryText(const std::uint8_t* header, std::size_t got, int retry) {
    std::string text = ": RECEIVE_HEADER_SIZE = " + std::to_string(got) + ";retry " + std::to_string(retry) + ";" +
                       "\n content:(";
    for (std::size_t i = 0; i < got; ++i) {
        if (i > 0) text += ',';
        text += std::to_string(header[i]);
    }
    text += ")\n";
    return text;
}

void LogReadFailure(int socketType, std::int32_t version, const char* where, const std::exception& e) {
    std::string text = std::to_string(socketType) + where + std::to_string(version) + "@";
    if (auto* se = dynamic_cast<const SocketError*>(&e)) text += " error code =" + std::to_string(se->code()) + "@";
    text += NetLog::ErrorTypeName(e) + "@" + e.what();
    CLogger::Log(text, "#FF00FF");
}

}  // namespace

ByteMsgReceiver::ByteMsgReceiver(const std::shared_ptr<ISocketClient>& socketClient)
    : version_(socketClient->Version()),
      socketClient_(socketClient),
      socket_(socketClient->GetSocket()),
      socketType_(socketClient->GetClientType()),
      createPacket_(SocketFactory::PacketCreator()),
      readBuffer_(kReadBufferSize) {
    if (!socket_) throw std::logic_error("ByteMsgReceiver: the connection has no socket");
}

std::shared_ptr<ByteMsgReceiver> ByteMsgReceiver::Create(const std::shared_ptr<ISocketClient>& socketClient) {
    auto worker = std::make_shared<ByteMsgReceiver>(socketClient);
    // Started once the worker is fully owned, so the thread may refer to it weakly.
    worker->thread_ = std::thread(&ByteMsgReceiver::Run, worker.get());
    return worker;
}

ByteMsgReceiver::~ByteMsgReceiver() { Disconnect(); }

std::size_t ByteMsgReceiver::ReadSome(std::uint8_t* out, std::size_t size) {
    if (readPos_ == readEnd_) {
        // About to wait on the socket: what was read so far goes to the main thread first.
        Publish();
        readPos_ = readEnd_ = 0;
        if (size >= readBuffer_.size()) return socket_->Receive(out, size);
        readEnd_ = socket_->Receive(readBuffer_.data(), readBuffer_.size());
    } else if (readEnd_ - readPos_ < size) {
        // Part of the request is buffered: take what the socket holds as well, without waiting,
        // as a direct read of the socket would.
        std::memmove(readBuffer_.data(), readBuffer_.data() + readPos_, readEnd_ - readPos_);
        readEnd_ -= readPos_;
        readPos_ = 0;
        readEnd_ += socket_->ReceiveAvailable(readBuffer_.data() + readEnd_, readBuffer_.size() - readEnd_);
    }
    std::size_t n = std::min(size, readEnd_ - readPos_);
    if (n > 0) std::memcpy(out, readBuffer_.data() + readPos_, n);
    readPos_ += n;
    return n;
}

void ByteMsgReceiver::Publish(bool lost, const std::string* logLine, const char* colour) {
    if (unpublished_.empty() && !lost) return;
    std::lock_guard lock(receiveLock_);
    // Written under the lock: whoever has read the line finds the message queued once it can
    // take the lock.
    if (logLine != nullptr) CLogger::Log(*logLine, colour);
    for (PacketPtr& p : unpublished_) receiveQueue_.push_back(std::move(p));
    unpublished_.clear();
    if (lost) receiveQueue_.push_back(nullptr);
    while (!freePackets_.empty() && spares_.size() < kMaxFreePackets) {
        spares_.push_back(std::move(freePackets_.back()));
        freePackets_.pop_back();
    }
}

void ByteMsgReceiver::Run() {
    std::uint8_t header[kHeaderSize];
    while (running_.load(std::memory_order_acquire)) {
        PacketPtr packet;
        try {
            std::size_t got = ReadSome(header, kHeaderSize);
            int retry = 0;
            while (got < static_cast<std::size_t>(kHeaderSize) && running_.load(std::memory_order_acquire)) {
                got += ReadSome(header + got, kHeaderSize - got);
                if (!running_.load(std::memory_order_acquire)) throw std::runtime_error("RECEIVE_HEADER not running");
                ++retry;
                std::string text = RetryText(header, got, retry);
                if (CLogger::enableLog) CLogger::Log(text);
                if (got < static_cast<std::size_t>(kHeaderSize) && retry > kMaxHeaderRetries) throw std::runtime_error(text);
            }
            // Stopped with part of a header: nothing trustworthy to parse.
            if (got < static_cast<std::size_t>(kHeaderSize)) throw std::runtime_error("RECEIVE_HEADER not running");
            if (spares_.empty()) {
                packet = createPacket_();
            } else {
                packet = std::move(spares_.back());
                spares_.pop_back();
            }
            packet->parseHead(std::span<const std::uint8_t>(header, kHeaderSize));
        } catch (const std::exception& e) {
            LogReadFailure(socketType_, Version(), " headerBuffer== socketClient version=", e);
            break;
        }

        // A negative size is corrupt input (the stream has lost its framing): reading on would
        // hand the handler made-up messages.
        if (packet->PacketSize() < 0) {
            CLogger::LogWarn("packet size " + std::to_string(packet->PacketSize()) + " is negative");
            break;
        }
        const long long bodyLength = static_cast<long long>(packet->PacketSize()) + 4 - kHeaderSize;
        if (bodyLength > ByteMsgPacket::MAX_RECV_SIZE) {
            CLogger::LogWarn("packet size > " + std::to_string(ByteMsgPacket::MAX_RECV_SIZE) + " ");
            break;
        }
        // A reused packet brings the memory of an earlier body.
        Bytes body = packet->TakeBuffer();
        body.clear();
        if (bodyLength >= 1) {
            try {
                body.resize(static_cast<std::size_t>(bodyLength));
                std::size_t offset = 0;
                while (offset < body.size()) {
                    std::size_t n = ReadSome(body.data() + offset, body.size() - offset);
                    if (n == 0) throw std::runtime_error("RECEIVE_BODY_SIZE=0");
                    if (!running_.load(std::memory_order_acquire)) throw std::runtime_error("RECEIVE_BODY not running");
                    offset += n;
                }
            } catch (const std::exception& e) {
                LogReadFailure(socketType_, Version(), " bodyBuffer== socketClient version=", e);
                break;
            }
        }
        packet->Buffer(std::move(body));

        if (CLogger::enableLog && SocketMgr::NeedLog(packet->ExtId(), packet->Cmd())) {
            // A message with a log line is queued together with it, as whoever reads the log
            // expects; unlogged ones (a release build) wait for the end of the read.
            const std::string line = "<== Receiver Message, socketClient version=" + std::to_string(Version()) +
                                     ",extId=" + std::to_string(packet->ExtId()) + ",cmd=" + std::to_string(packet->Cmd()) +
                                     ",status=" + std::to_string(packet->ResultCode()) +
                                     ",size=" + std::to_string(packet->PacketSize());
            const char* colour = packet->ResultCode() < 0 ? "#FFA500" : "#00FF00";
            unpublished_.push_back(std::move(packet));
            Publish(false, &line, colour);
        } else {
            unpublished_.push_back(std::move(packet));
        }
    }
    LostConnect();
}

void ByteMsgReceiver::LostConnect() {
    running_.store(false, std::memory_order_release);
    // Queue the loss (behind the messages read before it) before saying so: whoever reads the
    // line may rely on the loss being queued.
    Publish(true);
    CLogger::Log("reciever LostConnect,version=" + std::to_string(Version()), "#ff0000");
}

void ByteMsgReceiver::Update() {
    if (stopped_) return;
    // A handler may tear the connection down, which drops this worker.
    auto self = shared_from_this();
    {
        std::lock_guard lock(receiveLock_);
        moved_.swap(receiveQueue_);
        for (auto& p : handedOut_) {
            if (freePackets_.size() >= kMaxFreePackets) break;
            freePackets_.push_back(std::move(p));
        }
    }
    handedOut_.clear();
    for (auto& p : moved_) parsingQueue_.push_back(std::move(p));
    moved_.clear();

    if (parsingQueue_.empty()) return;
    // Resolved once per frame: the connection outlives this call (held here), and its handler
    // is fixed when the connection is made.
    std::shared_ptr<ISocketClient> client = socketClient_.lock();
    const SocketMsgHandler* handler = client && client->MsgHandler() ? &client->MsgHandler() : nullptr;
    std::size_t head = 0;
    std::int32_t count = 0;
    while (head < parsingQueue_.size()) {
        if (!parsingQueue_[head]) {
            // The loss, behind every message that came before it; the marker stays.
            parsingQueue_.erase(parsingQueue_.begin(), parsingQueue_.begin() + static_cast<std::ptrdiff_t>(head));
            DoLostConnect();
            return;
        }
        // Taken out first: a handler that disconnects clears the queue.
        PacketPtr packet = std::move(parsingQueue_[head++]);
        if (handler != nullptr) {
            try {
                (*handler)(*packet, socketType_);
            } catch (const std::exception& e) {
                CLogger::LogError(std::string("ProcessReceiveQueue error:") + e.what());
            } catch (...) {
                CLogger::LogError("ProcessReceiveQueue error:unknown error");
            }
        }
        if (stopped_) return;
        // The packet may carry a later message; a big body's memory goes now.
        if (packet->Buffer().capacity() > kMaxKeptBody) packet->Buffer({});
        handedOut_.push_back(std::move(packet));
        // The budget is read anew each time: a handler may change it.
        if (++count >= std::max<std::int32_t>(1, SocketMgr::CurrentThroughput())) break;
    }
    parsingQueue_.erase(parsingQueue_.begin(), parsingQueue_.begin() + static_cast<std::ptrdiff_t>(head));
}

void ByteMsgReceiver::DoLostConnect() {
    CLogger::Log(std::to_string(socketType_) + " receiver DoLostConnect,version=" + std::to_string(Version()), "#ff0000");
    if (auto client = socketClient_.lock()) client->OnLostConnect(*this);
}

void ByteMsgReceiver::Disconnect() {
    stopped_ = true;
    running_.store(false, std::memory_order_release);
    if (socket_) socket_->Shutdown();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    parsingQueue_.clear();
    handedOut_.clear();
    std::lock_guard lock(receiveLock_);
    receiveQueue_.clear();
    freePackets_.clear();
}

}  // namespace Framework
