// The client's entry into the publisher's cloud SDK (native library "halvane" over its base
// library "ostrel"): the facade IHalvane with its one implementation Halvane, the shared state
// HalvaneCommon, the base layer Qw (frame pump and network notices), the SDK's console logger
// ADebug and the resource-id look-up AndroidResourceTools. Main thread only, except the log
// handler (see SetLogger).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/DrovelEvent.h"
#include "cloud/DrovelObject.h"
#include "cloud/HalvaneTypes.h"

namespace Halvane {

// Kinds of connector; the values live with the connector.
enum class ConnectorType : std::int32_t;

// The SDK's managed game connection (cloud/HalvaneConnector.h) and account service
// (cloud/Account.h).
class IConnector;
class IAccountService;

// A log line of the cloud SDK.
using LogHandler = std::function<void(LogPriority priority, std::string_view text)>;

class IHalvane {
public:
    virtual ~IHalvane() = default;

    // The SDK's facade, created on first use as a Halvane (main thread).
    static IHalvane& Instance();

    // The handler is called on whichever thread the native library logs from, so it must be
    // thread-safe. Null: no handler.
    virtual void SetLogger(LogPriority priority, LogHandler handler) = 0;
    // Starts the SDK with the build's game id and game key; may be called again.
    virtual Result Initialize(std::shared_ptr<const InitializeInfo> info) = 0;
    virtual bool SwitchPlugin(const std::string& pluginName) = 0;
    virtual std::shared_ptr<IConnector> CreateConnector(ConnectorType type, bool manualUpdate, bool autoReconnect,
                                                        bool autoLogin) = 0;
    virtual void DestroyConnector(const std::shared_ptr<IConnector>& connector) = 0;
    virtual std::shared_ptr<IAccountService> GetAccountService() = 0;
    // The native connector factory's handle.
    virtual void* GetConnectorFactory() = 0;
    virtual void SetUserInfo(const UserInfo* info) = 0;

    // Forgets the facade, the base layer and the shared state (tests: a new run).
    static void ResetForTesting();
};

class Halvane final : public IHalvane {
public:
    Halvane();
    ~Halvane() override;

    void SetLogger(LogPriority priority, LogHandler handler) override;
    Result Initialize(std::shared_ptr<const InitializeInfo> info) override;
    bool SwitchPlugin(const std::string& pluginName) override;
    std::shared_ptr<IConnector> CreateConnector(ConnectorType type, bool manualUpdate, bool autoReconnect,
                                                bool autoLogin) override;
    void DestroyConnector(const std::shared_ptr<IConnector>& connector) override;
    std::shared_ptr<IAccountService> GetAccountService() override;
    void* GetConnectorFactory() override;
    void SetUserInfo(const UserInfo* info) override;

    // The native log callback: hands the line to the stored handler, if any. Any thread.
    static void OnDrovelLogDelegate(std::int32_t priority, const char* text);

    // Drops the stored log handler (tests).
    static void ResetLogger();

private:
    // The handler given to SetLogger; read by the native library's logging thread.
    static inline std::mutex logMutex_;
    static inline std::shared_ptr<const LogHandler> logEvent_;
};

struct HalvaneCommon {
    static constexpr std::uint8_t MsgVersion = 1;
    static constexpr const char* PluginName = "halvane";
    static constexpr const char* OstrelPluginName = "ostrel";

    // The next message sequence number: each call adds 2 (the first answers 3).
    static std::uint32_t MsgSeq();
    // The record last given to Initialize (null before, and after a null one).
    static std::shared_ptr<const InitializeInfo> initializeInfo;

    static void Reset();

private:
    static std::uint32_t msgSeq;
};

// The base layer: the frame pump of the base library and its network notices. Not addressable,
// updated every frame.
class Qw final : public DrovelObject {
    KIV_TYPE(Qw, DrovelObject, "Halvane.Qw")

    Qw() : DrovelObject(false, true) {}

    // The base layer, created on first use.
    static const std::shared_ptr<Qw>& Instance();

    // Enables the base library's UI updates and subscribes to its network notices.
    void Initialize();
    // Lets the base library run its queued work, on the main thread.
    void OnUpdate(float deltaTime) override;
    NetworkState GetNetworkState();

    using NetworkStateChangedNotify = std::function<void(NetworkState)>;
    // QWNetworkChangedEvent: handlers called with each new state. Adding and removing replace the
    // handler list under a lock; the returned id removes the handler again. A handler's error is
    // logged and goes no further.
    std::uint64_t AddNetworkChangedHandler(NetworkStateChangedNotify handler);
    void RemoveNetworkChangedHandler(std::uint64_t id);

    // A class known by name: the full name, else a unique simple name; null when none.
    static const engine::TypeInfo* GetType(std::string_view className);

    // The native network notice.
    static void onNetworkChanged(std::int32_t state);

    static void ResetForTesting();

private:
    DrovelEvent<NetworkState> networkChanged_;

    static std::shared_ptr<Qw>& Slot();
    friend class NetworkService;
};

class INetworkService {
public:
    virtual ~INetworkService() = default;
    virtual NetworkState GetNetworkState() = 0;
};

// The network state for SDK users: re-raises each notice of the base layer as its own event.
class NetworkService final : public INetworkService {
public:
    // Created on first use; subscribes to the base layer's notices.
    static NetworkService& Instance();
    ~NetworkService() override;

    NetworkState GetNetworkState() override { return Qw::Instance()->GetNetworkState(); }

    // NetworkChangedEvent; the returned id removes the handler again.
    std::uint64_t AddNetworkChangedHandler(Qw::NetworkStateChangedNotify handler);
    void RemoveNetworkChangedHandler(std::uint64_t id);

    static void ResetForTesting();

private:
    NetworkService();
    std::mutex mutex_;
    std::vector<std::pair<std::uint64_t, Qw::NetworkStateChangedNotify>> handlers_;
    std::uint64_t nextId_ = 1;
    std::uint64_t qwHandler_ = 0;
};

// The SDK's own console logger, with its own level.
class ADebug {
public:
    enum class LogPriority : std::int32_t { Info = 0, Event = 1, Error = 2, None = 3 };

    static LogPriority Level() { return level_.load(); }
    static void SetLevel(LogPriority level) { level_.store(level); }

    // Each writes "[yyyy-MM-dd HH:mm:ss:fff] " and the message to the engine console when the level
    // lets it through (Log at Info, LogEvent up to Event, LogError up to Error, as an error).
    static void Log(std::string_view message);
    static void LogEvent(std::string_view message);
    static void LogError(std::string_view message);

private:
    static inline std::atomic<LogPriority> level_{LogPriority::Info};
};

struct AndroidResourceTools {
    // The id of a resource of one of the AndroidResourceType kinds; 0 for another kind.
    static std::int32_t GetResourceID(const std::string& resourceName, const std::string& typeName);
};

}  // namespace Halvane
