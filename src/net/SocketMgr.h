// The scripts' whole interface to the game servers: one connection per socket type, created on
// first use and kept for the run; every outgoing message is stamped with its type's sequence
// number and up-tag; once a frame every connection hands its received messages to the message
// handler given at Init; the network log can be silenced per opcode. Main thread, except the log
// filter, which the workers read from their threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Singleton.h"
#include "net/IMsgPacket.h"
#include "net/ISocketClient.h"

namespace Framework {

class SocketMgr : public SingletonScenelet<SocketMgr> {
    KIV_TYPE(SocketMgr, SingletonScenelet<SocketMgr>, "Framework.SocketMgr")

    // The up-tag wraps to 0 when its cursor reaches this value: tags run 0 ... 126.
    static constexpr std::uint8_t UpTag_Max = 127;

    SocketMgr();
    ~SocketMgr() override;

    // Received messages handed to the handler per connection and frame (at least one).
    std::int32_t Throughput = 0;
    // While set, the per-frame pump does nothing and received messages wait in the connections.
    bool bStop = false;

    // Builds the factory configuration, sets Throughput and installs the message handler. Comes
    // before anything that creates a connection; may be repeated.
    void Init(std::int32_t throughput, std::shared_ptr<IMsgHandler> handler);
    // The scripts' form: the handler is a LuaMsgHandler over the function and optional table.
    void Init(std::int32_t throughput, lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget);

    void SetConnectCallback(int socketType, ConnectCallback onConnect);
    void SetDisConnectCallback(int socketType, DisConnectCallback onDisconnect);
    // The script forms: a function with an optional table, kept apart from the native callbacks.
    void SetConnectCallback(int socketType, lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget);
    void SetDisConnectCallback(int socketType, lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget);
    bool BeginConnect(const std::string& ip, int port, int socketType);
    void DisConnect(int socketType);
    // False for a type without a connection, and for every type after Dispose.
    bool IsConnected(int socketType) const;
    std::int32_t GetSocketVersion(int socketType) const;
    SocketStatus GetStatus(int socketType) const;

    void SendProtoMsg(std::int16_t extId, std::uint8_t cmd, Bytes data, int socketType = SocketType::LOGIC);
    void SendSysMsg(std::int16_t extId, std::uint8_t cmd, Bytes data, int socketType = SocketType::LOGIC);
    void SendEmptyMsg(std::int16_t extId, std::uint8_t cmd, int socketType = SocketType::LOGIC);
    // Stamps the type's sequence number and up-tag and hands the packet to its connection.
    // Raises std::out_of_range for a type that has neither a connection nor cursors.
    void DoSendMsg(PacketPtr packet, int socketType);
    // The handler every connection is given: passes the message to the Init handler.
    void HandleSocketMsg(IMsgPacket& msg, int socketType);

    void ResetSeqNo(int socketType);
    void ResetUpTag(int socketType);
    void SetSeqNoCursur(std::int32_t value, int socketType);

    // The log filter, shared by every thread.
    static void IgnoreLog(std::uint8_t extId, std::uint8_t cmd);
    static bool NeedLog(std::int16_t extId, std::uint8_t cmd);
    static std::int32_t GetOpCode(std::int32_t extId, std::int32_t cmd);
    // Forgets every silenced opcode (tests).
    static void ClearIgnoreLog();

    // Transport tuning, passed to the type's connection when it exists.
    void NoDelay(int nodelay, int interval, int resend, int nc, int socketType);
    void SetWndSize(int sndwnd, int rcvwnd, int socketType);
    void SetTimeout(int timeout, int socketType);
    void SetMtu(int mtu, int socketType);
    void SetMinRto(int minRto, int socketType);
    std::string GetStat(int socketType);
    double GetStatValue(int socketType, int statType, int mathType);

    // Disconnects every connection, drops the handler and the connections and stops the pump
    // for good. Every worker thread has ended when it returns.
    void Dispose();
    bool IsDisposed() const { return disposed_; }

    // The per-frame pump: connections in the order they were created, each within its budget.
    void Update() override;
    // Registers the quit duty: the application's quit disposes the manager.
    void Awake() override;
    void OnDestroy() override;

    // The budget the receive workers read each time: the live manager's Throughput, else 1.
    static std::int32_t CurrentThroughput();

private:
    ISocketClient* FindClient(int socketType) const;
    // The type's connection, created with its cursors when missing. Raises before Init.
    ISocketClient& TryCreateSocketClient(int socketType);
    void RequireLive(const char* operation) const;

    std::shared_ptr<IMsgHandler> msgFilter;
    std::unordered_map<int, std::shared_ptr<ISocketClient>> socketClients;
    std::unordered_map<int, std::int32_t> seqNoCursors;
    std::unordered_map<int, std::uint8_t> upTagCursors;
    std::vector<int> socketTypeList;
    bool disposed_ = false;
};

}  // namespace Framework
