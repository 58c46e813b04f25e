// How the device reaches the internet and its own address as the engine reports them. The
// headless player is on a local network at 127.0.0.1 unless a test or the command line says
// otherwise. Any thread.
#pragma once

#include <string>

namespace engine {

enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

class Network {
public:
    Network() = delete;

    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability value);
    // The device's own IP address in text form.
    static std::string ipAddress();
    static void SetIpAddress(std::string address);

    // Back to a local network at 127.0.0.1.
    static void ResetForTesting();
};

}  // namespace engine
