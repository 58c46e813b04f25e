/*
 * Runs one TCP connection at a time. BeginConnect starts an attempt; the system's completion and a
 * timer both report back through the main-thread runner, and the first to settle the attempt
 * raises the version, so the other finds itself stale. asyHandler stays set until the completion
 * arrives and holds off a new attempt until then. Once connected, Update drives the sender and the
 * receiver, and Destroy takes everything down and changes the status, which fires the disconnect
 * callback.
 */
#include "net/SocketClient.h"

#include <stdexcept>

#include "core/CLogger.h"
#include "net/NetMainThread.h"
#include "net/SocketFactory.h"
#include "net/TcpSocket.h"

namespace Framework {

namespace {
const char* TrueFalse(bool value) { return value ? "True" : "False"; }
}  // namespace

const char* ToString(SocketStatus status) {
    switch (status) {
        case SocketStatus::DisConnect: return "DisConnect";
        case SocketStatus::Connecting: return "Connecting";
        case SocketStatus::Connected: return "Connected";
    }
    return "Unknown";
}

// The client must be owned by a shared_ptr: the connect reports reach it through weak_from_this,
// and the workers are made with shared_from_this.
std::shared_ptr<SocketClient> SocketClient::Create(int socketType, SocketMsgHandler msgHandler) {
    return std::make_shared<SocketClient>(socketType, std::move(msgHandler));
}

SocketClient::SocketClient(int socketType, SocketMsgHandler msgHandler)
    : status(std::make_shared<std::atomic<SocketStatus>>(SocketStatus::DisConnect)),
      socketType(socketType),
      msgHandler(std::move(msgHandler)) {}

// Sets no status itself, so destroying a connected client does not in itself fire the disconnect
// callback.
SocketClient::~SocketClient() {
    // Threads first: workers, then a pending connect (the socket's Close waits for it).
    if (msgReceiver) msgReceiver->Disconnect();
    if (msgSender) msgSender->Disconnect();
    if (socket) socket->Close();
}

// True means only that an attempt has started; its outcome comes through the connect callback.
// False means nothing was started and no callback will follow from this call.
bool SocketClient::BeginConnect(const std::string& ip, int port) {
    const SocketStatus now = Status();
    if (now == SocketStatus::Connecting) {
        if (CLogger::enableLog) CLogger::LogWarn(Prefix() + " Socket is connecting.");
        return false;
    }
    if (now == SocketStatus::Connected) {
        if (CLogger::enableLog) CLogger::LogWarn(Prefix() + " Socket is already connected.");
        return false;
    }
    // After a time-out the status is already DisConnect while the system's completion is still
    // due; a new attempt has to wait for it.
    if (asyHandler) {
        if (CLogger::enableLog) CLogger::LogWarn(Prefix() + " Socket is waiting system callback.");
        return false;
    }
    auto endPoint = IPEndPoint::Parse(ip, port);
    if (!endPoint) {
        CLogger::Log(Prefix() + " IP or port Error " + ip + ":" + std::to_string(port));
        return false;
    }
    // The status is DisConnect at this point, so this clears leftovers of the last connection
    // without firing the disconnect callback.
    Destroy();
    CLogger::Log(endPoint->ipv6 ? "==============link network is ipv6============"
                                : "==============link network is ipv4============");
    socket = std::make_shared<TcpSocket>(endPoint->ipv6);
    Status(SocketStatus::Connecting);
    if (CLogger::enableLog) {
        CLogger::Log(Prefix() + " Connect,ip=" + ip + ",port=" + std::to_string(port) + ",verson=" + std::to_string(version));
    }
    // Carries the version of this attempt and a weak hold on its socket, so neither report keeps
    // the socket alive.
    ConnectingContext context{socket, version};
    std::weak_ptr<SocketClient> weak = weak_from_this();
    asyHandler = true;
    socket->BeginConnect(*endPoint, [weak, context] {
        // On the connect thread: everything else happens on the main thread.
        NetMainThread::Post([weak, context] {
            if (auto self = weak.lock()) self->OnConnectCompleted(context);
        });
    });
    // The timer is not cancelled when the attempt ends; OnConnectWatch recognises that case and
    // returns.
    NetMainThread::WaitAndExecute(monitorWait, [weak, context] {
        if (auto self = weak.lock()) self->OnConnectWatch(context);
    });
    return true;
}

void SocketClient::OnConnectWatch(const ConnectingContext& context) {
    auto attemptSocket = context.socket.lock();
    // ConnectFinished covers a connect that has ended while its completion still waits in the main
    // thread's queue; that completion then reports the result.
    const bool completed = !asyHandler || (attemptSocket && attemptSocket->ConnectFinished());
    if (completed || Status() == SocketStatus::Connected || version != context.version) return;
    try {
        CLogger::Log(Prefix() + " targetSocket beginconnect time out, close it,version=" + std::to_string(context.version));
        // Raised before the socket closes, so the completion this provokes no longer matches. An
        // attempt begun at version 4 leaves 5 here, and its completion arrives with 4.
        ++version;
        if (auto r = std::move(msgReceiver)) r->Disconnect();
        if (auto s = std::move(msgSender)) s->Disconnect();
        // Cancels the pending connect: the system's report of it then arrives as stale.
        if (attemptSocket) attemptSocket->Close();
        // Leaving Connecting fires no disconnect callback, so the owner hears of the time-out
        // through the failed connect alone.
        Status(SocketStatus::DisConnect);
        InvokConnectCallBack(false);
    } catch (const std::exception& e) {
        CLogger::Log(Prefix() + " socket close error " + e.what());
    }
}

void SocketClient::OnConnectCompleted(const ConnectingContext& context) {
    // Cleared for a stale completion as well, since that is what lets BeginConnect start again.
    asyHandler = false;
    CLogger::Log(Prefix() + " AsyncConnectCallBack call by system,connectingVersion=" + std::to_string(context.version));
    auto attemptSocket = context.socket.lock();
    const bool attemptConnected = attemptSocket && attemptSocket->Connected();
    CLogger::Log(Prefix() + " AsyncConnectCallBack End:Status=" + ToString(Status()) +
                 ",socket.Connected=" + TrueFalse(attemptConnected));
    // The time-out has already reported this attempt as failed, so only its own socket is finished
    // and closed, without a callback.
    if (context.version != version) {
        CLogger::Log(Prefix() + " Version has changed before this AsyncConnectCallBack,connecting=" +
                     std::to_string(context.version) + ",now=" + std::to_string(version));
        CLogger::Log(" Do EndConnect");
        if (attemptSocket) {
            try {
                attemptSocket->EndConnect();
            } catch (const std::exception& e) {
                CLogger::Log(std::string(" EndConnect error!\n") + e.what());
            }
        }
        CLogger::Log(" Do EndConnect Done");
        if (attemptSocket) attemptSocket->Close();
        return;
    }

    try {
        // Settles the attempt, so its timer finds another version. It comes before the workers are
        // made because OnLostConnect compares their version with this one.
        ++version;
        CLogger::Log(Prefix() + " Same version,socket.Connected=" + TrueFalse(socket && socket->Connected()));
        CLogger::Log(Prefix() + " Do EndConnect");
        try {
            // An error here is only logged; the Connected check below decides the outcome. The
            // socket can be null if Destroy ran while the attempt was pending.
            if (socket) socket->EndConnect();
        } catch (const std::exception& e) {
            CLogger::Log(Prefix() + " EndConnect error!\n" + e.what());
        }
        CLogger::Log(Prefix() + " Do EndConnect Done");
        if (socket && socket->Connected()) {
            auto self = shared_from_this();
            // Both workers exist before the status turns Connected, so the connect callback can
            // already send.
            msgSender = SocketFactory::GetMsgSender(socketType, self);
            msgReceiver = SocketFactory::GetMsgReceiver(socketType, self);
            Status(SocketStatus::Connected);
            InvokConnectCallBack(true);
        } else {
            Destroy();
            InvokConnectCallBack(false);
        }
    } catch (const std::exception& e) {
        // Reached when making a worker or the success callback itself throws: the connection is
        // taken down and a failure is reported.
        if (auto* se = dynamic_cast<const SocketError*>(&e)) {
            CLogger::Log(Prefix() + " Connecting error!\nerror code=" + std::to_string(se->code()) + "@" + e.what());
        } else {
            CLogger::Log(Prefix() + " Connecting error!\n" + e.what());
        }
        try {
            Destroy();
            InvokConnectCallBack(false);
        } catch (const std::exception& e2) {
            CLogger::Log(Prefix() + " Exception happened after Connecting error!\n" + e2.what());
        }
    }
}

void SocketClient::InvokConnectCallBack(bool isConnectSucc) {
    CLogger::Log(Prefix() + " ConnectSucc " + TrueFalse(isConnectSucc), "#FF00FF");
    callbacks.Connected(socketType, isConnectSucc);
}

// The callback fires only on leaving Connected, after the new value is stored, so a handler
// already reads the new status. Setting the same status again does nothing, which makes repeated
// Destroy calls harmless to the owner.
void SocketClient::Status(SocketStatus value) {
    const SocketStatus previous = Status();
    if (previous == value) return;
    status->store(value, std::memory_order_release);
    if (CLogger::enableLog) CLogger::Log(Prefix() + " status:" + ToString(value));
    if (previous != SocketStatus::Connected) return;
    callbacks.DisConnected(socketType);
}

// The first valid report empties both worker pointers through Destroy, so a second one from the
// other worker matches nothing and is ignored.
void SocketClient::OnLostConnect(IMsgProcesser& whickReportLost) {
    // Only the workers of the current connection speak for it; a report from the workers of a
    // connection already torn down must not end a newer attempt or connection.
    const bool current = (msgReceiver && msgReceiver.get() == &whickReportLost) ||
                         (msgSender && msgSender.get() == &whickReportLost);
    if (current && whickReportLost.Version() == version) Destroy();
}

// A null packet is ignored; without a connection the packet is logged and dropped, not kept for a
// later one.
void SocketClient::SendMsg(PacketPtr packet) {
    if (!packet) return;
    if (Status() == SocketStatus::Connected && msgSender) {
        msgSender->SendMsg(std::move(packet));
        return;
    }
    CLogger::LogWarn(Prefix() + " DisConnect!!!  Dispose IMsgPacket====> ExtId=" + std::to_string(packet->ExtId()) +
                 ", CmdId=" + std::to_string(packet->Cmd()));
}

void SocketClient::Update() {
    // Local holds: a handler may tear the connection down while its worker runs.
    if (auto sender = msgSender) sender->Update();
    // Read only after the sender has run, so if that tore the connection down, the receiver is
    // skipped.
    if (auto receiver = msgReceiver) receiver->Update();
}

// The four values are not used for TCP: any call turns no-delay on, for the current socket only.
// BeginConnect makes a new socket, so call this after it.
void SocketClient::NoDelay(int, int, int, int) {
    if (!socket) throw std::logic_error(Prefix() + " NoDelay: no socket");
    socket->SetNoDelay(true);
}

void SocketClient::SetTimeout(int timeout) {
    if (!socket) throw std::logic_error(Prefix() + " SetTimeout: no socket");
    socket->SetReceiveTimeout(timeout);
}

// The workers are moved out before they are disconnected, so a loss they report meanwhile no
// longer matches and cannot start a second teardown.
void SocketClient::Destroy() {
    if (auto receiver = std::move(msgReceiver)) receiver->Disconnect();
    if (auto sender = std::move(msgSender)) sender->Disconnect();
    if (socket) {
        try {
            socket->Close();
            // Skipped when Close throws: the socket is then kept, but the status still changes
            // below.
            socket.reset();
        } catch (const std::exception& e) {
            CLogger::Log(Prefix() + " socket close error:" + e.what());
        }
    }
    // Comes last, so a disconnect handler finds the workers already detached.
    Status(SocketStatus::DisConnect);
}

}  // namespace Framework
