// The "halvane" stand-in's connector: a loop-back game connection per connector id.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "sdk/CloudServiceStandIns.h"
#include "sdk/NativeStandIns.h"
#include "sdk/StandInWire.h"

namespace sdk {

namespace {

constexpr const char* kLib = "halvane";

// One loop-back connection. Each queue element holds the bytes of one write. The flag gates writes
// and get_connectedInfo, but reads do not look at it. Entries are made by the map's operator[] on
// first use, so an unknown id behaves as a disconnected connector with nothing waiting.
struct Connector {
    bool connected = false;
    std::deque<std::vector<std::uint8_t>> tcp;
    std::deque<std::vector<std::uint8_t>> udp;
};

struct State {
    // Guards all the fields below. It is not recursive, so the entries record their call before
    // taking it and queue callbacks after releasing it.
    std::mutex mutex;
    std::map<std::uint64_t, Connector> connectors;
    // A non-zero code makes connect fail at once with no callback; a non-zero result lets connect
    // return 0 and reports the failure through OnConnected instead.
    std::int32_t connectCode = 0;
    std::int32_t connectResult = 0;
    // Added to the reported size only; the number of bytes copied does not change.
    std::int32_t oversize = 0;
    std::string ip = "127.0.0.1";
    std::uint64_t serverId = 1;
};

State& S() {
    // Built on the first call, which C++ makes thread-safe, so the state is ready however early an
    // entry is called.
    static State state;
    return state;
}

// Body shared by the result callbacks: the code, the reason, then two 32-bit zeros and a 64-bit
// zero. The order of the writes is the wire layout, so it must stay as the receiver decodes it.
std::vector<std::uint8_t> ResultBytes(std::int32_t code, const std::string& reason = {}) {
    return StandInWriter().I32(code).Str(reason).I32(0).I32(0).I64(0).Data();
}

// The quotes keep a null pointer, logged as (null), apart from a real string with that text,
// logged as "(null)".
std::string Text(const char* s) { return s == nullptr ? "(null)" : "\"" + std::string(s) + "\""; }

// A route record as the call log shows it.
std::string RouteText(const std::uint8_t* route, std::int32_t length, std::uint64_t* serverId) {
    // A negative length becomes 0 here, since casting it straight to size_t would give a huge one.
    StandInReader r(route, length < 0 ? 0 : static_cast<std::size_t>(length));
    const std::int32_t type = r.I32();
    std::string text = "route=" + std::to_string(type);
    // AllowLost is one byte; the stand-in's reader has no byte read, so skip it by hand.
    if (length >= 5) {
        // Offset 5 is the four bytes of the type plus the single AllowLost byte. A 13-byte record
        // of type 2 therefore leaves exactly the 8 bytes of the server id. Types without a branch
        // below are logged by number alone.
        StandInReader own(route + 5, static_cast<std::size_t>(length - 5));
        if (type == 2) {
            const auto id = static_cast<std::uint64_t>(own.I64());
            text += " server=" + std::to_string(id);
            // Stored only when the id was decoded in full, so a truncated record leaves the
            // caller's value as it was.
            if (serverId != nullptr && own.Ok()) *serverId = id;
        } else if (type == 4) {
            text += " name=\"" + own.Str() + "\"";
        } else if (type == 1) {
            // Read in its own statement because the order in which operands of + are evaluated is
            // unspecified; two reads in one expression could swap the numbers.
            const std::int32_t typeId = own.I32();
            text += " zone=" + std::to_string(typeId) + "/" + std::to_string(own.I32());
        }
    }
    return text;
}

}  // namespace

// The script stays in force for every later connect until it is set again or Reset runs.
void ConnectorStandIn::SetConnectReply(std::int32_t code, std::int32_t resultCode) {
    std::lock_guard lock(S().mutex);
    S().connectCode = code;
    S().connectResult = resultCode;
}

// Only queues the notice. The connector's connected flag is untouched, so writes go on being
// accepted or refused as before, whatever state is announced.
void ConnectorStandIn::ChangeState(std::uint64_t connectorId, std::int32_t state, std::int32_t resultCode) {
    OstrelStandIn::QueueSendResultBuffer(connectorId, "OnStateChangedProc", state, ResultBytes(resultCode));
}

void ConnectorStandIn::ChangeRoute(std::uint64_t connectorId, std::string text) {
    OstrelStandIn::QueueSendMessage(connectorId, "OnRouteChangedProc", std::move(text));
}

// The bytes are not checked, so a test can send a malformed or short record. The connector does
// not become connected by it.
void ConnectorStandIn::QueueConnected(std::uint64_t connectorId, std::vector<std::uint8_t> bytes) {
    OstrelStandIn::QueueSendBuffer(connectorId, "OnConnected", std::move(bytes));
}

void ConnectorStandIn::SetOversizeReport(std::int32_t extra) {
    std::lock_guard lock(S().mutex);
    S().oversize = extra;
}

void ConnectorStandIn::SetConnectedInfo(std::string ip, std::uint64_t serverId) {
    std::lock_guard lock(S().mutex);
    S().ip = std::move(ip);
    S().serverId = serverId;
}

std::size_t ConnectorStandIn::Waiting(std::uint64_t connectorId, bool rawUdp) {
    std::lock_guard lock(S().mutex);
    std::size_t n = 0;
    // Both branches are lvalues of one type, so the loop runs over the queue itself and not a
    // copy. Writes of 3 and 5 bytes count as 8, and as 6 after a read of 2.
    for (const auto& b : rawUdp ? S().connectors[connectorId].udp : S().connectors[connectorId].tcp) n += b.size();
    return n;
}

// Drops connectors and scripted answers, using the same defaults as the initialisers in State, so
// change both together. Callbacks already queued in OstrelStandIn are not removed here.
void ConnectorStandIn::Reset() {
    std::lock_guard lock(S().mutex);
    S().connectors.clear();
    S().connectCode = 0;
    S().connectResult = 0;
    S().oversize = 0;
    S().ip = "127.0.0.1";
    S().serverId = 1;
}

}  // namespace sdk

using sdk::NativeStandIns;
using sdk::OstrelStandIn;

extern "C" {

std::int32_t halvane_connector_Initialize(std::uint64_t objectId, std::int32_t type, bool manualUpdate,
                                          bool autoReconnect, bool autoLogin, const std::uint8_t* info,
                                          std::int32_t length) {
    sdk::StandInReader r(info, length < 0 ? 0 : static_cast<std::size_t>(length));
    const std::int32_t maxBuffer = r.I32();
    const std::int32_t enc = r.I32();
    const std::int32_t keyMaking = r.I32();
    // The read is still needed to move past the string; without it Timeout would be decoded from
    // the parameter's bytes.
    r.Str();  // the key-exchange parameter is not shown
    const std::int32_t timeout = r.I32();
    NativeStandIns::Record(sdk::kLib, "halvane_connector_Initialize",
                           std::to_string(objectId) + " type=" + std::to_string(type) + " manual=" +
                               std::to_string(manualUpdate) + " reconnect=" + std::to_string(autoReconnect) +
                               " login=" + std::to_string(autoLogin) + " MaxBufferSize=" + std::to_string(maxBuffer) +
                               " EncMethod=" + std::to_string(enc) + " KeyMaking=" + std::to_string(keyMaking) +
                               " Timeout=" + std::to_string(timeout));
    std::lock_guard lock(sdk::S().mutex);
    // Creates a disconnected connector if the id is new. Initialising the same id again keeps its
    // flag and any unread bytes.
    sdk::S().connectors[objectId];
    return 0;
}

// Takes the scripted answer and applies it in two stages. With code 0 and result 5 the call
// returns 0, OnConnected carries 5, the connector stays disconnected and no state change follows.
std::int32_t halvane_connector_connect(std::uint64_t objectId, std::int32_t channel, const char* url, bool clearBuffer) {
    NativeStandIns::Record(sdk::kLib, "halvane_connector_connect",
                           std::to_string(objectId) + " channel=" + std::to_string(channel) + " url=" + sdk::Text(url) +
                               " clear=" + std::to_string(clearBuffer));
    std::int32_t code = 0;
    std::int32_t resultCode = 0;
    {
        std::lock_guard lock(sdk::S().mutex);
        code = sdk::S().connectCode;
        resultCode = sdk::S().connectResult;
        sdk::Connector& c = sdk::S().connectors[objectId];
        // Without this flag, bytes left unread from before the connect are still there to be read
        // after it.
        if (clearBuffer) {
            c.tcp.clear();
            c.udp.clear();
        }
        // Set during the call, before OnConnected is delivered, so a write made straight
        // afterwards is already accepted. A failed connect also ends an earlier connection.
        c.connected = code == 0 && resultCode == 0;
    }
    // An immediate failure is told by the return value alone; nothing is queued.
    if (code != 0) return code;
    // Queued ahead of the state change, so the client's OnConnected entry comes first in the
    // queue.
    OstrelStandIn::QueueSendBuffer(objectId, "OnConnected", sdk::ResultBytes(resultCode));
    if (resultCode == 0) sdk::ConnectorStandIn::ChangeState(objectId, 0, 0);
    return 0;
}

// Ignores the scripted connect answers and always succeeds. It keeps the unread bytes and queues
// no state change.
std::int32_t halvane_connector_relayconnect(std::uint64_t objectId) {
    NativeStandIns::Record(sdk::kLib, "halvane_connector_relayconnect", std::to_string(objectId));
    {
        std::lock_guard lock(sdk::S().mutex);
        sdk::S().connectors[objectId].connected = true;
    }
    OstrelStandIn::QueueSendBuffer(objectId, "OnRelayConnectedProc", sdk::ResultBytes(0));
    return 0;
}

// Leaves both queues alone, so bytes written before the disconnect can still be read. The callback
// is queued even if the connector was not connected.
std::int32_t halvane_connector_disconnect(std::uint64_t objectId) {
    NativeStandIns::Record(sdk::kLib, "halvane_connector_disconnect", std::to_string(objectId));
    {
        std::lock_guard lock(sdk::S().mutex);
        sdk::S().connectors[objectId].connected = false;
    }
    OstrelStandIn::QueueSendBuffer(objectId, "OnDisconnectProc", sdk::ResultBytes(0));
    return 0;
}

bool halvane_connector_writeData(std::uint64_t objectId, const std::uint8_t* data, std::int32_t size, bool rawUdp) {
    NativeStandIns::Record(sdk::kLib, "halvane_connector_writeData",
                           std::to_string(objectId) + " size=" + std::to_string(size) + (rawUdp ? " udp" : " tcp"));
    // Size 0 is allowed with a non-null pointer: it queues an empty element, which a later read
    // consumes while reporting 0 bytes.
    if (data == nullptr || size < 0) return false;
    {
        std::lock_guard lock(sdk::S().mutex);
        sdk::Connector& c = sdk::S().connectors[objectId];
        // A refused write stores nothing and queues no void method, so the client learns of it
        // only from the return value.
        if (!c.connected) return false;
        (rawUdp ? c.udp : c.tcp).emplace_back(data, data + size);
    }
    OstrelStandIn::QueueSendVoidMethod(objectId, rawUdp ? 1002 : 1001);
    return true;
}

// The route goes into the call log and has no effect on delivery: the bytes loop back through the
// TCP queue like a plain write. The null argument to RouteText drops the server id, as a route
// given for one write causes no route change.
bool halvane_connector_writeRoute(std::uint64_t objectId, const std::uint8_t* data, std::int32_t size,
                                  const std::uint8_t* route, std::int32_t routeLength) {
    NativeStandIns::Record(sdk::kLib, "halvane_connector_writeRoute",
                           std::to_string(objectId) + " size=" + std::to_string(size) + " " +
                               sdk::RouteText(route, routeLength, nullptr));
    if (data == nullptr || size < 0) return false;
    {
        std::lock_guard lock(sdk::S().mutex);
        sdk::Connector& c = sdk::S().connectors[objectId];
        if (!c.connected) return false;
        c.tcp.emplace_back(data, data + size);
    }
    OstrelStandIn::QueueSendVoidMethod(objectId, 1001);
    return true;
}

// On entry size is the buffer's room, on return the reported length. A read serves one queued
// write at most and never joins two: with 10 bytes queued and room for 4, it copies 4 and keeps 6,
// and a second read with room for 8 gets those 6.
bool halvane_connector_readData(std::uint64_t objectId, std::uint8_t* buffer, std::int32_t* size, bool rawUdp) {
    NativeStandIns::Record(sdk::kLib, "halvane_connector_readData",
                           std::to_string(objectId) + " size=" + (size ? std::to_string(*size) : "(null)") +
                               (rawUdp ? " udp" : " tcp"));
    if (buffer == nullptr || size == nullptr || *size < 0) return false;
    std::lock_guard lock(sdk::S().mutex);
    auto& queue = rawUdp ? sdk::S().connectors[objectId].udp : sdk::S().connectors[objectId].tcp;
    const std::int32_t room = *size;
    // Stays 0 when nothing is queued. The call then still returns true with a size of 0, and the
    // oversize is not added, so an empty read looks the same under every script.
    std::int32_t copied = 0;
    if (!queue.empty()) {
        std::vector<std::uint8_t>& front = queue.front();
        copied = static_cast<std::int32_t>(std::min<std::size_t>(front.size(), static_cast<std::size_t>(room)));
        std::memcpy(buffer, front.data(), static_cast<std::size_t>(copied));
        // What did not fit waits for the next read.
        front.erase(front.begin(), front.begin() + copied);
        // An element that has been read to its end must go, or it would block the writes queued
        // behind it.
        if (front.empty()) queue.pop_front();
    }
    *size = copied + (copied > 0 ? sdk::S().oversize : 0);
    return true;
}

void halvane_connector_set_userInfo(std::uint64_t objectId, const char* appId, std::int32_t channel, const char* openId,
                                    const char* token) {
    // The log tells whether a token was given without showing it; null and empty both appear as
    // "".
    const bool hasToken = token != nullptr && *token != '\0';
    NativeStandIns::Record(sdk::kLib, "halvane_connector_set_userInfo",
                           std::to_string(objectId) + " appId=" + sdk::Text(appId) + " channel=" + std::to_string(channel) +
                               " openId=" + sdk::Text(openId) + " token=" + (hasToken ? NativeStandIns::kMask : "\"\""));
}

void halvane_connector_set_protocol_version(std::uint64_t objectId, std::int32_t headVersion, std::int32_t bodyVersion) {
    NativeStandIns::Record(sdk::kLib, "halvane_connector_set_protocol_version",
                           std::to_string(objectId) + " head=" + std::to_string(headVersion) + " body=" +
                               std::to_string(bodyVersion));
}

std::int32_t halvane_connector_set_clientType(std::uint64_t objectId, std::int32_t type) {
    NativeStandIns::Record(sdk::kLib, "halvane_connector_set_clientType",
                           std::to_string(objectId) + " type=" + std::to_string(type));
    return 0;
}

void halvane_connector_setRouteInfo(std::uint64_t objectId, const std::uint8_t* route, std::int32_t length) {
    // Zero doubles as "no server route": RouteText fills it in only for a fully decoded type 2
    // record.
    std::uint64_t serverId = 0;
    NativeStandIns::Record(sdk::kLib, "halvane_connector_setRouteInfo",
                           std::to_string(objectId) + " " + sdk::RouteText(route, length, &serverId));
    // A route to server 42 queues the text "42". Zone and name routes, and a server id of 0, are
    // logged but queue nothing.
    if (serverId != 0) OstrelStandIn::QueueSendMessage(objectId, "OnRouteChangedProc", std::to_string(serverId));
}

void halvane_connector_set_connectExtInt(std::uint64_t objectId, std::uint32_t value) {
    NativeStandIns::Record(sdk::kLib, "halvane_connector_set_connectExtInt",
                           std::to_string(objectId) + " value=" + std::to_string(value));
}

// Here too size is the room on entry and the reported length on return. A disconnected connector
// answers false.
bool halvane_connector_get_connectedInfo(std::uint64_t objectId, std::uint8_t* buffer, std::int32_t* size) {
    NativeStandIns::Record(sdk::kLib, "halvane_connector_get_connectedInfo",
                           std::to_string(objectId) + " size=" + (size ? std::to_string(*size) : "(null)"));
    if (buffer == nullptr || size == nullptr) return false;
    std::lock_guard lock(sdk::S().mutex);
    if (!sdk::S().connectors[objectId].connected) return false;
    const std::vector<std::uint8_t> bytes = sdk::StandInWriter().Str(sdk::S().ip).U64(sdk::S().serverId).Data();
    // Unlike readData, a record that does not fit is not cut: the call fails and leaves the buffer
    // and size as they were.
    if (bytes.size() > static_cast<std::size_t>(*size)) return false;
    std::memcpy(buffer, bytes.data(), bytes.size());
    *size = static_cast<std::int32_t>(bytes.size()) + sdk::S().oversize;
    return true;
}

void* hfm_connector_get_factory_instance() {
    NativeStandIns::Record(sdk::kLib, "hfm_connector_get_factory_instance");
    // Exists for its address only, which gives callers a non-null pointer that is the same on
    // every call.
    static int factory = 0;
    return &factory;
}

}  // extern "C"
