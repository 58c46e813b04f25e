// The connection of one socket type from 10 up, over KCP on UDP. A connect runs the handshake on
// its own thread; once it has a conversation id the client builds the established connection
// (KcpHandler) with the connection settings. Every frame the client turns a finished handshake
// into a connection or a failure, hands received packets to the message handler and notices a
// connection that ended on its own. Connect and disconnect callbacks run on the main thread.
// Nothing here reconnects, sends heartbeats or times out a connection on its own.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/ISocketClient.h"
#include "net/ScriptCallbacks.h"
#include "net/KcpConnector.h"
#include "net/KcpHandler.h"

namespace Framework {

class KcpClient final : public ISocketClient {
public:
    // The settings of every established connection.
    static constexpr int kNoDelay = 1;
    static constexpr int kInterval = 10;
    static constexpr int kResend = 2;
    static constexpr int kNc = 1;
    static constexpr int kWnd = 512;

    KcpClient(int socketType, SocketMsgHandler msgHandler);
    // Stops the handshake and the connection and waits for their threads.
    ~KcpClient() override;
    KcpClient(const KcpClient&) = delete;
    KcpClient& operator=(const KcpClient&) = delete;

    bool BeginConnect(const std::string& host, int port) override;
    // Sends the close datagram and drops a running connection; a handshake in progress goes on.
    void DisConnect() override;
    bool IsConnected() const override;
    void OnLostConnect(IMsgProcesser& whickReportLost) override;
    // Dropped silently without a running connection; an oversized packet is logged and dropped.
    void SendMsg(PacketPtr packet) override;
    int GetClientType() const override { return socketType; }
    std::shared_ptr<TcpSocket> GetSocket() const override { return nullptr; }
    const SocketMsgHandler& MsgHandler() const override { return msgHandler; }
    void Version(std::int32_t value) override { version = value; }
    std::int32_t Version() const override { return version; }
    SocketStatus Status() const override { return status; }
    void Status(SocketStatus value) override { status = value; }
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
    // Stored in the running connection's transport settings: they reach an endpoint only when a
    // transport connects, so the running connection keeps its values.
    void NoDelay(int nodelay, int interval, int resend, int nc) override;
    void SetWndSize(int sndwnd, int rcvwnd) override;
    void SetMtu(int mtu) override;
    // The transport's idle time-out; the connection does not act on it.
    void SetTimeout(int timeout) override;
    // Takes effect on the running connection from its next timeout computation.
    void SetMinRto(int minRto) override;
    std::string GetStat() override;
    double GetStatValue(int statType, int mathType) override;

    // Stops and drops a running handshake and a running connection: no close datagram, no
    // callbacks.
    void Destroy();
    // Builds and starts the connection for a finished handshake; false while one exists.
    bool TryCreateHandler(const std::string& host, int port, std::int32_t conv, int socketType);
    void UpdateConnector();
    void UpdateHandler();
    void InvokConnectCallBack(int socketType, bool isConnectSuccess);
    void InvokDisConnectCallBack(int socketType);

    const std::shared_ptr<KcpHandler>& Handler() const { return kcpHandler; }
    const std::shared_ptr<KcpConnector>& Connector() const { return kcpConnector; }

private:
    template <typename T>
    void Drop(std::shared_ptr<T>& slot, const std::shared_ptr<T>& expected);
    // Waits for the threads of dropped handshakes and connections (they end within a tick).
    void JoinRetired();

    std::int32_t version = 0;
    int socketType;
    SocketMsgHandler msgHandler;
    std::shared_ptr<KcpHandler> kcpHandler;
    std::shared_ptr<KcpConnector> kcpConnector;
    ConnectionCallbacks callbacks;
    SocketStatus status = SocketStatus::DisConnect;

    // Dropped, stopped, not yet joined: a connection may be dropped from inside its own dispatch,
    // where its thread cannot be waited for.
    std::vector<std::shared_ptr<KcpHandler>> retiredHandlers;
    std::vector<std::shared_ptr<KcpConnector>> retiredConnectors;
};

}  // namespace Framework
