// The UDP sockets of the KCP path: one handle per socket type, created on first use and kept for
// the whole run, so the handshake's transport and then the connection's share one socket.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "net/UdpHandle.h"

namespace Framework {

class UdpManager {
public:
    static UdpManager& Instance();

    // The handle of socket type `key`, created when there is none.
    std::shared_ptr<UdpHandle> GetUdpClient(std::int32_t key);
    void Start(std::int32_t key);
    // Closes the handle of `key` and forgets it; the next GetUdpClient makes a new one.
    void Close(std::int32_t key);
    // The same for every handle.
    void Close();

    UdpManager() = default;
    ~UdpManager();
    UdpManager(const UdpManager&) = delete;
    UdpManager& operator=(const UdpManager&) = delete;

private:
    std::mutex lock_;
    std::map<std::int32_t, std::shared_ptr<UdpHandle>> udpClients_;
};

}  // namespace Framework
