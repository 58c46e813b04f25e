// The handshake that obtains a KCP conversation id for one socket type. Over a transport with
// conversation 0 and default settings it sends the request (70), reads the server's answer (71
// and the id as a big-endian 32-bit number), confirms it (72) and reports CONNECTED once the
// confirmation has been acknowledged. It runs on a thread of its own; the KCP client polls its
// state on the main thread.
//
// A handshake that has not finished within its deadline (10 seconds) ends with TIME_OUT.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "net/ByteBuf.h"
#include "net/KcpOnUdp.h"

namespace Framework {

// First byte of each handshake message.
struct KcpConnectCmd {
    static constexpr std::uint8_t IKCP_CMD_REQ = 70;          // client -> server: 70
    static constexpr std::uint8_t IKCP_CMD_REQ_ACK = 71;      // server -> client: 71, conv (4 bytes)
    static constexpr std::uint8_t IKCP_CMD_REQ_ACK_ACK = 72;  // client -> server: 72
};

struct KcpConnectState {
    static constexpr std::int32_t IDLE = 0;
    static constexpr std::int32_t REQ = 1;
    static constexpr std::int32_t REQ_ACK = 2;
    static constexpr std::int32_t REQ_ACK_ACK = 3;
    static constexpr std::int32_t CONNECTED = 4;
    static constexpr std::int32_t ERROR = -10;
    static constexpr std::int32_t TIME_OUT = -11;
};

class KcpConnector final : public IKcpListener, public std::enable_shared_from_this<KcpConnector> {
public:
    // The answer: the command byte and the 32-bit conversation id.
    static constexpr int kAnswerSize = 5;
    static constexpr std::chrono::milliseconds kDefaultDeadline{10000};

    static std::shared_ptr<KcpConnector> Create(std::int32_t socketType);
    ~KcpConnector() override;
    KcpConnector(const KcpConnector&) = delete;
    KcpConnector& operator=(const KcpConnector&) = delete;

    // Starts the handshake (main thread). A host that is not a numeric address ends it in ERROR
    // at once, without a request and without a thread.
    void Connect(const std::string& host, int port);
    void Start();
    // Clears the running flag and detaches the socket; the thread ends within a tick.
    void Stop();
    // Waits for the handshake thread to end (not from that thread).
    void Join();

    bool IsConnecting() const;
    bool IsConnected() const { return GetState() == KcpConnectState::CONNECTED; }
    bool IsErrorOccurred() const { return GetState() < 0; }
    bool IsRunning() const { return running_.load(std::memory_order_acquire); }
    std::int32_t GetState() const { return state_.load(std::memory_order_acquire); }
    std::int32_t GetConv() const { return conv_.load(std::memory_order_acquire); }
    const std::string& GetHost() const { return host_; }
    int GetPort() const { return port_; }
    std::int32_t GetKcpType() const { return socketType_; }
    // The handshake's transport (none before Connect).
    const std::shared_ptr<KcpOnUdp>& Client() const { return client_; }

    // A buffer wrapping a new one-byte array holding `cmd`.
    static ByteBuf GetByteBuffer(std::uint8_t cmd);

    // How long a handshake may take before it ends with TIME_OUT; applies to handshakes started
    // afterwards. Tests shorten it.
    static void SetDeadline(std::chrono::milliseconds deadline);
    static std::chrono::milliseconds Deadline();

    void OnReceived(KcpOnUdp& client, ByteBuf& byteBuffer) override;
    void OnException(KcpOnUdp& client, const std::exception& exception) override;
    void OnTimeout(KcpOnUdp& client) override;

private:
    explicit KcpConnector(std::int32_t socketType);
    // The test before each tick; false ends the loop.
    bool BeforeTick();
    void OnTickFailed(int result);
    void Finish(std::int32_t state);

    std::atomic<bool> running_{false};
    std::atomic<std::int32_t> state_{KcpConnectState::IDLE};
    std::atomic<std::int32_t> conv_{0};
    const std::int32_t socketType_;
    int port_ = 0;
    std::string host_;
    std::shared_ptr<KcpOnUdp> client_;
    std::chrono::steady_clock::time_point deadlineAt_{};
    std::thread thread_;
};

}  // namespace Framework
