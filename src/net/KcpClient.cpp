/*
 * Polls a handshake object and a connection object from Update, so their outcomes reach the
 * owner's callbacks there and not from their own threads. UpdateConnector turns a finished
 * handshake into a running handler through TryCreateHandler, and UpdateHandler pumps that handler
 * until it stops. Both objects leave their slots through Drop, which stops them and parks them in
 * the retired lists; JoinRetired waits for their threads at the start of the next Update or in the
 * destructor. Update must therefore keep being called for connects, received messages and
 * disconnects to be noticed.
 */
#include "net/KcpClient.h"

#include <type_traits>

#include "net/KcpLogger.h"
#include "net/SocketMgr.h"

namespace Framework {

namespace {
using Level = KcpLogger::Level;
}

KcpClient::KcpClient(int socketType_, SocketMsgHandler msgHandler_)
    : socketType(socketType_), msgHandler(std::move(msgHandler_)), kcpConnector(KcpConnector::Create(socketType_)) {}

// Everything is stopped before anything is joined, so the threads wind down side by side and the
// waits don't add up.
KcpClient::~KcpClient() {
    if (kcpConnector) retiredConnectors.push_back(std::move(kcpConnector));
    if (kcpHandler) retiredHandlers.push_back(std::move(kcpHandler));
    for (auto& c : retiredConnectors) c->Stop();
    for (auto& h : retiredHandlers) h->Stop();
    JoinRetired();
}

template <typename T>
void KcpClient::Drop(std::shared_ptr<T>& slot, const std::shared_ptr<T>& expected) {
    // The slot is emptied only if it still holds the expected object. After a callback that
    // already dropped it, this is a no-op, and a successor in the slot survives.
    if (!slot || slot != expected) return;
    slot->Stop();
    if constexpr (std::is_same_v<T, KcpHandler>) {
        retiredHandlers.push_back(std::move(slot));
    } else {
        retiredConnectors.push_back(std::move(slot));
    }
    slot.reset();
}

void KcpClient::JoinRetired() {
    // The lists are emptied into locals first, so the objects are released when this function
    // returns, after their threads have been joined.
    auto handlers = std::move(retiredHandlers);
    auto connectors = std::move(retiredConnectors);
    retiredHandlers.clear();
    retiredConnectors.clear();
    for (auto& h : handlers) h->Join();
    for (auto& c : connectors) c->Join();
}

// True means only that the handshake was started; the result arrives later through the connect
// callback. A handshake that has succeeded but was not yet picked up by Update also refuses the
// new attempt.
bool KcpClient::BeginConnect(const std::string& host, int port) {
    if (!kcpConnector) kcpConnector = KcpConnector::Create(socketType);
    if (kcpConnector->IsConnecting()) {
        KcpLogger::Log("KcpClient.BeginConnect", "KcpConnector isConnecting", Level::Info);
        return false;
    }
    if (kcpConnector->IsConnected()) {
        KcpLogger::Log("KcpClient.BeginConnect", "KcpConnector isConnected", Level::Info);
        return false;
    }
    // A live connection of this socket type shares the UDP socket with the new handshake: it
    // would stop receiving and retransmit for ever. It ends first, with its close sent.
    if (kcpHandler) {
        KcpLogger::Log("KcpClient.BeginConnect", "the live connection ends before the new attempt", Level::Info);
        if (kcpHandler->IsRunning()) kcpHandler->DisConnect();
        Drop(kcpHandler, kcpHandler);
    }
    kcpConnector->Connect(host, port);
    status = SocketStatus::Connecting;
    return true;
}

void KcpClient::DisConnect() {
    // A connection that already ended by itself stays in the slot, so UpdateHandler still reports
    // it. One dropped here leaves the slot empty and triggers no disconnect callback.
    if (kcpHandler && kcpHandler->IsRunning()) {
        kcpHandler->DisConnect();
        Drop(kcpHandler, kcpHandler);
    }
    status = SocketStatus::DisConnect;
}

bool KcpClient::IsConnected() const { return kcpHandler && kcpHandler->IsRunning(); }

void KcpClient::OnLostConnect(IMsgProcesser&) {
    status = SocketStatus::DisConnect;
    Destroy();
}

void KcpClient::SendMsg(PacketPtr packet) {
    if (!packet || !kcpHandler || !kcpHandler->IsRunning()) return;
    kcpHandler->SendMsg(*packet);
}

void KcpClient::Update() {
    // Joining comes before dispatch, so whatever this frame's callbacks drop is joined in the next
    // frame, outside its own call stack.
    JoinRetired();
    UpdateConnector();
    UpdateHandler();
}

void KcpClient::Destroy() {
    if (kcpConnector && kcpConnector->IsRunning()) Drop(kcpConnector, kcpConnector);
    if (kcpHandler && kcpHandler->IsRunning()) Drop(kcpHandler, kcpHandler);
}

bool KcpClient::TryCreateHandler(const std::string& host, int port, std::int32_t conv, int socketType_) {
    KcpLogger::Log("KcpClient.TryCreateHandler",
                   "host:" + host + " | port:" + std::to_string(port) + " | conv:" + std::to_string(conv) +
                       " | socketType:" + std::to_string(socketType_),
                   Level::Info);
    if (kcpHandler) return false;
    auto handler = KcpHandler::Create(socketType_, conv);
    // The settings go in before Connect because the transport hands them to its endpoint only when
    // it connects.
    handler->NoDelay(kNoDelay, kInterval, kResend, kNc);
    handler->WndSize(kWnd, kWnd);
    SocketMgr* mgr = SocketMgr::Instance();
    handler->SetThroughput(mgr != nullptr ? mgr->Throughput : 0);
    handler->SetMsgHandler(msgHandler);
    handler->Connect(host, port);
    handler->Start();
    // The slot is filled only after Start, so an exception in the steps above leaves the client
    // without a half-built connection.
    kcpHandler = std::move(handler);
    status = SocketStatus::Connected;
    return true;
}

void KcpClient::UpdateConnector() {
    std::shared_ptr<KcpConnector> connector = kcpConnector;
    if (!connector) return;
    if (connector->IsConnected()) {
        // The handler exists before the success callback runs, so the callback can already send.
        // If another handler still occupies the slot, the connector stays and is tried again next
        // frame.
        if (!TryCreateHandler(connector->GetHost(), connector->GetPort(), connector->GetConv(), socketType)) return;
        try {
            InvokConnectCallBack(socketType, true);
        } catch (...) {
            Drop(kcpConnector, connector);
            throw;
        }
        Drop(kcpConnector, connector);
    } else if (connector->IsErrorOccurred()) {
        status = SocketStatus::DisConnect;
        try {
            InvokConnectCallBack(socketType, false);
        } catch (...) {
            Drop(kcpConnector, connector);
            throw;
        }
        Drop(kcpConnector, connector);
    }
}

void KcpClient::UpdateHandler() {
    // Held locally: the dispatch may reach DisConnect, which drops the connection.
    std::shared_ptr<KcpHandler> handler = kcpHandler;
    if (!handler) return;
    if (handler->IsRunning()) {
        handler->Update();
        return;
    }
    // The status changes before the callback, so a BeginConnect made inside it can set Connecting
    // without being overwritten. That call also drops the ended handler, which turns the Drop
    // below into a no-op.
    status = SocketStatus::DisConnect;
    try {
        InvokDisConnectCallBack(socketType);
    } catch (...) {
        Drop(kcpHandler, handler);
        throw;
    }
    Drop(kcpHandler, handler);
}

void KcpClient::InvokConnectCallBack(int socketType_, bool isConnectSuccess) {
    callbacks.Connected(socketType_, isConnectSuccess);
}

void KcpClient::InvokDisConnectCallBack(int socketType_) {
    callbacks.DisConnected(socketType_);
}

// Without a connection the values are discarded, not remembered: the next handler starts from the
// class constants. The same holds for the window size.
void KcpClient::NoDelay(int nodelay, int interval, int resend, int nc) {
    if (kcpHandler) kcpHandler->NoDelay(nodelay, interval, resend, nc);
}

void KcpClient::SetWndSize(int sndwnd, int rcvwnd) {
    if (kcpHandler) kcpHandler->WndSize(sndwnd, rcvwnd);
}

void KcpClient::SetMtu(int mtu) {
    if (kcpHandler) kcpHandler->SetMtu(mtu);
}

void KcpClient::SetTimeout(int timeout) {
    if (kcpHandler) kcpHandler->Timeout(timeout);
}

void KcpClient::SetMinRto(int minRto) {
    if (kcpHandler) kcpHandler->SetMinRto(minRto);
}

std::string KcpClient::GetStat() { return kcpHandler ? kcpHandler->GetStat() : std::string(); }

double KcpClient::GetStatValue(int statType, int mathType) {
    return kcpHandler ? kcpHandler->GetStatValue(statType, mathType) : 0.0;
}

}  // namespace Framework
