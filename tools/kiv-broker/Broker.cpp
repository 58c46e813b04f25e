/*
 * Runs a loopback TCP server on one background thread that accepts and reads connections, while
 * other threads steer it through flags, scripted answers and a wake pipe. Bytes gather per
 * connection in Run; Consume cuts them into frames, logs each parsed packet or an error, and sends
 * back the answer kept for its command. One mutex guards the connections, answers and logs, and a
 * condition variable tells waiting callers about changes. Requested closes are carried out between
 * polls, so poll is not left watching a closed descriptor.
 */
#include "kiv-broker/Broker.h"
#include "kiv-broker/ConfigCipher.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace kivbroker {

namespace {

constexpr std::int64_t kLargestPayload = 4194304;

// Most significant byte first: 300 goes out as 0, 0, 1, 44.
void PutLength(std::vector<std::uint8_t>& out, std::uint32_t n) {
    out.push_back(static_cast<std::uint8_t>(n >> 24));
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(n));
}

// send may take only part of the bytes, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a peer that has gone into a false result instead of a SIGPIPE, which by default ends the
// process.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

Broker::Broker(std::uint16_t port) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("kiv-broker: no socket");
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 16) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("kiv-broker: cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    // Reads the port back, because port 0 lets the system choose one.
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("kiv-broker: no wake pipe");
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    // Started last, since Run uses the listening socket and the pipe at once.
    thread_ = std::thread([this] { Run(); });
}

// The thread has to end before the descriptors are closed, because it polls them. After the join
// nothing else changes connections_, so it is read without the lock.
Broker::~Broker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    Wake();
    thread_.join();
    for (const Connection& c : connections_) ::close(c.fd);
    ::close(listenFd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void Broker::Wake() {
    const char byte = 1;
    // The pipe does not block: when it is full this byte is lost, but those already in it wake
    // poll just as well.
    [[maybe_unused]] const auto n = ::write(wakeWrite_, &byte, 1);
}

void Broker::SetAnswer(std::int64_t cmdId, Json answer) {
    std::lock_guard lock(mutex_);
    answers_[cmdId] = std::move(answer);
}

void Broker::ClearAnswer(std::int64_t cmdId) {
    std::lock_guard lock(mutex_);
    answers_.erase(cmdId);
}

// The configuration is wrapped twice: its base64 sits in an object dumped to text as "resp",
// inside another object dumped to text as "body". A reader parses each layer in turn before
// deciphering.
Json Broker::RemoteConfigReply(const std::string& configText, const std::string& key, const Json& ret,
                               const Json& seqId) {
    std::mt19937 generator{std::random_device{}()};
    const auto random = [&generator] { return static_cast<std::uint8_t>(generator() & 0xFF); };
    const Json resp = {{"body", ConfigBase64(ConfigEncipher(configText, key, random))}};
    const Json body = {{"ret", ret}, {"resp", resp.dump()}};
    return Json{{"type", 2}, {"cmd_id", 7000}, {"seq_id", seqId}, {"body", body.dump()}};
}

// Enciphers once, here, so later requests get the same bytes until the next call. Consume fills in
// the null call id for each request.
void Broker::SetRemoteConfig(const std::string& configText, const std::string& key, const Json& ret) {
    SetAnswer(7000, RemoteConfigReply(configText, key, ret, nullptr));
}

void Broker::SetSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

// Connections are appended as they are accepted and erasing keeps their order, so the last is the
// newest. The lock keeps these bytes from landing inside an answer that Consume is sending.
bool Broker::SendRaw(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(mutex_);
    if (connections_.empty()) return false;
    return WriteAll(connections_.back().fd, bytes.data(), bytes.size());
}

// Only raises a flag; Run does the closing and clears it. The wait ends then, or after 5 seconds.
void Broker::CloseConnections() {
    {
        std::lock_guard lock(mutex_);
        closeAll_ = true;
    }
    Wake();
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [this] { return !closeAll_; });
}

// Counts closed connections too; the same counter numbers them.
int Broker::ConnectionCount() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

int Broker::OpenConnectionCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(connections_.size());
}

std::vector<Received> Broker::Packets() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<std::string> Broker::Errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

// The count is a total since the start, as the log never shrinks: with 3 packets seen, wait for 4
// to get the next. False means the time ran out.
bool Broker::WaitForPackets(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

bool Broker::WaitForConnections(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return accepted_ >= count; });
}

std::vector<std::uint8_t> Broker::Compress(std::string_view text) {
    // Room for the worst case; compress then sets size to the bytes really written, and the buffer
    // is cut to that.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<std::uint8_t> out(size);
    if (compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size())) != Z_OK) {
        throw std::runtime_error("kiv-broker: compression failed");
    }
    out.resize(size);
    return out;
}

// Inflates in chunks, so the unpacked size need not be known: 40000 bytes arrive as 16384, 16384
// and 7232. A stream cut short ends in Z_BUF_ERROR and gives false, with the part already unpacked
// left in out.
bool Broker::Decompress(const std::uint8_t* data, std::size_t size, std::string& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    out.clear();
    char chunk[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

std::vector<std::uint8_t> Broker::Frame(std::string_view text) {
    const std::vector<std::uint8_t> body = Compress(text);
    std::vector<std::uint8_t> frame;
    PutLength(frame, static_cast<std::uint32_t>(body.size()));
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

std::vector<std::uint8_t> Broker::MakeBadFrame(BadFrame kind) {
    std::vector<std::uint8_t> frame;
    switch (kind) {
        // Only the prefix is sent: 4194305 is refused on its length before a payload is awaited.
        case BadFrame::Oversize: PutLength(frame, static_cast<std::uint32_t>(kLargestPayload + 1)); break;
        case BadFrame::Negative: PutLength(frame, 0xFFFFFFF0u); break;
        case BadFrame::Garbage:
            PutLength(frame, 6);
            frame.insert(frame.end(), {'g', 'a', 'r', 'b', 'a', 'g'});
            break;
        // Consume waits for four bytes, so this logs no error, and the next two bytes sent would
        // complete the prefix.
        case BadFrame::HalfPrefix: frame = {0, 0}; break;
    }
    return frame;
}

// Handles every complete frame in the buffer and leaves a partial one for the next read. Called by
// Run with the mutex held, so it must not call the public methods that lock it.
void Broker::Consume(Connection& c) {
    for (;;) {
        if (c.pending.size() < 4) return;
        // Read as signed, so the prefix FF FF FF F0 becomes -16 and fails the check below.
        const auto declared = static_cast<std::int32_t>((std::uint32_t{c.pending[0]} << 24) | (std::uint32_t{c.pending[1]} << 16) |
                                                        (std::uint32_t{c.pending[2]} << 8) | std::uint32_t{c.pending[3]});
        if (declared < 0 || declared > kLargestPayload) {
            errors_.push_back("connection " + std::to_string(c.id) + ": declared length " + std::to_string(declared));
            // With an unusable length the start of the next frame is unknown, so all buffered
            // bytes go; the connection stays open.
            c.pending.clear();
            return;
        }
        if (c.pending.size() < 4 + static_cast<std::size_t>(declared)) return;
        std::string text;
        const bool ok = Decompress(c.pending.data() + 4, static_cast<std::size_t>(declared), text);
        // Removed before the result is checked, so a bad payload is skipped and the frame after it
        // is still read.
        c.pending.erase(c.pending.begin(), c.pending.begin() + 4 + declared);
        if (!ok) {
            errors_.push_back("connection " + std::to_string(c.id) + ": the payload does not decompress");
            continue;
        }
        // With exceptions off, bad text gives a discarded value instead of throwing out of the
        // server thread.
        Json packet = Json::parse(text, nullptr, false);
        if (packet.is_discarded()) {
            errors_.push_back("connection " + std::to_string(c.id) + ": not JSON: " + text);
            continue;
        }
        received_.push_back({c.id, text, packet});
        // Logging comes first, so silent mode still records packets.
        if (silent_ || !packet.is_object() || !packet.contains("cmd_id") || !packet["cmd_id"].is_number_integer()) continue;
        auto it = answers_.find(packet["cmd_id"].get<std::int64_t>());
        if (it == answers_.end()) continue;
        // A copy, so the stored answer keeps its null call id for the next request.
        Json reply = it->second;
        if (reply.is_object() && reply.contains("seq_id") && reply["seq_id"].is_null() && packet.contains("seq_id")) {
            reply["seq_id"] = packet["seq_id"];
        }
        const std::vector<std::uint8_t> answer = Frame(reply.dump());
        WriteAll(c.fd, answer.data(), answer.size());
    }
}

void Broker::Run() {
    for (;;) {
        std::vector<pollfd> fds;
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            if (closeAll_) {
                for (const Connection& c : connections_) ::close(c.fd);
                connections_.clear();
                closeAll_ = false;
                changed_.notify_all();
            }
            fds.push_back({wakeRead_, POLLIN, 0});
            fds.push_back({listenFd_, POLLIN, 0});
            for (const Connection& c : connections_) fds.push_back({c.fd, POLLIN, 0});
        }
        ::poll(fds.data(), fds.size(), 200);
        // Empties the pipe, or poll would return at once on every round; the read fails when
        // nothing is left, which ends the loop.
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
        std::lock_guard lock(mutex_);
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                connections_.push_back({++accepted_, fd, {}});
                changed_.notify_all();
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            // Hang-ups and errors pass as well as data, so that recv reports them and the
            // connection is dropped.
            if (fds[i].revents == 0) continue;
            // Looked up by descriptor, because erasing a connection shifts the positions of those
            // after it.
            auto it = std::find_if(connections_.begin(), connections_.end(), [&](const Connection& c) { return c.fd == fds[i].fd; });
            if (it == connections_.end()) continue;
            std::uint8_t buffer[65536];
            const ssize_t n = ::recv(it->fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) {
                ::close(it->fd);
                connections_.erase(it);
                changed_.notify_all();
                continue;
            }
            it->pending.insert(it->pending.end(), buffer, buffer + n);
            Consume(*it);
            changed_.notify_all();
        }
    }
}

}  // namespace kivbroker
