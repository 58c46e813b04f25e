// The connection that asks the configuration service which activities apply to the player: one
// command-7000 request per connect, an attempt every 10 seconds of real time, five attempts in all,
// then an error configuration. The answer names what the module fetches, so it is taken only as the
// reply to the pending request: on the current attempt's connection, after the request went out on
// it, and once; anything else is logged and dropped. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "activity/BrokerSocket.h"

namespace com::quorrel::tessaly {

class RemoteConfig;
class UserData;

class RemoteConfigBrokerSocket : public BrokerSocket {
    KIV_TYPE(RemoteConfigBrokerSocket, BrokerSocket, "com.quorrel.tessaly.RemoteConfigBrokerSocket")
public:
    static constexpr std::int32_t TIME_OUT_SPAN = 10;
    static constexpr std::int32_t MAX_RETRY_COUNT = 5;
    static constexpr std::int32_t C2S_GET_REMOTE_CONFIG = 7000;

    using Callback = std::function<void(std::shared_ptr<RemoteConfig>)>;

    // Starts a request afresh: stored user data, no configuration, the first attempt now.
    void LoadRemoteConfig(std::shared_ptr<UserData> userData, Callback callback);
    void CleanBeforeClose() override;

    std::string GetHost() const { return host_; }
    void SetHost(const std::string& host) { host_ = host; }
    std::int32_t GetPort() const { return port_; }
    void SetPort(std::int32_t port) { port_ = port; }
    std::int32_t Retry() const { return retry_; }
    const std::shared_ptr<RemoteConfig>& Received() const { return remoteConfig_; }

    // The request text: {"head":H, "body":B}.
    std::string RequestText() const;

protected:
    void OnConnected() override;
    void OnReceived(const std::uint8_t* content, std::int32_t length) override;

private:
    void SendGetRemoteConfig();
    void ParseRemoteConfig(const std::string& body);
    engine::Wait DaemonInspect();
    void ReportContentError(const std::string& message);
    void Deliver(std::shared_ptr<RemoteConfig> config);

    Callback loadRemoteConfigCallback_;
    std::int32_t retry_ = 0;
    engine::RoutineHandle inspectorRoutine_;
    // The last connect attempt's time; none before the first (the clock itself may read 0 then).
    std::optional<double> lastTime_;
    std::shared_ptr<UserData> userData_;
    std::shared_ptr<RemoteConfig> remoteConfig_;
    // The request went out on the current connection and no answer was taken yet.
    bool awaitingAnswer_ = false;
};

}  // namespace com::quorrel::tessaly
