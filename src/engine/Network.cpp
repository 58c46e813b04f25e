/*
 * Holds two process-wide values, a reachability state and an address text, that callers set and
 * read back; nothing here asks the system. Each may be used from any thread, but the two are not
 * updated together.
 */
#include "engine/Network.h"

#include <atomic>
#include <mutex>

namespace engine {

namespace {

constexpr NetworkReachability kDefaultReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
constexpr const char* kDefaultAddress = "127.0.0.1";

std::atomic<NetworkReachability> reachability{kDefaultReachability};

struct Address {
    std::mutex mutex;
    std::string text = kDefaultAddress;
};

// Built on first call, so static initialisers elsewhere can use it too.
Address& A() {
    static Address address;
    return address;
}

}  // namespace

NetworkReachability Network::internetReachability() { return reachability.load(); }

void Network::SetInternetReachability(NetworkReachability value) { reachability.store(value); }

std::string Network::ipAddress() {
    std::lock_guard lock(A().mutex);
    return A().text;
}

void Network::SetIpAddress(std::string address) {
    std::lock_guard lock(A().mutex);
    A().text = std::move(address);
}

void Network::ResetForTesting() {
    SetInternetReachability(kDefaultReachability);
    SetIpAddress(kDefaultAddress);
}

}  // namespace engine
