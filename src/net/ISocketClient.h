// The contract of one game-server connection, one per socket type: TCP below 10, KCP from 10 up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lunex/LuaRef.h"
#include "net/IMsgPacket.h"

namespace Framework {

class TcpSocket;

// Socket types are plain integers; these are the named ones.
struct SocketType {
    static constexpr int LOGIN = 0;
    static constexpr int LOGIC = 1;  // the default type of the send operations
    static constexpr int BATTLE = 10;
    // The first type served over KCP.
    static constexpr int FirstKcp = 10;
};

enum class SocketStatus : int { DisConnect = 0, Connecting = 1, Connected = 2 };

// "DisConnect", "Connecting", "Connected".
const char* ToString(SocketStatus status);

// The per-message handler every client is given: (packet, socket type); main thread.
using SocketMsgHandler = std::function<void(IMsgPacket& packet, int socketType)>;
// Native callbacks: (socket type, success) and (socket type).
using ConnectCallback = std::function<void(int socketType, bool success)>;
using DisConnectCallback = std::function<void(int socketType)>;

class ISocketClient {
public:
    virtual ~ISocketClient() = default;

    // Starts an asynchronous connect; true when an attempt was started.
    virtual bool BeginConnect(const std::string& ip, int port) = 0;
    virtual void DisConnect() = 0;
    virtual bool IsConnected() const = 0;
    // A worker reports its connection lost (main thread).
    virtual void OnLostConnect(IMsgProcesser& whickReportLost) = 0;
    virtual void SendMsg(PacketPtr packet) = 0;
    virtual int GetClientType() const = 0;
    // The TCP socket of the current attempt or connection; none for other transports.
    virtual std::shared_ptr<TcpSocket> GetSocket() const = 0;
    virtual const SocketMsgHandler& MsgHandler() const = 0;
    virtual void Version(std::int32_t value) = 0;
    virtual std::int32_t Version() const = 0;
    virtual SocketStatus Status() const = 0;
    virtual void Status(SocketStatus value) = 0;
    virtual void SetConnectCallback(ConnectCallback onConnect) = 0;
    virtual void SetDisConnectCallback(DisConnectCallback onDisconnect) = 0;
    // The script forms, kept apart from the native ones and called after them: a function (none
    // clears the slot) and an optional table that it receives first.
    virtual void SetConnectCallback(lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget) = 0;
    virtual void SetDisConnectCallback(lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget) = 0;
    virtual void Update() = 0;
    virtual void NoDelay(int nodelay, int interval, int resend, int nc) = 0;
    virtual void SetWndSize(int sndwnd, int rcvwnd) = 0;
    virtual void SetTimeout(int timeout) = 0;
    virtual void SetMtu(int mtu) = 0;
    virtual void SetMinRto(int minRto) = 0;
    virtual std::string GetStat() = 0;
    virtual double GetStatValue(int statType, int mathType) = 0;
};

}  // namespace Framework
