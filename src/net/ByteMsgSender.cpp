/*
 * Packets go from SendMsg to a dedicated thread, which polls for work, swaps the whole queue out
 * under the lock, then serialises and writes the batch in order without holding it. Clearing
 * running_ ends the loop, whether Disconnect or a failed write does it, and the thread then leaves
 * through LostConnect. That posts to the main thread, where DoLostConnect joins the thread and
 * tells the connection, provided the worker still exists.
 */
#include "net/ByteMsgSender.h"

#include <chrono>
#include <stdexcept>
#include <string>

#include "core/CLogger.h"
#include "net/NetMainThread.h"
#include "net/SocketClient.h"
#include "net/SocketMgr.h"
#include "net/TcpSocket.h"

namespace Framework {

ByteMsgSender::ByteMsgSender(const std::shared_ptr<ISocketClient>& socketClient)
    : version_(socketClient->Version()),
      socketClient_(socketClient),
      socket_(socketClient->GetSocket()),
      socketType_(socketClient->GetClientType()) {
    if (!socket_) throw std::logic_error("ByteMsgSender: the connection has no socket");
    // Only a SocketClient supplies a status cell. For another kind status_ stays null, and
    // WriteAll goes by the socket's own state alone.
    if (auto tcp = std::dynamic_pointer_cast<SocketClient>(socketClient)) status_ = tcp->StatusCell();
}

std::shared_ptr<ByteMsgSender> ByteMsgSender::Create(const std::shared_ptr<ISocketClient>& socketClient) {
    auto worker = std::make_shared<ByteMsgSender>(socketClient);
    // Started once the worker is fully owned, so the thread may refer to it weakly.
    worker->thread_ = std::thread(&ByteMsgSender::Run, worker.get());
    return worker;
}

ByteMsgSender::~ByteMsgSender() { Disconnect(); }

void ByteMsgSender::SendMsg(PacketPtr packet) {
    if (!packet) return;
    std::lock_guard lock(sendLock_);
    sendQueue_.push_back(std::move(packet));
    queued_.store(sendQueue_.size(), std::memory_order_release);
}

void ByteMsgSender::WriteAll(const Bytes& frame) {
    if (!socket_ || !socket_->Connected() ||
        (status_ && status_->load(std::memory_order_acquire) != SocketStatus::Connected)) {
        throw std::runtime_error(std::to_string(socketType_) + " cannot send due to connection lost");
    }
    std::size_t sent = 0;
    // Send may accept only part of the data. A 100-byte frame taken as 60 and then 40 bytes moves
    // sent from 0 to 60 to 100.
    while (sent < frame.size()) {
        std::size_t n = socket_->Send(frame.data() + sent, frame.size() - sent);
        // Zero progress counts as a failure, since retrying it could loop forever.
        if (n == 0) {
            throw std::runtime_error(std::to_string(socketType_) + " sended_cout not enough：" + std::to_string(sent) +
                                     "/" + std::to_string(frame.size()));
        }
        sent += n;
    }
}

void ByteMsgSender::Run() {
    std::vector<PacketPtr> batch;
    while (running_.load(std::memory_order_acquire)) {
        if (queued_.load(std::memory_order_acquire) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        batch.clear();
        {
            std::lock_guard lock(sendLock_);
            // The batch was just cleared, so SendMsg continues on an empty vector and is never
            // held up by serialising or socket writes.
            batch.swap(sendQueue_);
            queued_.store(0, std::memory_order_release);
        }
        for (auto& packet : batch) {
            if (!running_.load(std::memory_order_acquire)) break;
            try {
                packet->Serialize();
                if (CLogger::enableLog && SocketMgr::NeedLog(packet->ExtId(), packet->Cmd())) {
                    CLogger::Log("||||| Sender socketClient version=" + std::to_string(Version()));
                }
                if (packet->Buffer().empty()) {
                    CLogger::Log("send_buf == null || send_buf.Length == 0");
                    continue;
                }
                WriteAll(packet->Buffer());
            } catch (const std::exception& e) {
                // A failure after our own stop is the stop itself, not an error.
                if (running_.load(std::memory_order_acquire)) {
                    CLogger::LogError(std::to_string(socketType_) + " send exception:" + e.what());
                }
                // The break leaves only the batch loop; clearing the flag ends the outer loop too.
                running_.store(false, std::memory_order_release);
                break;
            }
            packet.reset();
        }
    }
    LostConnect();
}

void ByteMsgSender::LostConnect() {
    running_.store(false, std::memory_order_release);
    CLogger::Log(std::to_string(socketType_) + " sender LostConnect ", "#ff0000");
    // The posted tasks hold the worker weakly, so a worker destroyed before the next frame is
    // simply not reported.
    std::weak_ptr<ByteMsgSender> weak = weak_from_this();
    NetMainThread::Post([weak] {
        NetMainThread::WaitOneFrame([weak] {
            if (auto self = weak.lock()) self->DoLostConnect();
        });
    });
}

void ByteMsgSender::DoLostConnect() {
    CLogger::Log(std::to_string(socketType_) + " sender DoLostConnect ", "#ff0000");
    Join();
    if (auto client = socketClient_.lock()) client->OnLostConnect(*this);
    // With the reference gone, this worker can report to its connection only once.
    socketClient_.reset();
}

void ByteMsgSender::Join() {
    // A thread cannot join itself, so a call on the send thread skips the wait. After the first
    // join joinable is false, and further calls do nothing.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void ByteMsgSender::Disconnect() {
    // The flag must fall before the shutdown: the write error that the shutdown causes is then
    // recognised in Run as our own stop and not logged.
    running_.store(false, std::memory_order_release);
    if (socket_) socket_->Shutdown();
    Join();
    std::lock_guard lock(sendLock_);
    sendQueue_.clear();
    queued_.store(0, std::memory_order_release);
}

}  // namespace Framework
