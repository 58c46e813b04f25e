// kiv-broker: a local server for the activity module's connections, on real sockets on 127.0.0.1.
// It reads the module's frames (a 4-byte big-endian length, then a zlib-compressed JSON text),
// keeps a log of the decoded packets, answers a command with a scripted packet (unless told to keep
// silent), and can push hand-made byte sequences (bad frames among them) to its newest connection
// or close every connection. Its frame, compression and JSON code are its own. The log and the
// controls may be used from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace kivbroker {

using Json = nlohmann::ordered_json;

struct Received {
    int connection = 0;  // 1 for the first connection accepted, and so on
    std::string text;    // the JSON text as decompressed
    Json packet;         // the text parsed, members in their order
};

enum class BadFrame {
    Oversize,    // a declared length above 4194304
    Negative,    // a declared length below 0
    Garbage,     // a valid length over bytes that do not decompress
    HalfPrefix,  // two bytes of a length prefix and nothing more
};

class Broker {
public:
    // Listens on 127.0.0.1:port; 0 takes a free port.
    explicit Broker(std::uint16_t port = 0);
    ~Broker();
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    std::uint16_t Port() const { return port_; }

    // After each packet with this "cmd_id", the answer goes back as a frame on its connection; a
    // null "seq_id" in it is replaced by the packet's (answers by call id).
    void SetAnswer(std::int64_t cmdId, Json answer);
    void ClearAnswer(std::int64_t cmdId);
    // The configuration service (command 7000): answers with "ret" and the configuration text,
    // enciphered under the key with fresh random bytes.
    void SetRemoteConfig(const std::string& configText, const std::string& key, const Json& ret = 0);
    // The reply packet that SetRemoteConfig answers with (under this call id).
    static Json RemoteConfigReply(const std::string& configText, const std::string& key, const Json& ret,
                                  const Json& seqId);
    // No answers at all while set.
    void SetSilent(bool silent);
    // Pushes bytes to the newest open connection; false when there is none.
    bool SendRaw(const std::vector<std::uint8_t>& bytes);
    bool SendPacket(const Json& packet) { return SendRaw(Frame(packet.dump())); }
    // Closes every open connection (the server keeps listening).
    void CloseConnections();

    int ConnectionCount() const;
    int OpenConnectionCount() const;
    std::vector<Received> Packets() const;
    // Frames that could not be read (bad length, compression or JSON), as text.
    std::vector<std::string> Errors() const;
    bool WaitForPackets(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    bool WaitForConnections(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // A frame around a JSON text, and the bad ones.
    static std::vector<std::uint8_t> Frame(std::string_view text);
    static std::vector<std::uint8_t> MakeBadFrame(BadFrame kind);
    static std::vector<std::uint8_t> Compress(std::string_view text);
    // None (false) when the bytes are not a zlib stream.
    static bool Decompress(const std::uint8_t* data, std::size_t size, std::string& out);

private:
    struct Connection {
        int id;
        int fd;
        std::vector<std::uint8_t> pending;
    };
    void Run();
    void Consume(Connection& c);
    void Wake();

    std::uint16_t port_ = 0;
    int listenFd_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Connection> connections_;
    int accepted_ = 0;
    bool silent_ = false;
    bool stop_ = false;
    bool closeAll_ = false;
    std::map<std::int64_t, Json> answers_;
    std::vector<Received> received_;
    std::vector<std::string> errors_;
    std::thread thread_;
};

}  // namespace kivbroker
