/*
 * Hands out shared UDP handles by key from a map guarded by lock_. Connecting is left to the
 * caller and has to come before Start, which throws on a handle without a socket.
 */
#include "net/UdpManager.h"

#include <vector>

namespace Framework {

UdpManager& UdpManager::Instance() {
    static UdpManager instance;
    return instance;
}

UdpManager::~UdpManager() { Close(); }

std::shared_ptr<UdpHandle> UdpManager::GetUdpClient(std::int32_t key) {
    std::lock_guard lock(lock_);
    auto& slot = udpClients_[key];
    if (!slot) slot = std::make_shared<UdpHandle>(key);
    return slot;
}

void UdpManager::Start(std::int32_t key) { GetUdpClient(key)->Start(); }

void UdpManager::Close(std::int32_t key) {
    std::shared_ptr<UdpHandle> handle;
    {
        std::lock_guard lock(lock_);
        auto it = udpClients_.find(key);
        if (it == udpClients_.end()) return;
        // The handle leaves the map under the lock but is closed after it, because closing waits
        // for a receive thread whose listener may be calling this manager.
        handle = std::move(it->second);
        udpClients_.erase(it);
    }
    handle->Close();
}

void UdpManager::Close() {
    std::map<std::int32_t, std::shared_ptr<UdpHandle>> all;
    {
        std::lock_guard lock(lock_);
        all.swap(udpClients_);
    }
    for (auto& [key, handle] : all) handle->Close();
}

}  // namespace Framework
