/*
 * Routes calls to one client per socket type and carries received messages back to a single
 * handler. Init has to run before the first call that creates a client, because the factory raises
 * without its configuration. A send takes a packet from the factory, stamps it in DoSendMsg from
 * two cursors kept per type and passes it to the client; receiving starts in Update and comes back
 * through HandleSocketMsg. Dispose is one-way: afterwards creating and sending calls raise, while
 * lookups find no client and give neutral answers.
 */
#include "net/SocketMgr.h"

#include <mutex>
#include <stdexcept>
#include <unordered_set>

#include "core/CLogger.h"
#include "net/SocketFactory.h"
#include "startup/GameDevice.h"
#include "startup/LuaMsgHandler.h"

namespace Framework {

namespace {

// The silenced opcodes. The scripts add to it on the main thread while the workers read it.
struct IgnoreLogSet {
    std::mutex mutex;
    std::unordered_set<std::int32_t> opcodes;
};

// The local static is built exactly once, on first use, even when two threads arrive together, so
// a worker may ask before the scripts have silenced anything.
IgnoreLogSet& Ignored() {
    static IgnoreLogSet set;
    return set;
}

}  // namespace

SocketMgr::SocketMgr() = default;

SocketMgr::~SocketMgr() {
    if (!disposed_) Dispose();
}

void SocketMgr::Init(std::int32_t throughput, std::shared_ptr<IMsgHandler> handler) {
    SocketFactory::Init();
    Throughput = throughput;
    msgFilter = std::move(handler);
}

void SocketMgr::Init(std::int32_t throughput, lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget) {
    Init(throughput, std::make_shared<LuaMsgHandler>(std::move(luaHandler), std::move(luaHandlerTarget)));
}

// The returned pointer does not own the client. It is good only while socketClients holds the
// entry, and Dispose is what empties that map.
ISocketClient* SocketMgr::FindClient(int socketType) const {
    auto it = socketClients.find(socketType);
    return it == socketClients.end() ? nullptr : it->second.get();
}

void SocketMgr::RequireLive(const char* operation) const {
    if (disposed_) throw std::logic_error(std::string("SocketMgr.") + operation + ": the socket manager has been disposed");
}

ISocketClient& SocketMgr::TryCreateSocketClient(int socketType) {
    if (ISocketClient* client = FindClient(socketType)) return *client;
    // The client calls back through this manager and not straight into msgFilter, so a handler
    // installed by a later Init also serves connections that already exist.
    auto client = SocketFactory::GetSocketClient(socketType, [this](IMsgPacket& msg, int type) { HandleSocketMsg(msg, type); });
    // Raised before the cursors and the type list are touched, so a refused type leaves nothing
    // behind.
    if (!client) {
        throw std::invalid_argument("SocketMgr: no connection kind serves socket type " + std::to_string(socketType));
    }
    // try_emplace keeps a cursor that SetSeqNoCursur or a reset stored before the client existed;
    // an assignment would put it back to 0.
    seqNoCursors.try_emplace(socketType, 0);
    upTagCursors.try_emplace(socketType, 0);
    socketTypeList.push_back(socketType);
    ISocketClient& ref = *client;
    socketClients.emplace(socketType, std::move(client));
    return ref;
}

void SocketMgr::SetConnectCallback(int socketType, ConnectCallback onConnect) {
    RequireLive("SetConnectCallback");
    TryCreateSocketClient(socketType).SetConnectCallback(std::move(onConnect));
}

void SocketMgr::SetDisConnectCallback(int socketType, DisConnectCallback onDisconnect) {
    RequireLive("SetDisConnectCallback");
    TryCreateSocketClient(socketType).SetDisConnectCallback(std::move(onDisconnect));
}

void SocketMgr::SetConnectCallback(int socketType, lunex::LuaFunctionPtr luaHandler,
                                   lunex::LuaTablePtr luaHandlerTarget) {
    RequireLive("SetConnectCallback");
    TryCreateSocketClient(socketType).SetConnectCallback(std::move(luaHandler), std::move(luaHandlerTarget));
}

void SocketMgr::SetDisConnectCallback(int socketType, lunex::LuaFunctionPtr luaHandler,
                                      lunex::LuaTablePtr luaHandlerTarget) {
    RequireLive("SetDisConnectCallback");
    TryCreateSocketClient(socketType).SetDisConnectCallback(std::move(luaHandler), std::move(luaHandlerTarget));
}

bool SocketMgr::BeginConnect(const std::string& ip, int port, int socketType) {
    RequireLive("BeginConnect");
    return TryCreateSocketClient(socketType).BeginConnect(ip, port);
}

void SocketMgr::DisConnect(int socketType) {
    if (ISocketClient* client = FindClient(socketType)) client->DisConnect();
}

bool SocketMgr::IsConnected(int socketType) const {
    const ISocketClient* client = FindClient(socketType);
    return client != nullptr && client->IsConnected();
}

// A new TCP client also starts at version 0, so 0 does not tell a missing connection from one that
// was never tried.
std::int32_t SocketMgr::GetSocketVersion(int socketType) const {
    const ISocketClient* client = FindClient(socketType);
    return client != nullptr ? client->Version() : 0;
}

SocketStatus SocketMgr::GetStatus(int socketType) const {
    const ISocketClient* client = FindClient(socketType);
    return client != nullptr ? client->Status() : SocketStatus::DisConnect;
}

void SocketMgr::SendProtoMsg(std::int16_t extId, std::uint8_t cmd, Bytes data, int socketType) {
    RequireLive("SendProtoMsg");
    PacketPtr packet = SocketFactory::GetMsgPackage(socketType);
    packet->ExtId(extId);
    packet->Cmd(cmd);
    packet->SetSendData(std::move(data));
    DoSendMsg(std::move(packet), socketType);
}

void SocketMgr::SendSysMsg(std::int16_t extId, std::uint8_t cmd, Bytes data, int socketType) {
    SendProtoMsg(extId, cmd, std::move(data), socketType);
}

void SocketMgr::SendEmptyMsg(std::int16_t extId, std::uint8_t cmd, int socketType) {
    RequireLive("SendEmptyMsg");
    PacketPtr packet = SocketFactory::GetMsgPackage(socketType);
    packet->ExtId(extId);
    packet->Cmd(cmd);
    DoSendMsg(std::move(packet), socketType);
}

void SocketMgr::DoSendMsg(PacketPtr packet, int socketType) {
    // Dispose leaves the cursors in place, so without this check a packet would be stamped and
    // then dropped in silence.
    RequireLive("DoSendMsg");
    auto seq = seqNoCursors.find(socketType);
    auto tag = upTagCursors.find(socketType);
    // Both cursors must exist. Creating a client brings both, but ResetSeqNo or ResetUpTag on a
    // type without a client creates just one of them, and the send still raises.
    if (seq == seqNoCursors.end() || tag == upTagCursors.end()) {
        throw std::out_of_range("SocketMgr: socket type " + std::to_string(socketType) +
                                " has no sequence number yet (no connection, never reset)");
    }
    // The packet gets the value from before the step: with 5 stored it carries 5, and 6 is kept
    // for the next one. Nothing here restarts the count on a new connect; that takes ResetSeqNo or
    // SetSeqNoCursur.
    packet->SeqNo(seq->second);
    // Signed 32-bit arithmetic without a trap: the cursor wraps as the server's counter does.
    seq->second = static_cast<std::int32_t>(static_cast<std::uint32_t>(seq->second) + 1u);
    packet->UpTag(tag->second);
    tag->second = static_cast<std::uint8_t>(tag->second + 1);
    // After a packet with tag 126 the cursor becomes 127 and is set to 0 here, so the next packet
    // carries 0.
    if (tag->second >= UpTag_Max) tag->second = 0;
    if (ISocketClient* client = FindClient(socketType)) client->SendMsg(std::move(packet));
}

// With no handler installed, as after Dispose, the message is dropped.
void SocketMgr::HandleSocketMsg(IMsgPacket& msg, int socketType) {
    // Held locally: the handler may call Init again and replace itself.
    if (auto filter = msgFilter) {
        filter->Handle(msg.ResultCode(), msg.ExtId(), msg.Cmd(), msg.Buffer(), msg.DownTag(), socketType);
    }
}

void SocketMgr::ResetSeqNo(int socketType) { seqNoCursors[socketType] = 0; }

void SocketMgr::ResetUpTag(int socketType) { upTagCursors[socketType] = 0; }

// The value is the number the next packet will carry, not the last one used. It may be set before
// the type has a client.
void SocketMgr::SetSeqNoCursur(std::int32_t value, int socketType) { seqNoCursors[socketType] = value; }

// Puts extId above the low eight bits and cmd into them: extId 3 and cmd 5 give 3 * 256 + 5 = 773.
// Codes are distinct only while cmd stays within 0 to 255; cmd 256 with extId 0 would equal extId
// 1 with cmd 0. The shift is done unsigned so that a negative extId keeps its bit pattern.
std::int32_t SocketMgr::GetOpCode(std::int32_t extId, std::int32_t cmd) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(extId) << 8) | cmd;
}

void SocketMgr::IgnoreLog(std::uint8_t extId, std::uint8_t cmd) {
    IgnoreLogSet& set = Ignored();
    std::lock_guard lock(set.mutex);
    set.opcodes.insert(GetOpCode(extId, cmd));
}

bool SocketMgr::NeedLog(std::int16_t extId, std::uint8_t cmd) {
    IgnoreLogSet& set = Ignored();
    std::lock_guard lock(set.mutex);
    return set.opcodes.empty() || set.opcodes.count(GetOpCode(extId, cmd)) == 0;
}

void SocketMgr::ClearIgnoreLog() {
    IgnoreLogSet& set = Ignored();
    std::lock_guard lock(set.mutex);
    set.opcodes.clear();
}

// Tuning is not remembered: without a client the call does nothing, and a client created later
// does not receive it. With a TCP client this call and SetTimeout raise while it has no socket,
// whereas SetWndSize, SetMtu and SetMinRto have no effect on it.
void SocketMgr::NoDelay(int nodelay, int interval, int resend, int nc, int socketType) {
    if (ISocketClient* client = FindClient(socketType)) client->NoDelay(nodelay, interval, resend, nc);
}

void SocketMgr::SetWndSize(int sndwnd, int rcvwnd, int socketType) {
    if (ISocketClient* client = FindClient(socketType)) client->SetWndSize(sndwnd, rcvwnd);
}

void SocketMgr::SetTimeout(int timeout, int socketType) {
    if (ISocketClient* client = FindClient(socketType)) client->SetTimeout(timeout);
}

void SocketMgr::SetMtu(int mtu, int socketType) {
    if (ISocketClient* client = FindClient(socketType)) client->SetMtu(mtu);
}

void SocketMgr::SetMinRto(int minRto, int socketType) {
    if (ISocketClient* client = FindClient(socketType)) client->SetMinRto(minRto);
}

std::string SocketMgr::GetStat(int socketType) {
    ISocketClient* client = FindClient(socketType);
    return client != nullptr ? client->GetStat() : std::string();
}

double SocketMgr::GetStatValue(int socketType, int statType, int mathType) {
    ISocketClient* client = FindClient(socketType);
    return client != nullptr ? client->GetStatValue(statType, mathType) : 0.0;
}

void SocketMgr::Update() {
    if (bStop || disposed_) return;
    // The count is fixed and the list is read by index because a handler may create a connection
    // during the pass. That appends to socketTypeList, which would invalidate iterators; the
    // newcomer gets its first Update on the next frame. Setting bStop during a pass also takes
    // effect on the next frame, while disposal ends the loop at once.
    const std::size_t count = socketTypeList.size();
    for (std::size_t i = 0; i < count && !disposed_; ++i) {
        auto it = socketClients.find(socketTypeList[i]);
        if (it == socketClients.end()) continue;
        // Held locally: a handler may dispose the manager while its connection runs.
        std::shared_ptr<ISocketClient> client = it->second;
        client->Update();
    }
}

void SocketMgr::Dispose() {
    // Taken out first: a disconnect callback may call back into the manager.
    auto clients = std::move(socketClients);
    // A moved-from map is only guaranteed to be valid, not empty. Emptying it makes lookups from
    // callbacks find nothing and a repeated Dispose harmless.
    socketClients.clear();
    // Set before any client is disconnected, so a disconnect callback that tries to reconnect
    // raises instead of creating a client during the teardown. It also keeps socketTypeList from
    // growing under the loop below.
    disposed_ = true;
    bStop = true;
    msgFilter.reset();
    for (int type : socketTypeList) {
        auto it = clients.find(type);
        if (it == clients.end()) continue;
        // Every connection must come down, whatever one disconnect callback does.
        try {
            it->second->DisConnect();
        } catch (const std::exception& e) {
            CLogger::LogError("SocketMgr.Dispose: socket type " + std::to_string(type) + ": " + e.what());
        }
    }
}

void SocketMgr::Awake() {
    SingletonScenelet<SocketMgr>::Awake();
    GameDevice::SetSocketDisposer([] {
        // The instance is looked up when the quit duty runs, not captured now, so the registered
        // function never holds a pointer to a manager that has since gone.
        SocketMgr* mgr = Instance();
        if (mgr == nullptr) throw std::runtime_error("SocketMgr is not available: no connection was closed");
        mgr->Dispose();
    });
}

void SocketMgr::OnDestroy() {
    // The connections go down before the base class does its own teardown. The destructor repeats
    // the check for a manager that was never disposed by this path.
    if (!disposed_) Dispose();
    SingletonScenelet<SocketMgr>::OnDestroy();
}

// Reading the field anew on each call lets a changed Throughput reach running workers without a
// reconnect.
std::int32_t SocketMgr::CurrentThroughput() {
    SocketMgr* mgr = Instance();
    return mgr != nullptr ? mgr->Throughput : 1;
}

}  // namespace Framework
