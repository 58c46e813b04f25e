/*
 * Passes connector calls to the native library under this object's ObjectId() and turns the native
 * callbacks into events. Init settings and routes are encoded to bytes on the way down, and
 * results are decoded from bytes on the way back. The connect and disconnect calls return the
 * native code, but connected_ changes only in the callbacks, which update it before they raise
 * their event. Writes are refused while that flag is false; reads do not look at it. Received data
 * is announced by an event without a payload and then fetched with Read or ReadUDP.
 */
#include "cloud/HalvaneConnector.h"

#include <algorithm>
#include <charconv>

#include "cloud/NativeLibrary.h"
#include "sdk/NativeCloudApi.h"

namespace Halvane {

namespace {

using Framework::CLogger;

// The decltype takes the signature from the function's declaration, so a call with wrong arguments
// does not compile. The export name is a plain string that the compiler cannot check, so it has to
// be kept in step by hand.
const NativeEntry<decltype(halvane_connector_Initialize)> kInitialize{NativeLibrary::Halvane,
                                                                      "halvane_connector_Initialize"};
const NativeEntry<decltype(halvane_connector_connect)> kConnect{NativeLibrary::Halvane, "halvane_connector_connect"};
const NativeEntry<decltype(halvane_connector_relayconnect)> kRelayConnect{NativeLibrary::Halvane,
                                                                          "halvane_connector_relayconnect"};
const NativeEntry<decltype(halvane_connector_disconnect)> kDisconnect{NativeLibrary::Halvane,
                                                                      "halvane_connector_disconnect"};
const NativeEntry<decltype(halvane_connector_writeData)> kWriteData{NativeLibrary::Halvane,
                                                                    "halvane_connector_writeData"};
const NativeEntry<decltype(halvane_connector_writeRoute)> kWriteRoute{NativeLibrary::Halvane,
                                                                      "halvane_connector_writeRoute"};
const NativeEntry<decltype(halvane_connector_readData)> kReadData{NativeLibrary::Halvane, "halvane_connector_readData"};
const NativeEntry<decltype(halvane_connector_set_userInfo)> kSetUserInfo{NativeLibrary::Halvane,
                                                                         "halvane_connector_set_userInfo"};
const NativeEntry<decltype(halvane_connector_set_protocol_version)> kSetProtocolVersion{
    NativeLibrary::Halvane, "halvane_connector_set_protocol_version"};
const NativeEntry<decltype(halvane_connector_set_clientType)> kSetClientType{NativeLibrary::Halvane,
                                                                             "halvane_connector_set_clientType"};
const NativeEntry<decltype(halvane_connector_setRouteInfo)> kSetRouteInfo{NativeLibrary::Halvane,
                                                                          "halvane_connector_setRouteInfo"};
const NativeEntry<decltype(halvane_connector_set_connectExtInt)> kSetConnectExtInt{
    NativeLibrary::Halvane, "halvane_connector_set_connectExtInt"};
const NativeEntry<decltype(halvane_connector_get_connectedInfo)> kGetConnectedInfo{
    NativeLibrary::Halvane, "halvane_connector_get_connectedInfo"};
const NativeEntry<decltype(hfm_connector_get_factory_instance)> kFactory{NativeLibrary::Halvane,
                                                                         "hfm_connector_get_factory_instance"};

// The enum has a fixed underlying type, so the cast keeps any number, even one without a name.
// Reason stays empty and the extensions stay 0.
ConnectorResult FromCode(std::int32_t code) { return ConnectorResult(static_cast<ConnectorErrorCode>(code)); }

}  // namespace

std::string ToString(ConnectorErrorCode code) {
    const auto value = static_cast<std::int32_t>(code);
    // Values outside the shared range never reach the cast to ErrorCode: -1 gives the text -1. If
    // the connector codes grow past Overflow, this bound has to grow too.
    if (value < 0 || value > static_cast<std::int32_t>(ConnectorErrorCode::Overflow)) return std::to_string(value);
    return ToString(static_cast<ErrorCode>(value));
}

// --- Records ------------------------------------------------------------------------------------

void ConnectorInitInfo::WriteTo(DrovelBufferWriter& writer) const {
    // No field names are written here, so the order is the format: ReadFrom has to list the same
    // fields in the same order.
    writer.Write(MaxBufferSize);
    writer.Write(EncMethod);
    writer.Write(KeyMakingMethod);
    writer.Write(DH);
    writer.Write(Timeout);
    writer.Write(LoopInterval);
    writer.Write(ClearBufferWhenReconnect);
}

void ConnectorInitInfo::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(MaxBufferSize);
    reader.Read(EncMethod);
    reader.Read(KeyMakingMethod);
    reader.Read(DH);
    reader.Read(Timeout);
    reader.Read(LoopInterval);
    reader.Read(ClearBufferWhenReconnect);
}

void ConnectorResult::Reset(ConnectorErrorCode code, std::string reason) {
    ErrorCode = code;
    Reason = std::move(reason);
    Extend = 0;
    Extend2 = 0;
    Extend3 = 0;
}

bool ConnectorResult::Equals(const ConnectorResult& other) const {
    return ErrorCode == other.ErrorCode && Extend == other.Extend && Extend2 == other.Extend2 &&
           Extend3 == other.Extend3;
}

void ConnectorResult::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(ErrorCode);
    writer.Write(Reason);
    writer.Write(Extend);
    writer.Write(Extend2);
    writer.Write(Extend3);
}

void ConnectorResult::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(ErrorCode);
    reader.Read(Reason);
    reader.Read(Extend);
    reader.Read(Extend2);
    reader.Read(Extend3);
}

std::string ConnectorResult::ToString() const {
    // The qualified name is needed because the member ToString hides the free function. Code
    // Timeout with 1, 2, 3 and the reason lost gives: Timeout, 1, 2, 3lost.
    return Halvane::ToString(ErrorCode) + ", " + std::to_string(Extend) + ", " + std::to_string(Extend2) + ", " +
           std::to_string(Extend3) + Reason;
}

void ConnectedInfo::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(currentIP);
    writer.Write(currentServerID);
}

void ConnectedInfo::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(currentIP);
    reader.Read(currentServerID);
}

void RouteInfoBase::WriteTo(DrovelBufferWriter& writer) const {
    // The shared part comes first, so the route type stands at the start whichever class wrote the
    // bytes.
    writer.Write(routeType_);
    writer.Write(AllowLost);
    WriteOwn(writer);
}

void RouteInfoBase::ReadFrom(DrovelBufferReader& reader) {
    // The type read here replaces the one from the constructor, yet ReadOwn still runs for the
    // class of this object. The object therefore has to match the class that wrote the bytes.
    reader.Read(routeType_);
    reader.Read(AllowLost);
    ReadOwn(reader);
}

std::shared_ptr<RouteInfoBase> RouteInfoBase::CreateRouteInfo(RouteType type) {
    switch (type) {
        case RouteType::Zone: return std::make_shared<ZoneRouteInfo>();
        case RouteType::Server: return std::make_shared<ServerRouteInfo>();
        case RouteType::Name: return std::make_shared<NameRouteInfo>();
        default: return nullptr;
    }
}

void ZoneRouteInfo::WriteOwn(DrovelBufferWriter& writer) const {
    // Both fields are 32-bit, so swapping them here but not in ReadOwn would raise no error and
    // simply exchange the two values.
    writer.Write(TypeId);
    writer.Write(ZoneId);
}

void ZoneRouteInfo::ReadOwn(DrovelBufferReader& reader) {
    reader.Read(TypeId);
    reader.Read(ZoneId);
}

void ServerRouteInfo::WriteOwn(DrovelBufferWriter& writer) const { writer.Write(ServerId); }

void ServerRouteInfo::ReadOwn(DrovelBufferReader& reader) { reader.Read(ServerId); }

void NameRouteInfo::WriteOwn(DrovelBufferWriter& writer) const { writer.Write(ServiceName); }

void NameRouteInfo::ReadOwn(DrovelBufferReader& reader) { reader.Read(ServiceName); }

// --- HalvaneConnector ---------------------------------------------------------------------------

HalvaneConnector::HalvaneConnector(ConnectorType type, bool manualUpdate, bool autoReconnect, bool autoLogin)
    : DrovelObject(true, false),
      type_(type),
      manualUpdate_(manualUpdate),
      autoReconnect_(autoReconnect),
      autoLogin_(autoLogin) {}

const DrovelMethodTable& HalvaneConnector::Methods() const {
    // Built once, on the first call, and shared by all connectors, on top of the DrovelObject
    // table. The strings are not checked against the member functions by the compiler.
    static const DrovelMethodTable table = DrovelMethodTable(&DrovelObject::MethodTable())
                                               .Add("OnConnected", &HalvaneConnector::OnConnected)
                                               .Add("OnRelayConnectedProc", &HalvaneConnector::OnRelayConnectedProc)
                                               .Add("OnDisconnectProc", &HalvaneConnector::OnDisconnectProc)
                                               .Add("OnStateChangedProc", &HalvaneConnector::OnStateChangedProc)
                                               .Add("OnRouteChangedProc", &HalvaneConnector::OnRouteChangedProc);
    return table;
}

ConnectorResult HalvaneConnector::Initialize(const ConnectorInitInfo& info) {
    std::vector<std::uint8_t> bytes;
    // Settings that do not encode end here with InvalidArgument, and the native library is not
    // called.
    if (!info.Encode(bytes)) return ConnectorResult(ConnectorErrorCode::InvalidArgument);
    return FromCode(kInitialize(ObjectId(), static_cast<std::int32_t>(type_), manualUpdate_, autoReconnect_,
                                autoLogin_, bytes.data(), static_cast<std::int32_t>(bytes.size())));
}

ConnectorResult HalvaneConnector::Connect(ChannelType channel, const std::string& url, bool clearBuffer) {
    // The result is the native return code and leaves connected_ as it was; the flag turns true in
    // a connect callback or in OnStateChangedProc.
    return FromCode(kConnect(ObjectId(), static_cast<std::int32_t>(channel), url.c_str(), clearBuffer));
}

ConnectorResult HalvaneConnector::RelayConnect() { return FromCode(kRelayConnect(ObjectId())); }

// Writes still reach the native side after this call, until a callback clears connected_.
ConnectorResult HalvaneConnector::Disconnect() { return FromCode(kDisconnect(ObjectId())); }

std::int32_t HalvaneConnector::WriteSize(const std::vector<std::uint8_t>& data, std::int32_t length) {
    // Capped before the cast, since a larger size would not fit in 32 bits. With 10 bytes of data,
    // a length of 4 gives 4, while -1 and 20 both give 10, and 0 stays 0.
    const auto whole = static_cast<std::int32_t>(std::min<std::size_t>(data.size(), INT32_MAX));
    return length < 0 || length > whole ? whole : length;
}

bool HalvaneConnector::WriteData(const std::vector<std::uint8_t>& data, std::int32_t length, bool rawUdp) {
    // False can mean that the native library was not called at all: there was nothing to send or
    // no connection.
    if (data.empty() || !connected_) return false;
    return kWriteData(ObjectId(), data.data(), WriteSize(data, length), rawUdp);
}

bool HalvaneConnector::Write(const std::vector<std::uint8_t>& data, std::int32_t length) {
    return WriteData(data, length, false);
}

bool HalvaneConnector::WriteUDP(const std::vector<std::uint8_t>& data, std::int32_t length) {
    return WriteData(data, length, true);
}

bool HalvaneConnector::WriteRoute(const std::vector<std::uint8_t>& data, std::int32_t length,
                                  const RouteInfoBase* route) {
    // A null route makes the call fail; it does not fall back to a plain write.
    if (data.empty() || !connected_ || route == nullptr) return false;
    std::vector<std::uint8_t> routeBytes;
    if (!route->Encode(routeBytes)) return false;
    return kWriteRoute(ObjectId(), data.data(), WriteSize(data, length), routeBytes.data(),
                       static_cast<std::int32_t>(routeBytes.size()));
}

bool HalvaneConnector::ReadData(std::vector<std::uint8_t>& buffer, std::int32_t& length, bool rawUdp) {
    // The vector's size, not its reserved capacity, is the room offered, so the caller has to size
    // it first. On every false return length keeps its old value.
    if (buffer.empty()) return false;
    const auto capacity = static_cast<std::int32_t>(std::min<std::size_t>(buffer.size(), INT32_MAX));
    std::int32_t size = capacity;
    if (!kReadData(ObjectId(), buffer.data(), &size, rawUdp)) return false;
    // The native side reports what it wrote; a report beyond the buffer cannot be true.
    if (size > capacity) {
        CLogger::LogWarn("HalvaneConnector.Read: the native side reported " + std::to_string(size) +
                         " bytes for a buffer of " + std::to_string(capacity));
        // With a 1024-byte buffer, a report of 2000 is cut to 1024, so length never leads past the
        // end of the vector.
        size = capacity;
    }
    // A count of 0 or less means nothing was read. The vector is not shrunk, so only the first
    // length bytes belong to this read.
    if (size <= 0) return false;
    length = size;
    return true;
}

bool HalvaneConnector::Read(std::vector<std::uint8_t>& buffer, std::int32_t& length) {
    return ReadData(buffer, length, false);
}

bool HalvaneConnector::ReadUDP(std::vector<std::uint8_t>& buffer, std::int32_t& length) {
    return ReadData(buffer, length, true);
}

void HalvaneConnector::SetUserInfo(const std::string& appId, ChannelType channel, const std::string& openId,
                                   const std::string& token) {
    kSetUserInfo(ObjectId(), appId.c_str(), static_cast<std::int32_t>(channel), openId.c_str(), token.c_str());
}

void HalvaneConnector::SetProtocolVersion(std::int32_t headVersion, std::int32_t bodyVersion) {
    kSetProtocolVersion(ObjectId(), headVersion, bodyVersion);
}

void HalvaneConnector::SetClientType(ClientType type) { kSetClientType(ObjectId(), static_cast<std::int32_t>(type)); }

void HalvaneConnector::SetRouteInfo(const RouteInfoBase* route) {
    // Neither a null route nor one that fails to encode reaches the native side, and the caller is
    // not told.
    if (route == nullptr) return;
    std::vector<std::uint8_t> bytes;
    if (route->Encode(bytes)) kSetRouteInfo(ObjectId(), bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

void HalvaneConnector::SetConnectExtInt(std::uint32_t value) { kSetConnectExtInt(ObjectId(), value); }

bool HalvaneConnector::GetConnectedInfo(ConnectedInfo& info) {
    std::vector<std::uint8_t> buffer(kConnectedInfoSize);
    std::int32_t size = kConnectedInfoSize;
    if (!kGetConnectedInfo(ObjectId(), buffer.data(), &size)) return false;
    if (size > kConnectedInfoSize || size < 0) {
        CLogger::LogWarn("HalvaneConnector.GetConnectedInfo: the native side reported " + std::to_string(size) +
                         " bytes for a buffer of " + std::to_string(kConnectedInfoSize));
        // A report of 300 becomes 256 and one of -5 becomes 0; without this, the cast below would
        // turn -5 into a huge count.
        size = std::clamp(size, 0, kConnectedInfoSize);
    }
    return info.Decode(buffer.data(), static_cast<std::size_t>(size));
}

ConnectorResult HalvaneConnector::DecodeResult(const std::vector<std::uint8_t>& bytes, const char* callback) {
    ConnectorResult result;
    if (bytes.empty()) {
        // Set explicitly, because a default-built result would read as Success.
        result.ErrorCode = ConnectorErrorCode::InvalidArgument;
    } else if (!result.Decode(bytes)) {
        CLogger::LogWarn(std::string("HalvaneConnector.") + callback + ": the result could not be decoded");
        // A failed decode may have filled some fields already, so all of them are replaced before
        // the result goes out.
        result.Reset(ConnectorErrorCode::InvalidArgument, {});
    }
    return result;
}

void HalvaneConnector::OnConnected(const std::vector<std::uint8_t>& bytes) {
    const ConnectorResult result = DecodeResult(bytes, "OnConnected");
    // Updated before the event is raised, so a handler that writes at once passes the connected_
    // check. A failed or undecodable result clears the flag.
    connected_ = result.IsSuccess();
    connectEvent_.Raise("HalvaneConnector.ConnectEvent", result);
}

void HalvaneConnector::OnRelayConnectedProc(const std::vector<std::uint8_t>& bytes) {
    const ConnectorResult result = DecodeResult(bytes, "OnRelayConnectedProc");
    connected_ = result.IsSuccess();
    relayConnectEvent_.Raise("HalvaneConnector.RelayConnectEvent", result);
}

void HalvaneConnector::OnDisconnectProc(const std::vector<std::uint8_t>& bytes) {
    const ConnectorResult result = DecodeResult(bytes, "OnDisconnectProc");
    // A failed disconnect leaves the flag as it was. So does an empty payload, which becomes
    // InvalidArgument; the event is raised either way.
    if (result.IsSuccess()) connected_ = false;
    disconnectEvent_.Raise("HalvaneConnector.DisconnectEvent", result);
}

void HalvaneConnector::OnStateChangedProc(std::int32_t state, const std::vector<std::uint8_t>& bytes) {
    const ConnectorResult result = DecodeResult(bytes, "OnStateChangedProc");
    const auto s = static_cast<ConnectorState>(state);
    // The state alone decides, not the result. States 0 and 2 count as connected; Reconnecting,
    // StayInQueue, Error and unknown numbers do not, so writes are refused during a reconnect.
    connected_ = s == ConnectorState::Running || s == ConnectorState::Reconnected;
    stateChangedEvent_.Raise("HalvaneConnector.StateChangedEvent", s, result);
}

void HalvaneConnector::OnRouteChangedProc(const std::string& text) {
    std::uint64_t serverId = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, serverId);
    // The whole text has to be one unsigned number that fits 64 bits. 123 raises the event, while
    // 12a stops short of the end, -5 does not parse and 2 to the power 64 overflows; these are
    // dropped silently.
    if (text.empty() || ec != std::errc() || ptr != end) return;
    routeChangedEvent_.Raise("HalvaneConnector.RouteChangedEvent", serverId);
}

void HalvaneConnector::PerformVoidMethodWithId(std::int32_t methodId) {
    // Other ids are ignored. The events hold no bytes, so a handler calls Read or ReadUDP to fetch
    // them.
    if (methodId == kRecvedDataMethod) {
        recvedDataEvent_.Raise("HalvaneConnector.RecvedDataEvent");
    } else if (methodId == kRecvedUDPDataMethod) {
        recvedUDPDataEvent_.Raise("HalvaneConnector.RecvedUDPDataEvent");
    }
}

// --- HFMPlugin ----------------------------------------------------------------------------------

HFMPlugin& HFMPlugin::Instance() {
    // Built on the first call; the language makes that first construction thread-safe.
    static HFMPlugin instance;
    return instance;
}

void* HFMPlugin::GetConnectorFactory() { return kFactory(); }

}  // namespace Halvane
