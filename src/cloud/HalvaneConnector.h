// The cloud SDK's managed game connection (the "connector"): the records that cross to the native
// library, the routes, the connector facade HalvaneConnector behind IConnector, and HFMPlugin,
// which hands out the native connector factory. Nothing in the client creates a connector yet;
// one comes from IHalvane::CreateConnector after the SDK was started. Main thread only, except
// subscribing to the events.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/DrovelEvent.h"
#include "cloud/DrovelObject.h"
#include "cloud/HalvaneTypes.h"

namespace Halvane {

// Passed to the native initialize call as its number, so the values are part of the interface with
// the library and cannot be renumbered freely.
enum class ConnectorType : std::int32_t { QConnd = 0, HConnd = 1 };
// Arrives as a number in OnStateChangedProc. Only Running and Reconnected count as connected
// there; a state added here counts as not connected until that test is extended.
enum class ConnectorState : std::int32_t { Running = 0, Reconnecting = 1, Reconnected = 2, StayInQueue = 3, Error = 4 };
enum class ClientType : std::int32_t { PC = 0, Android = 101, IOS = 102 };
enum class EncryptMethod : std::int32_t { None = 0, Tea = 1, IVO = 2, Aes = 3, Aes2 = 4 };
enum class KeyMaking : std::int32_t { None = 0, Auth = 1, Server = 2, RawDH = 3, EncDH = 4 };
// Written as the first field of an encoded route, so the values have to stay the same for writer
// and reader. Zone, Server and Name each have a route class below; the other two have none.
enum class RouteType : std::int32_t { None = 0, Zone = 1, Server = 2, LoginPosition = 3, Name = 4 };

// The codes of ErrorCode from Success to Overflow.
enum class ConnectorErrorCode : std::int32_t { KIV_HALVANE_CONNECTOR_CODES(KIV_HALVANE_ENUM_VALUE) };

// The code's name ("Timeout"); the number for a value without a name.
std::string ToString(ConnectorErrorCode code);

// Settings for Initialize, which encodes them and passes the bytes to the native library. WriteTo
// and ReadFrom set the format, not the declaration order, so a new field has to be added to both
// at the same place.
class ConnectorInitInfo : public DrovelBufferBase {
    KIV_TYPE(ConnectorInitInfo, DrovelBufferBase, "Halvane.ConnectorInitInfo")

    std::int32_t MaxBufferSize = 0;
    EncryptMethod EncMethod = EncryptMethod::None;
    KeyMaking KeyMakingMethod = KeyMaking::None;
    std::string DH;  // the key-exchange parameter
    std::int32_t Timeout = 0;
    std::int32_t LoopInterval = 0;
    bool ClearBufferWhenReconnect = false;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

// The outcome of a connector call or callback. A call that returns one sets only ErrorCode, while
// a callback's result is decoded from native bytes with all five fields. A default-built result
// means success, so code that has nothing to report has to set an error itself.
class ConnectorResult : public DrovelBufferBase {
    KIV_TYPE(ConnectorResult, DrovelBufferBase, "Halvane.ConnectorResult")

    ConnectorResult() = default;
    // Explicit, so a code does not turn into a result unnoticed; comparing a result with a code
    // goes through operator== below.
    explicit ConnectorResult(ConnectorErrorCode code) : ErrorCode(code) {}

    ConnectorErrorCode ErrorCode = ConnectorErrorCode::Success;
    std::string Reason;
    std::int32_t Extend = 0;
    std::int32_t Extend2 = 0;
    std::int64_t Extend3 = 0;

    bool IsSuccess() const { return ErrorCode == ConnectorErrorCode::Success; }
    // Back to success: no reason, no extensions.
    void Success() { Reset(ConnectorErrorCode::Success, {}); }
    // The code and reason; the extensions zeroed.
    void Reset(ConnectorErrorCode code, std::string reason);

    // Looks at the code alone, so a result matches Timeout whatever its extensions are. Two full
    // results are compared with Equals.
    bool operator==(ConnectorErrorCode code) const { return ErrorCode == code; }
    // The code and the three extensions; the reason does not count.
    bool Equals(const ConnectorResult& other) const;
    // Built only from fields that Equals compares, so equal results have equal hashes. A code of 3
    // with Extend 5 gives 6. Results that differ only in Extend2 or Extend3 share a hash.
    std::int32_t GetHashCode() const { return static_cast<std::int32_t>(ErrorCode) ^ Extend; }

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
    // "Timeout, 1, 2, 3" and the reason right after it, when there is one.
    std::string ToString() const override;
};

class ConnectedInfo : public DrovelBufferBase {
    KIV_TYPE(ConnectedInfo, DrovelBufferBase, "Halvane.ConnectedInfo")

    std::string currentIP;
    std::uint64_t currentServerID = 0;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

// Where a message goes: a zone, a server or a named service.
class RouteInfoBase : public DrovelBufferBase {
    KIV_TYPE(RouteInfoBase, DrovelBufferBase, "Halvane.RouteInfoBase")

    RouteType GetRouteType() const { return routeType_; }
    // Part of each encoded route, right after the route type; it starts as true, so a caller that
    // wants false has to set it.
    bool AllowLost = true;

    // A new route of the same class with the same fields.
    virtual std::shared_ptr<RouteInfoBase> CopyInstance() const = 0;
    // An empty route of that type; null for None, LoginPosition and unknown types.
    static std::shared_ptr<RouteInfoBase> CreateRouteInfo(RouteType type);

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;

protected:
    explicit RouteInfoBase(RouteType type) : routeType_(type) {}
    // The fields of the subclass, after the route type and AllowLost.
    virtual void WriteOwn(DrovelBufferWriter& writer) const = 0;
    // Runs after ReadFrom has taken the shared fields, so it has to read exactly what WriteOwn
    // wrote and must not read the type or AllowLost again.
    virtual void ReadOwn(DrovelBufferReader& reader) = 0;
    template <class T>
    std::shared_ptr<RouteInfoBase> CopyAs(const T& self) const {
        // T is deduced as the subclass, so the copy constructor of the real class runs and no
        // field is cut off. The route type and AllowLost come along with the base part. The copy
        // shares nothing with the route it came from.
        auto copy = std::make_shared<T>(self);
        return copy;
    }

    RouteType routeType_;
};

// A route given by two 32-bit numbers. The class is final, so CopyAs(*this) copies the complete
// object; the same holds for the other two route classes.
class ZoneRouteInfo final : public RouteInfoBase {
    KIV_TYPE(ZoneRouteInfo, RouteInfoBase, "Halvane.ZoneRouteInfo")

    ZoneRouteInfo() : RouteInfoBase(RouteType::Zone) {}
    ZoneRouteInfo(std::uint32_t typeId, std::uint32_t zoneId) : ZoneRouteInfo() {
        TypeId = typeId;
        ZoneId = zoneId;
    }

    std::uint32_t TypeId = 0;
    std::uint32_t ZoneId = 0;

    std::shared_ptr<RouteInfoBase> CopyInstance() const override { return CopyAs(*this); }

protected:
    void WriteOwn(DrovelBufferWriter& writer) const override;
    void ReadOwn(DrovelBufferReader& reader) override;
};

class ServerRouteInfo final : public RouteInfoBase {
    KIV_TYPE(ServerRouteInfo, RouteInfoBase, "Halvane.ServerRouteInfo")

    ServerRouteInfo() : RouteInfoBase(RouteType::Server) {}
    // Goes through the default constructor, so the route type is set in one place.
    explicit ServerRouteInfo(std::uint64_t serverId) : ServerRouteInfo() { ServerId = serverId; }

    std::uint64_t ServerId = 0;

    std::shared_ptr<RouteInfoBase> CopyInstance() const override { return CopyAs(*this); }

protected:
    void WriteOwn(DrovelBufferWriter& writer) const override;
    void ReadOwn(DrovelBufferReader& reader) override;
};

class NameRouteInfo final : public RouteInfoBase {
    KIV_TYPE(NameRouteInfo, RouteInfoBase, "Halvane.NameRouteInfo")

    NameRouteInfo() : RouteInfoBase(RouteType::Name) {}
    // Takes the name by value and moves it in, so a temporary string is not copied. An empty name
    // is accepted as it is.
    explicit NameRouteInfo(std::string serviceName) : NameRouteInfo() { ServiceName = std::move(serviceName); }

    std::string ServiceName;

    std::shared_ptr<RouteInfoBase> CopyInstance() const override { return CopyAs(*this); }

protected:
    void WriteOwn(DrovelBufferWriter& writer) const override;
    void ReadOwn(DrovelBufferReader& reader) override;
};

using ResultEventHandler = DrovelEvent<const ConnectorResult&>::Handler;
using RecvedDataEventHandler = DrovelEvent<>::Handler;
using RecvedUDPDataEventHandler = DrovelEvent<>::Handler;
using RouteChangedEventHandler = DrovelEvent<std::uint64_t>::Handler;
using StateChangedEventHandler = DrovelEvent<ConnectorState, const ConnectorResult&>::Handler;

// What callers use in place of the concrete class. Return values tell how the call itself went;
// connection changes and received data are announced through the events.
class IConnector {
public:
    virtual ~IConnector() = default;

    // Each Add returns the id that its Remove takes.
    virtual std::uint64_t AddConnectEvent(ResultEventHandler handler) = 0;
    virtual void RemoveConnectEvent(std::uint64_t id) = 0;
    virtual std::uint64_t AddDisconnectEvent(ResultEventHandler handler) = 0;
    virtual void RemoveDisconnectEvent(std::uint64_t id) = 0;
    virtual std::uint64_t AddRelayConnectEvent(ResultEventHandler handler) = 0;
    virtual void RemoveRelayConnectEvent(std::uint64_t id) = 0;
    virtual std::uint64_t AddRecvedDataEvent(RecvedDataEventHandler handler) = 0;
    virtual void RemoveRecvedDataEvent(std::uint64_t id) = 0;
    virtual std::uint64_t AddRecvedUDPDataEvent(RecvedUDPDataEventHandler handler) = 0;
    virtual void RemoveRecvedUDPDataEvent(std::uint64_t id) = 0;
    virtual std::uint64_t AddRouteChangedEvent(RouteChangedEventHandler handler) = 0;
    virtual void RemoveRouteChangedEvent(std::uint64_t id) = 0;
    virtual std::uint64_t AddStateChangedEvent(StateChangedEventHandler handler) = 0;
    virtual void RemoveStateChangedEvent(std::uint64_t id) = 0;

    virtual bool Connected() const = 0;
    virtual ConnectorResult Initialize(const ConnectorInitInfo& info) = 0;
    virtual ConnectorResult Connect(ChannelType channel, const std::string& url, bool clearBuffer) = 0;
    virtual ConnectorResult RelayConnect() = 0;
    virtual ConnectorResult Disconnect() = 0;
    // `length` bytes of `data`; the whole array when the length is negative or beyond it.
    virtual bool Write(const std::vector<std::uint8_t>& data, std::int32_t length = -1) = 0;
    // Here length has no default, because route follows it; pass -1 for the whole array. The call
    // fails when the data is empty, the route is null or there is no connection.
    virtual bool WriteRoute(const std::vector<std::uint8_t>& data, std::int32_t length, const RouteInfoBase* route) = 0;
    // Fills `buffer` from its start; `length` = the bytes read (never more than the buffer holds).
    virtual bool Read(std::vector<std::uint8_t>& buffer, std::int32_t& length) = 0;
    virtual bool WriteUDP(const std::vector<std::uint8_t>& data, std::int32_t length = -1) = 0;
    virtual bool ReadUDP(std::vector<std::uint8_t>& buffer, std::int32_t& length) = 0;
    virtual void SetUserInfo(const std::string& appId, ChannelType channel, const std::string& openId,
                             const std::string& token) = 0;
    virtual void SetProtocolVersion(std::int32_t headVersion, std::int32_t bodyVersion) = 0;
    virtual void SetClientType(ClientType type) = 0;
    virtual void SetRouteInfo(const RouteInfoBase* route) = 0;
    virtual void SetConnectExtInt(std::uint32_t value) = 0;
    // False when the native call fails or its reply does not decode; in the second case info may
    // already be partly overwritten.
    virtual bool GetConnectedInfo(ConnectedInfo& info) = 0;
};

// The implementation behind IConnector. DrovelObject supplies the ObjectId() that goes with its
// native calls, and Methods() lists callbacks by name. It keeps a connection flag and the events,
// but stores no received data: each read copies straight into the caller's buffer.
class HalvaneConnector final : public DrovelObject, public IConnector {
    KIV_TYPE(HalvaneConnector, DrovelObject, "Halvane.HalvaneConnector")

    // The native side's reply buffer of GetConnectedInfo.
    static constexpr std::int32_t kConnectedInfoSize = 256;
    // These two notifications arrive by number in PerformVoidMethodWithId, so they do not appear
    // in the table of Methods().
    static constexpr std::int32_t kRecvedDataMethod = 1001;
    static constexpr std::int32_t kRecvedUDPDataMethod = 1002;

    HalvaneConnector(ConnectorType type, bool manualUpdate, bool autoReconnect, bool autoLogin);

    ConnectorType connectorType() const { return type_; }
    bool manualUpdate() const { return manualUpdate_; }
    bool autoReconnect() const { return autoReconnect_; }
    bool autoLogin() const { return autoLogin_; }

    // Each Add and Remove pair forwards to one event member, which hands out the ids. Keep an id
    // together with the event it came from.
    std::uint64_t AddConnectEvent(ResultEventHandler h) override { return connectEvent_.Add(std::move(h)); }
    void RemoveConnectEvent(std::uint64_t id) override { connectEvent_.Remove(id); }
    std::uint64_t AddDisconnectEvent(ResultEventHandler h) override { return disconnectEvent_.Add(std::move(h)); }
    void RemoveDisconnectEvent(std::uint64_t id) override { disconnectEvent_.Remove(id); }
    std::uint64_t AddRelayConnectEvent(ResultEventHandler h) override { return relayConnectEvent_.Add(std::move(h)); }
    void RemoveRelayConnectEvent(std::uint64_t id) override { relayConnectEvent_.Remove(id); }
    std::uint64_t AddRecvedDataEvent(RecvedDataEventHandler h) override { return recvedDataEvent_.Add(std::move(h)); }
    void RemoveRecvedDataEvent(std::uint64_t id) override { recvedDataEvent_.Remove(id); }
    std::uint64_t AddRecvedUDPDataEvent(RecvedUDPDataEventHandler h) override {
        return recvedUDPDataEvent_.Add(std::move(h));
    }
    void RemoveRecvedUDPDataEvent(std::uint64_t id) override { recvedUDPDataEvent_.Remove(id); }
    std::uint64_t AddRouteChangedEvent(RouteChangedEventHandler h) override { return routeChangedEvent_.Add(std::move(h)); }
    void RemoveRouteChangedEvent(std::uint64_t id) override { routeChangedEvent_.Remove(id); }
    std::uint64_t AddStateChangedEvent(StateChangedEventHandler h) override { return stateChangedEvent_.Add(std::move(h)); }
    void RemoveStateChangedEvent(std::uint64_t id) override { stateChangedEvent_.Remove(id); }

    bool Connected() const override { return connected_; }
    ConnectorResult Initialize(const ConnectorInitInfo& info) override;
    ConnectorResult Connect(ChannelType channel, const std::string& url, bool clearBuffer) override;
    ConnectorResult RelayConnect() override;
    ConnectorResult Disconnect() override;
    bool Write(const std::vector<std::uint8_t>& data, std::int32_t length = -1) override;
    bool WriteRoute(const std::vector<std::uint8_t>& data, std::int32_t length, const RouteInfoBase* route) override;
    bool Read(std::vector<std::uint8_t>& buffer, std::int32_t& length) override;
    bool WriteUDP(const std::vector<std::uint8_t>& data, std::int32_t length = -1) override;
    bool ReadUDP(std::vector<std::uint8_t>& buffer, std::int32_t& length) override;
    void SetUserInfo(const std::string& appId, ChannelType channel, const std::string& openId,
                     const std::string& token) override;
    void SetProtocolVersion(std::int32_t headVersion, std::int32_t bodyVersion) override;
    void SetClientType(ClientType type) override;
    void SetRouteInfo(const RouteInfoBase* route) override;
    void SetConnectExtInt(std::uint32_t value) override;
    bool GetConnectedInfo(ConnectedInfo& info) override;

    // Native callbacks.
    void OnConnected(const std::vector<std::uint8_t>& bytes);
    void OnRelayConnectedProc(const std::vector<std::uint8_t>& bytes);
    void OnDisconnectProc(const std::vector<std::uint8_t>& bytes);
    void OnStateChangedProc(std::int32_t state, const std::vector<std::uint8_t>& bytes);
    void OnRouteChangedProc(const std::string& text);
    void PerformVoidMethodWithId(std::int32_t methodId) override;

    const DrovelMethodTable& Methods() const override;

    // The size that a write sends: `length`, or the whole array when it is negative or beyond it.
    static std::int32_t WriteSize(const std::vector<std::uint8_t>& data, std::int32_t length);

private:
    // The shared bodies of the plain and UDP calls, which differ only in rawUdp. A change to the
    // checks in one of them affects both kinds of traffic.
    bool WriteData(const std::vector<std::uint8_t>& data, std::int32_t length, bool rawUdp);
    bool ReadData(std::vector<std::uint8_t>& buffer, std::int32_t& length, bool rawUdp);
    // The result in native reply bytes; no bytes, or bytes that do not decode, give InvalidArgument.
    static ConnectorResult DecodeResult(const std::vector<std::uint8_t>& bytes, const char* callback);

    // These four are set at construction, have no setter and reach the native library only through
    // Initialize.
    ConnectorType type_;
    bool manualUpdate_;
    bool autoReconnect_;
    bool autoLogin_;
    // Written by the connect, relay connect, disconnect and state callbacks, and read by the write
    // methods and Connected(). It starts false, so writes are refused until one of those callbacks
    // sets it.
    bool connected_ = false;

    // Handlers get a reference to a local variable of the callback, so one that wants to keep the
    // result has to copy it.
    DrovelEvent<const ConnectorResult&> connectEvent_;
    DrovelEvent<const ConnectorResult&> disconnectEvent_;
    DrovelEvent<const ConnectorResult&> relayConnectEvent_;
    DrovelEvent<> recvedDataEvent_;
    DrovelEvent<> recvedUDPDataEvent_;
    DrovelEvent<std::uint64_t> routeChangedEvent_;
    DrovelEvent<ConnectorState, const ConnectorResult&> stateChangedEvent_;
};

// Hands out the native connector factory.
class HFMPlugin {
public:
    static HFMPlugin& Instance();
    // Each call asks the native library again; nothing is cached here. The pointer is untyped, so
    // the caller has to know what it points to.
    void* GetConnectorFactory();
};

}  // namespace Halvane
