// The TCP connection of one socket type below 10. One asynchronous connect attempt at a time,
// watched for 10 seconds of game time; while connected it owns a send and a receive worker.
// Attempts are counted in Version, so late reports of old attempts change nothing; loss reports
// are honoured only from the workers of the current connection. It never reconnects by itself.
// Main thread, except that the send worker reads the status from its own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "net/ISocketClient.h"
#include "net/ScriptCallbacks.h"

namespace Framework {

class TcpSocket;

class SocketClient final : public ISocketClient, public std::enable_shared_from_this<SocketClient> {
public:
    static std::shared_ptr<SocketClient> Create(int socketType, SocketMsgHandler msgHandler);
    SocketClient(int socketType, SocketMsgHandler msgHandler);
    ~SocketClient() override;
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    bool BeginConnect(const std::string& ip, int port) override;
    void DisConnect() override { Destroy(); }
    bool IsConnected() const override { return Status() == SocketStatus::Connected; }
    void OnLostConnect(IMsgProcesser& whickReportLost) override;
    void SendMsg(PacketPtr packet) override;
    int GetClientType() const override { return socketType; }
    std::shared_ptr<TcpSocket> GetSocket() const override { return socket; }
    const SocketMsgHandler& MsgHandler() const override { return msgHandler; }
    void Version(std::int32_t value) override { version = value; }
    std::int32_t Version() const override { return version; }
    SocketStatus Status() const override { return status->load(std::memory_order_acquire); }
    // Leaving Connected fires the disconnect callback.
    void Status(SocketStatus value) override;
    void SetConnectCallback(ConnectCallback onConnect) override { callbacks.connectCallBack = std::move(onConnect); }
    void SetDisConnectCallback(DisConnectCallback onDisconnect) override {
        callbacks.disconnectCallback = std::move(onDisconnect);
    }
    void SetConnectCallback(lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget) override {
        callbacks.SetScriptConnect(luaHandler, luaHandlerTarget);
    }
    void SetDisConnectCallback(lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget) override {
        callbacks.SetScriptDisConnect(luaHandler, luaHandlerTarget);
    }
    void Update() override;
    // TCP_NODELAY on the current socket; raises without one. The arguments are not used.
    void NoDelay(int nodelay, int interval, int resend, int nc) override;
    void SetWndSize(int, int) override {}
    // The current socket's receive time-out in milliseconds; raises without a socket.
    void SetTimeout(int timeout) override;
    void SetMtu(int) override {}
    void SetMinRto(int) override {}
    std::string GetStat() override { return {}; }
    double GetStatValue(int, int) override { return 0; }

    // Seconds of game time the connect watch waits.
    float monitorWait = 10;
    // True while the system has not yet reported the end of a started attempt.
    bool IsWaitingSystemCallback() const { return asyHandler; }
    // The status cell the send worker reads from its thread.
    std::shared_ptr<const std::atomic<SocketStatus>> StatusCell() const { return status; }

    // Stops the workers, closes the socket and sets the status to DisConnect. Version stays.
    void Destroy();

private:
    struct ConnectingContext {
        std::weak_ptr<TcpSocket> socket;
        std::int32_t version;
    };
    void OnConnectCompleted(const ConnectingContext& context);
    void OnConnectWatch(const ConnectingContext& context);
    void InvokConnectCallBack(bool isConnectSucc);
    std::string Prefix() const { return std::to_string(socketType); }

    std::shared_ptr<std::atomic<SocketStatus>> status;
    std::int32_t version = 0;
    int socketType;
    std::shared_ptr<TcpSocket> socket;
    bool asyHandler = false;
    SocketMsgHandler msgHandler;
    std::shared_ptr<IMsgReceiver> msgReceiver;
    std::shared_ptr<IMsgSender> msgSender;
    ConnectionCallbacks callbacks;
};

}  // namespace Framework
