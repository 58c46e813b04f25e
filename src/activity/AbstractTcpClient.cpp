/*
 * Runs one TCP connection through its whole life: Connect opens a look-up window, or with a cached
 * address goes straight to a connect window, and ConnectWait checks once per frame whether the
 * attempt has ended. Results from the socket thread and time-outs from the main thread meet in
 * Link, where they set Success or go through FailLocked. After Success, Update drives ReceivePoll,
 * which cuts the byte stream into frames for OnReceived, and SendPoll, which turns queued packets
 * into frames. FailLocked, SocketConnectLocked and HostLookupLocked expect the caller to hold the
 * link's lock, while ReadLocked and WriteLocked take it themselves.
 */
#include "activity/AbstractTcpClient.h"

#include <arpa/inet.h>
#include <cxxabi.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>
#include <typeinfo>

#include "activity/DelegateAggregator.h"
#include "activity/Logger.h"
#include "activity/NetCompress.h"
#include "activity/SocketIoThread.h"
#include "activity/TessalySettings.h"
#include "activity/UserData.h"
#include "engine/Network.h"

namespace com::quorrel::tessaly {

using Flag = std::shared_ptr<std::atomic<bool>>;

// The component and every pending completion hold this through a shared_ptr, so a late completion
// still finds a valid lock and generation after the component is gone.
struct AbstractTcpClient::Link {
    mutable std::mutex lockObj;
    SocketState state = SocketState::Disconnect;
    // Changes with every Connect and Close; completions of an older value change nothing.
    std::uint64_t generation = 0;
    // Also serves as an identity: a connect completion compares its own handle with this one
    // before it changes the state.
    std::shared_ptr<TcpHandle> socket;
    std::string host;
    std::int32_t port = 0;
    std::string address;
    std::optional<IpAddress> ipAddress;
    std::int32_t failedReason = 0;
    std::string alternateIp1, alternateIp2;
    // Set by Connect and cleared by the first failure, which limits an attempt to one alternate
    // address.
    bool canConnectAlternateIp = false;
    // One flag per look-up and per connect window; null before the window opens.
    Flag dnsResolveFinished, socketConnectFinished;
    std::int32_t dnsResolveStartTime = 0, socketConnectStartTime = 0;
};

namespace {

using Link = AbstractTcpClient::Link;

// Shared by all clients in the process; atomic because the socket thread reads it while another
// thread may set it.
std::atomic<std::int64_t> resolveDelayMs{0};
std::atomic<std::uint64_t> lateCompletions{0};

// One engine per thread, because PickOne runs on the main thread after a time-out and on the
// socket thread after a look-up.
std::mt19937& Random() {
    thread_local std::mt19937 engine{std::random_device{}()};
    return engine;
}

// The list must not be empty: size() - 1 would wrap around to a huge upper bound. Both callers
// check first. The result refers into the list and lives only as long as it does.
template <class T>
const T& PickOne(const std::vector<T>& items) {
    std::uniform_int_distribution<std::size_t> pick(0, items.size() - 1);
    return items[pick(Random())];
}

struct Cache {
    std::mutex mutex;
    std::map<std::string, DnsCache::CacheEntry, std::less<>> entries;
};

// A function-local static is built on first use, and the language makes that safe when two threads
// arrive together.
Cache& TheCache() {
    static Cache cache;
    return cache;
}

// Thrown by the socket calls of the polls; named in the log as the platform's socket failure.
class SocketException : public std::runtime_error {
public:
    explicit SocketException(const std::string& what) : std::runtime_error(what) {}
};

std::string TypeName(const std::exception& e) {
    // Tested first because the demangled name would carry the enclosing namespaces, including the
    // anonymous one.
    if (dynamic_cast<const SocketException*>(&e) != nullptr) return "SocketException";
    int status = 0;
    // With a null buffer the demangler allocates its result with malloc, so it is copied into a
    // string and then freed. On failure the raw type name is used, and freeing null does nothing.
    char* demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : typeid(e).name();
    std::free(demangled);
    return name;
}

std::string Format(const std::string& client, const std::string& what, const std::exception& e) {
    // No stack trace is kept with a C++ exception: its slot stays empty.
    return client + " " + what + ": " + TypeName(e) + " " + e.what() + " ";
}

// Blocks until the system resolver answers, so it belongs on the socket thread. Any resolver error
// gives an empty list, which the caller treats as a failed look-up.
std::vector<IpAddress> Resolve(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    std::vector<IpAddress> found;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0) return found;
    for (addrinfo* ai = result; ai != nullptr; ai = ai->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = ai->ai_family == AF_INET ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr)
                                                   : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(ai->ai_addr)->sin6_addr);
        if ((ai->ai_family == AF_INET || ai->ai_family == AF_INET6) && ::inet_ntop(ai->ai_family, raw, text, sizeof text)) {
            IpAddress a{ai->ai_family, text};
            // Duplicates are dropped so that each distinct address has the same chance in PickOne.
            if (std::find(found.begin(), found.end(), a) == found.end()) found.push_back(std::move(a));
        }
    }
    ::freeaddrinfo(result);
    return found;
}

// Declared ahead because FailLocked and SocketConnectLocked refer to each other: a failure can
// start a connect, and a connect can end in a failure.
void SocketConnectLocked(const std::shared_ptr<Link>& link, const IpAddress& address);

// Under the lock: the current window failed for `reason`; one alternate address gets one more try.
void FailLocked(const std::shared_ptr<Link>& link, std::int32_t reason) {
    // Stored even when the alternate address is about to be tried, so the value describes the last
    // failed window and can remain after a later success.
    link->failedReason = reason;
    const bool useAlternate =
        link->canConnectAlternateIp && (!link->alternateIp1.empty() || !link->alternateIp2.empty());
    // Cleared before the new connect starts; otherwise two unreachable alternates could keep the
    // attempt going for ever.
    link->canConnectAlternateIp = false;
    if (useAlternate) {
        std::vector<std::string> alternates;
        for (const std::string* ip : {&link->alternateIp1, &link->alternateIp2}) {
            if (!ip->empty()) alternates.push_back(*ip);
        }
        // Only numeric text can be used here, since no second look-up is made. Anything else falls
        // through to Failed.
        if (auto address = IpAddress::Parse(PickOne(alternates))) {
            link->ipAddress = address;
            SocketConnectLocked(link, *address);
            return;
        }
    }
    link->state = SocketState::Failed;
}

// Opens the connect window before it creates the socket, so that any early exit below still has a
// running time-out to end it.
void SocketConnectLocked(const std::shared_ptr<Link>& link, const IpAddress& address) {
    link->socketConnectStartTime = TimeHelper::NowSeconds();
    link->socketConnectFinished = std::make_shared<std::atomic<bool>>(false);
    link->address = address.text;
    // An earlier socket is present when an alternate address follows a failed connect; it is given
    // up before the new one takes its place.
    if (link->socket) link->socket->Abandon();
    link->socket.reset();

    // Errors here are left to the time-out, which then ends the window.
    const int fd = ::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    auto socket = std::make_shared<TcpHandle>(fd);
    // Takes effect once the socket is switched to blocking mode: a send that can make no progress
    // gives up after two seconds instead of holding the main thread indefinitely.
    const timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const int sendBuffer = AbstractTcpClient::SEND_BUFFER_SIZE;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);

    // Large enough for either family, and zeroed so that fields not set below, such as the IPv6
    // scope, are zero.
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(static_cast<std::uint16_t>(link->port));
        ::inet_pton(AF_INET, address.text.c_str(), &in->sin_addr);
        length = sizeof(sockaddr_in);
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<std::uint16_t>(link->port));
        ::inet_pton(AF_INET6, address.text.c_str(), &in6->sin6_addr);
        length = sizeof(sockaddr_in6);
    }
    link->socket = socket;
    // Copied by value into the completion, so a later Close or Connect shows up as a mismatch with
    // the link's current number.
    const std::uint64_t generation = link->generation;
    const Flag finished = link->socketConnectFinished;
    auto complete = [link, generation, finished, socket](bool connected) {
        // Whoever sets the flag first owns the outcome. If the time-out has already claimed it,
        // this result is only counted, because the window's failure has been handled.
        if (finished->exchange(true)) {
            lateCompletions.fetch_add(1);
            return;
        }
        std::lock_guard lock(link->lockObj);
        // The alternate address runs under the same generation as the first one, so the generation
        // alone cannot tell their sockets apart.
        if (link->generation != generation || link->socket != socket) return;
        if (connected) {
            // The polls send with one blocking call and read only what is there.
            const int flags = ::fcntl(socket->fd(), F_GETFL);
            ::fcntl(socket->fd(), F_SETFL, flags & ~O_NONBLOCK);
            // Set within the same locked section as Success, because a poll that finds the handle
            // not connected closes the connection.
            socket->connected.store(true);
            link->state = SocketState::Success;
        } else {
            FailLocked(link, AbstractTcpClient::REASON_SOCKET_FAILED);
        }
    };
    // A non-blocking connect normally reports EINPROGRESS and finishes later. An immediate error
    // is posted rather than handled here, because the completion takes the link's lock, which the
    // caller already holds and which is not recursive.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0 || errno == EINPROGRESS) {
        SocketIoThread::Instance().WatchConnect(socket, std::move(complete));
    } else {
        // Refused at once (a local peer): the completion reports it, as for a connect that waited.
        SocketIoThread::Instance().Post([complete = std::move(complete)] { complete(false); });
    }
}

// Opens the look-up window and returns at once. The posted task captures the link and a copy of
// the host but not the component, so the component may be destroyed meanwhile.
void HostLookupLocked(const std::shared_ptr<Link>& link) {
    link->dnsResolveFinished = std::make_shared<std::atomic<bool>>(false);
    link->dnsResolveStartTime = TimeHelper::NowSeconds();
    const std::uint64_t generation = link->generation;
    const Flag finished = link->dnsResolveFinished;
    const std::string host = link->host;
    SocketIoThread::Instance().Post([link, generation, finished, host] {
        // The capture itself runs Resolve, so the look-up happens here on the socket thread; a
        // test delay postpones only the delivery of its result.
        auto complete = [link, generation, finished, host, addresses = Resolve(host)] {
            if (finished->exchange(true)) {
                lateCompletions.fetch_add(1);
                return;
            }
            std::lock_guard lock(link->lockObj);
            if (link->generation != generation) return;
            if (addresses.empty()) {
                FailLocked(link, AbstractTcpClient::REASON_DNS_FAILED);
                return;
            }
            const IpAddress& chosen = PickOne(addresses);
            link->ipAddress = chosen;
            DnsCache::Save(host, chosen, AbstractTcpClient::DNS_PERSIST_SECONDS);
            SocketConnectLocked(link, chosen);
        };
        const auto delay = std::chrono::milliseconds(resolveDelayMs.load());
        if (delay.count() > 0) {
            SocketIoThread::Instance().PostAfter(delay, std::move(complete));
        } else {
            complete();
        }
    });
}

}  // namespace

// Keeps the text exactly as given. Equality compares that text, so two spellings of one IPv6
// address count as different.
std::optional<IpAddress> IpAddress::Parse(const std::string& text) {
    in6_addr buffer{};
    if (::inet_pton(AF_INET, text.c_str(), &buffer) == 1) return IpAddress{AF_INET, text};
    if (::inet_pton(AF_INET6, text.c_str(), &buffer) == 1) return IpAddress{AF_INET6, text};
    return std::nullopt;
}

std::optional<IpAddress> DnsCache::Get(const std::string& host) {
    std::lock_guard lock(TheCache().mutex);
    auto it = TheCache().entries.find(host);
    // An entry is still answered during its expiry second: saved at second 1000 for 1800 seconds,
    // it is returned at 2800 and no longer at 2801.
    if (it == TheCache().entries.end() || it->second.expireSecond < TimeHelper::NowSeconds()) return std::nullopt;
    return it->second.address;
}

void DnsCache::Save(const std::string& host, const IpAddress& address, std::int32_t presistSecond) {
    if (presistSecond <= 0) return;
    std::lock_guard lock(TheCache().mutex);
    // Replaces any earlier address for the host and starts its lifetime afresh.
    TheCache().entries[host] = CacheEntry{address, TimeHelper::NowSeconds() + presistSecond};
}

void DnsCache::ResetForTesting() {
    std::lock_guard lock(TheCache().mutex);
    TheCache().entries.clear();
}

// A single shared object, so it must not be modified. Send does not filter it out; callers compare
// against it before they send.
const PacketPtr& AbstractTcpClient::EMPTY_PACKET() {
    static const PacketPtr empty = std::make_shared<Packet>(Packet::object());
    return empty;
}

// The two shared buffers keep this size for the component's lifetime, so pointers into them stay
// valid between polls.
AbstractTcpClient::AbstractTcpClient()
    : link_(std::make_shared<Link>()),
      sharedReceiveBuffer_(SHARED_BUFFER_LENGTH),
      sharedSendBuffer_(SHARED_BUFFER_LENGTH) {}

// Does not call Close, since a virtual call from here would not reach a derived class. Raising the
// generation is enough to make pending completions harmless.
AbstractTcpClient::~AbstractTcpClient() {
    std::shared_ptr<TcpHandle> socket;
    {
        std::lock_guard lock(link_->lockObj);
        ++link_->generation;
        socket = std::move(link_->socket);
    }
    if (socket) socket->Abandon();
}

void AbstractTcpClient::OnDestroy() { Close(); }

void AbstractTcpClient::Connect(const std::string& host, std::int32_t port, std::function<void()> callback) {
    if (State() == SocketState::Connecting) return;
    // Stops the previous wait routine and gives up the old socket before any field is overwritten.
    Close();
    callback_ = std::move(callback);
    host_ = host;
    port_ = port;
    // Packets queued for the previous connection are dropped, which is why Send queues its packet
    // only after calling Connect.
    sendQueue_ = {};
    {
        std::lock_guard lock(link_->lockObj);
        link_->host = host;
        link_->port = port;
        link_->state = SocketState::Connecting;
        ++link_->generation;
        // A zero start time and a null flag both mean that the window is not open, and ConnectWait
        // skips such a window.
        link_->dnsResolveStartTime = 0;
        link_->socketConnectStartTime = 0;
        link_->dnsResolveFinished.reset();
        link_->socketConnectFinished.reset();
        link_->canConnectAlternateIp = true;
    }
    if (TessalySettings::IsDebug) Logger::Log("开始连接Socket : " + ToString());
    SafeStartRoutine(waitRoutine_, [this] { return ConnectWait(); });

    // Read before the link's lock is taken. Where both locks are needed, as when a look-up saves
    // its result, the link's lock comes first.
    const std::optional<IpAddress> cached = DnsCache::Get(host);
    std::lock_guard lock(link_->lockObj);
    // The lock was released after the attempt was set up, so the state is checked again before a
    // window opens.
    if (link_->state != SocketState::Connecting) return;
    if (cached) {
        link_->ipAddress = cached;
        SocketConnectLocked(link_, *cached);
    } else {
        HostLookupLocked(link_);
    }
}

// While an attempt is running, the packet simply waits in the queue and goes out after Success. A
// failed attempt clears the queue in OnConnectFailed.
void AbstractTcpClient::Send(PacketPtr packet) {
    const SocketState state = State();
    if (state == SocketState::Disconnect || state == SocketState::Failed) Connect(host_, port_, {});
    if (packet) sendQueue_.push_back(std::move(packet));
}

// Leaves the send queue alone and can be called repeatedly.
void AbstractTcpClient::Close() {
    std::shared_ptr<TcpHandle> socket;
    {
        std::lock_guard lock(link_->lockObj);
        link_->state = SocketState::Disconnect;
        ++link_->generation;
        // Moved out so that Abandon runs after the lock is released.
        socket = std::move(link_->socket);
    }
    if (socket) socket->Abandon();
    // With the wait routine stopped, the callback of an attempt closed midway does not run.
    SafeStopRoutine(waitRoutine_);
    canDaemonSend_ = false;
    canDaemonReceive_ = false;
}

namespace {

// Returns a copy, so no reference to a guarded field outlives the lock.
template <class T>
T ReadLocked(const Link& link, T Link::*field) {
    std::lock_guard lock(link.lockObj);
    return link.*field;
}

void WriteLocked(Link& link, std::string Link::*field, const std::string& value) {
    std::lock_guard lock(link.lockObj);
    link.*field = value;
}

}  // namespace

// A snapshot: while it reads Connecting, the socket thread may change it right afterwards.
SocketState AbstractTcpClient::State() const { return ReadLocked(*link_, &Link::state); }
std::string AbstractTcpClient::AlternateIp1() const { return ReadLocked(*link_, &Link::alternateIp1); }
// May be set during an attempt, because FailLocked reads the alternates only at the moment of
// failure.
void AbstractTcpClient::SetAlternateIp1(const std::string& ip) { WriteLocked(*link_, &Link::alternateIp1, ip); }
std::string AbstractTcpClient::AlternateIp2() const { return ReadLocked(*link_, &Link::alternateIp2); }
void AbstractTcpClient::SetAlternateIp2(const std::string& ip) { WriteLocked(*link_, &Link::alternateIp2, ip); }
std::int32_t AbstractTcpClient::FailedReason() const { return ReadLocked(*link_, &Link::failedReason); }
std::string AbstractTcpClient::Address() const { return ReadLocked(*link_, &Link::address); }

// The returned shared_ptr keeps the handle alive for a whole poll, even if Close drops the link's
// own reference in the middle.
std::shared_ptr<TcpHandle> AbstractTcpClient::CurrentSocket() const { return ReadLocked(*link_, &Link::socket); }

std::string AbstractTcpClient::GetNetworkType() {
    switch (engine::Network::internetReachability()) {
        case engine::NetworkReachability::ReachableViaCarrierDataNetwork: return "Mobile";
        case engine::NetworkReachability::ReachableViaLocalAreaNetwork: return "Lan";
        default: return "None";
    }
}

std::string AbstractTcpClient::ToString() const {
    return " " + GetType().Name() + " Host: " + host_ + ", Port: " + std::to_string(port_) + " ";
}

// For example, 1024 and 5000 give 8192, by way of 2048 and 4096. A length above the cap gets a
// size smaller than itself, so callers reject such frames first. The starting size must be
// positive, or doubling would never grow it.
std::int32_t AbstractTcpClient::SharedBufferLength(std::int32_t sharedLength, std::int32_t length) {
    if (sharedLength >= length) return sharedLength;
    std::int64_t size = sharedLength;
    while (size < length) {
        size *= 2;
        if (size > MAX_SHARED_BUFFER_LENGTH) return MAX_SHARED_BUFFER_LENGTH;
    }
    return static_cast<std::int32_t>(size);
}

void AbstractTcpClient::SetResolveDelayForTesting(std::chrono::milliseconds delay) { resolveDelayMs.store(delay.count()); }

std::uint64_t AbstractTcpClient::LateCompletionsForTesting() { return lateCompletions.load(); }

PacketPtr AbstractTcpClient::BuildPlayerPacket(std::int64_t seqId, std::string body, std::int32_t commandId,
                                               std::int32_t type, std::int32_t moduleId) {
    const std::shared_ptr<UserData> user = DelegateAggregator::GetUserData();
    // A missing user and a missing or empty id are treated alike. Other absent values, further
    // down, become empty text and do not stop the packet.
    if (!user || user->TryGetValue("sOpenId").value_or("").empty()) return EMPTY_PACKET();
    auto packet = std::make_shared<Packet>(Packet::object());
    Packet& p = *packet;
    p["seq_id"] = seqId;
    p["cmd_id"] = commandId;
    p["type"] = type;
    p["from_ip"] = TessalySettings::Deployment().fromIp;
    p["process_id"] = 1;
    p["mod_id"] = moduleId;
    p["version"] = user->TryGetValue("sSdkVersion").value_or("");
    p["body"] = std::move(body);
    p["app_id"] = user->TryGetValue("sAppId").value_or("");
    p["network_type"] = GetNetworkType();
    return packet;
}

std::string AbstractTcpClient::ExceptionTypeName(const std::exception& e) { return TypeName(e); }

void AbstractTcpClient::SafeStartRoutine(engine::RoutineHandle& slot, std::function<engine::Wait()> body) {
    // Stopping first keeps a slot to one routine; overwriting the handle would leave the old
    // routine running with nothing to stop it by.
    SafeStopRoutine(slot);
    slot = StartRoutine(std::move(body));
}

void AbstractTcpClient::SafeStopRoutine(engine::RoutineHandle& slot) {
    if (slot) StopRoutine(slot);
    slot = {};
}

engine::Wait AbstractTcpClient::ConnectWait() {
    // Copied out so that the hooks and the callback run without the lock; they may call State or
    // Close, which take it.
    SocketState state;
    {
        std::lock_guard lock(link_->lockObj);
        const std::int32_t now = TimeHelper::NowSeconds();
        Link& l = *link_;
        // The flag is claimed last, only once the time is up; claiming it earlier would turn a
        // good answer into a late one. Whole seconds are compared with "greater than", so a window
        // opened at second 100 ends at 103, after between two and three real seconds.
        if (l.dnsResolveFinished && l.dnsResolveStartTime != 0 && now - l.dnsResolveStartTime > DNS_RESOLVE_TIMEOUT &&
            !l.dnsResolveFinished->exchange(true)) {
            FailLocked(link_, REASON_DNS_FAILED);
        }
        // If the look-up time-out above has just started an alternate connect, its start time is
        // the current second, so this test does not fire in the same pass.
        if (l.socketConnectFinished && l.socketConnectStartTime != 0 &&
            now - l.socketConnectStartTime > SOCKET_CONNECT_TIMEOUT && !l.socketConnectFinished->exchange(true)) {
            FailLocked(link_, REASON_SOCKET_FAILED);
        }
        state = l.state;
    }
    if (state == SocketState::Success) {
        // Resets the frame reader, so that a frame left half read on an earlier connection is not
        // continued with bytes from this one.
        headerBuffer_.assign(HEADER_SIZE, 0);
        bodyLength_ = 0;
        readBodyLength_ = 0;
        // Set before OnConnected, so that a Close made there can still switch the polls off.
        canDaemonReceive_ = true;
        canDaemonSend_ = true;
        OnConnected();
        // Runs a copy, because the callback may call Connect, which replaces callback_ while it
        // would still be executing.
        if (auto callback = callback_) callback();
        return engine::Wait::Done();
    }
    if (state == SocketState::Failed) {
        OnConnectFailed();
        if (auto callback = callback_) callback();
        return engine::Wait::Done();
    }
    return engine::Wait::NextFrame();
}

void AbstractTcpClient::OnConnectFailed() {
    sendQueue_.clear();
    Logger::Log("<color=#ffff00>" + ToString() + " 连接失败~</color>");
}

void AbstractTcpClient::Update() {
    // Receiving comes first; if it closes the connection, canDaemonSend_ is cleared and the send
    // poll is skipped.
    if (canDaemonReceive_) ReceivePoll();
    if (canDaemonSend_) SendPoll();
}

// Reads as many frames as have arrived and keeps its progress in bodyLength_ and readBodyLength_,
// so a large frame can be gathered over several calls. A bodyLength_ of zero means that a length
// prefix comes next.
void AbstractTcpClient::ReceivePoll() {
    const std::shared_ptr<TcpHandle> socket = CurrentSocket();
    if (!socket || !socket->connected.load()) {
        Close();
        return;
    }
    const auto available = [&socket]() {
        int n = 0;
        if (::ioctl(socket->fd(), FIONREAD, &n) != 0) throw SocketException(std::strerror(errno));
        return n;
    };
    try {
        // Checked on every round because OnReceived may close the connection.
        while (State() == SocketState::Success && socket->connected.load()) {
            const int ready = available();
            if (ready < 1) break;
            if (bodyLength_ == 0) {
                // A partial prefix stays in the kernel's buffer until all four bytes are there, so
                // no half-read prefix has to be remembered.
                if (ready < HEADER_SIZE) return;
                if (::recv(socket->fd(), headerBuffer_.data(), HEADER_SIZE, 0) != HEADER_SIZE) {
                    throw SocketException("the length prefix could not be read");
                }
                // The bytes 0, 0, 1, 44 give 300. Widening to unsigned before the shift keeps a
                // high first byte well defined; four bytes of 255 become -1 and are rejected
                // below.
                const auto declared = static_cast<std::int32_t>(
                    (std::uint32_t{headerBuffer_[0]} << 24) | (std::uint32_t{headerBuffer_[1]} << 16) |
                    (std::uint32_t{headerBuffer_[2]} << 8) | std::uint32_t{headerBuffer_[3]});
                if (declared < 0 || declared > MAX_SHARED_BUFFER_LENGTH) {
                    // Neither can be a frame of ours: the stream cannot be read on from here.
                    Logger::LogError(ToString() + " 从Socket中读取数据过程中发生异常， 包体数据长度_bodyLength： " +
                                     std::to_string(declared));
                    Close();
                    return;
                }
                bodyLength_ = declared;
                readBodyLength_ = 0;
                // A body of 300 bytes stays in the shared buffer, while one of 1500 gets a buffer
                // of 2048.
                const std::int32_t size = SharedBufferLength(SHARED_BUFFER_LENGTH, declared);
                if (size <= SHARED_BUFFER_LENGTH) {
                    bodyBuffer_ = sharedReceiveBuffer_.data();
                } else {
                    largeReceiveBuffer_.assign(static_cast<std::size_t>(size), 0);
                    bodyBuffer_ = largeReceiveBuffer_.data();
                }
            }
            // A declared length of zero skips the read and is delivered at once as an empty frame.
            if (readBodyLength_ < bodyLength_) {
                // Asks for no more than the rest of this body, so the next frame's prefix stays
                // unread: with 120 of 300 bytes in, at most 180 are requested.
                const ssize_t n = ::recv(socket->fd(), bodyBuffer_ + readBodyLength_,
                                         static_cast<std::size_t>(bodyLength_ - readBodyLength_), 0);
                if (n < 0) {
                    Logger::LogError(ToString() + " 从Socket中读取数据过程中发生异常， 包体数据长度_bodyLength： " +
                                     std::to_string(bodyLength_));
                    Close();
                    return;
                }
                readBodyLength_ += static_cast<std::int32_t>(n);
            }
            if (readBodyLength_ == bodyLength_) {
                // A handler's exception is caught here and not by the outer block, so one bad
                // reply is logged while the connection stays open.
                try {
                    // The content is valid only during this call, since the next frame reuses the
                    // buffer.
                    OnReceived(bodyBuffer_, readBodyLength_);
                } catch (const std::exception& e) {
                    Logger::LogError(Format(ToString(), "处理回包发生异常", e));
                }
                bodyLength_ = 0;
                readBodyLength_ = 0;
            }
        }
    } catch (const std::exception& e) {
        Logger::LogError(Format(ToString(), "读取数据过程中发生异常", e));
        Close();
    }
}

void AbstractTcpClient::SendPoll() {
    const std::shared_ptr<TcpHandle> socket = CurrentSocket();
    if (!socket || !socket->connected.load()) {
        Close();
        return;
    }
    // While sending is paused, packets stay queued in order.
    if (State() != SocketState::Success || TessalySettings::PauseSocketSending) return;
    try {
        while (!sendQueue_.empty()) {
            PacketPtr packet = std::move(sendQueue_.front());
            sendQueue_.pop_front();
            std::int32_t length = 0;
            const std::uint8_t* frame = SerializePacket(*packet, length);
            // The packet could not be compressed or was too large; it is dropped and the next one
            // is tried.
            if (frame == nullptr) continue;
            std::int32_t sent = 0;
            // One call may accept only part of a frame, so the loop continues from the first
            // unsent byte.
            while (sent < length) {
                // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
                // signal that would end the process.
                const ssize_t n = ::send(socket->fd(), frame + sent, static_cast<std::size_t>(length - sent), MSG_NOSIGNAL);
                if (n <= 0) throw SocketException(n < 0 ? std::strerror(errno) : "nothing was sent");
                sent += static_cast<std::int32_t>(n);
            }
        }
    } catch (const std::exception& e) {
        Logger::LogError(Format(ToString(), "发送数据过程中发生异常", e));
        // The failure may have cut a frame in the middle, after which the receiver could no longer
        // find frame boundaries on this stream.
        Close();
    }
}

// The result points into a member buffer that the next call overwrites, so a frame must be sent
// before another is built.
const std::uint8_t* AbstractTcpClient::SerializePacket(Packet& packet, std::int32_t& packetDataLength) {
    // Both fields are filled in at sending time, because a packet may have waited in the queue
    // while the connection's address was still being decided.
    packet["send_timestamp"] = std::to_string(TimeHelper::NowMilliseconds());
    packet["broker_vip"] = Address();
    std::int32_t compressedLength = 0;
    const std::uint8_t* compressed = NetCompress::Compress(ModuleJson::Serialize(packet), compressedLength);
    if (compressed == nullptr) {
        packetDataLength = 0;
        return nullptr;
    }
    // Added in 64 bits so the sum cannot overflow. The limit covers the prefix too, leaving at
    // most 4194300 bytes for the payload.
    const std::int64_t frameLength = std::int64_t{compressedLength} + HEADER_SIZE;
    if (frameLength > MAX_SHARED_BUFFER_LENGTH) {
        Logger::LogError(ToString() + " 发送包体积超过最大值： " + std::to_string(frameLength));
        // The length is set although the result is null, so callers must test the pointer and not
        // the length.
        packetDataLength = static_cast<std::int32_t>(frameLength);
        return nullptr;
    }
    const auto length = static_cast<std::int32_t>(frameLength);
    std::uint8_t* buffer = sharedSendBuffer_.data();
    // A payload of 1020 bytes just fits the shared buffer with its prefix; 1021 moves to a large
    // buffer of 2048.
    if (length > SHARED_BUFFER_LENGTH) {
        largeSendBuffer_.assign(static_cast<std::size_t>(SharedBufferLength(SHARED_BUFFER_LENGTH, length)), 0);
        buffer = largeSendBuffer_.data();
    }
    // The prefix counts the payload alone: 300 compressed bytes are written as 0, 0, 1, 44 and
    // make a frame of 304.
    const auto n = static_cast<std::uint32_t>(compressedLength);
    buffer[0] = static_cast<std::uint8_t>(n >> 24);
    buffer[1] = static_cast<std::uint8_t>(n >> 16);
    buffer[2] = static_cast<std::uint8_t>(n >> 8);
    buffer[3] = static_cast<std::uint8_t>(n);
    std::memcpy(buffer + HEADER_SIZE, compressed, n);
    packetDataLength = length;
    return buffer;
}

}  // namespace com::quorrel::tessaly
