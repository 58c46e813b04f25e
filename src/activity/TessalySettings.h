// The activity module's static switches and its endpoints per environment. Endpoints, the cipher
// key and the salts are deployment values of the build (config/tessaly-settings.json); the key and
// salts serve the module's own requests only and are never logged or given to scripts.
#pragma once

#include <cstdint>
#include <string>

namespace com::quorrel::tessaly {

struct TessalyDeploymentValues {
    struct Endpoints {
        std::string brokerHost;
        std::int32_t brokerPort = 0;
        std::string brokerAlternateIp1, brokerAlternateIp2;
        std::string obelHost;
        std::int32_t obelPort = 0;
    };
    Endpoints product, test;
    std::string teaKey, signSalt, fileSalt, fromIp, userIp;

    // The values this build was configured with.
    static TessalyDeploymentValues Built();
};

class TessalySettings {
public:
    TessalySettings() = delete;

    static constexpr std::int32_t DEFAULT_LOG_LEVEL = 3;

    static bool IsDebug;
    static bool UseHttps;
    static bool IsProductEnvironment;
    static bool PauseDownloading;
    static bool PauseSocketSending;
    static constexpr bool UseStreamingAssets = false;

    // The application's persistent data folder (the module's cache root lives there).
    static std::string GetTemporaryCachePath();
    static std::string GetFileProtocolToken() { return "file://"; }
    static bool IsIOSPlatform();
    static std::string GetPlatformDescription() { return "android"; }

    // By IsProductEnvironment.
    static std::string GetBrokerHost();
    static std::int32_t GetBrokerPort();
    static std::string GetBrokerAlternateIp1();
    static std::string GetBrokerAlternateIp2();
    static std::string GetObelHost();
    static std::int32_t GetObelPort();

    static const TessalyDeploymentValues& Deployment();
    // Tests point the module at their own servers and secrets.
    static void SetDeploymentForTesting(TessalyDeploymentValues values);
    // Back to the start: switches off, built deployment values.
    static void ResetForTesting();
};

}  // namespace com::quorrel::tessaly
