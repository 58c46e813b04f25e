/*
 * Runs a single background loop that alternates between due tasks and a poll over the watched
 * sockets. Callers add to tasks_ and watches_ under the mutex and then write to a pipe, which is
 * part of the poll set, so new work interrupts the wait. The loop moves or copies what it needs
 * out of the shared lists and releases the lock before it polls or calls back.
 */
#include "activity/SocketIoThread.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace com::quorrel::tessaly {

namespace {
// How long the loop sleeps at most without news; abandoned watches are looked at this often.
constexpr int kIdlePollMs = 100;
}  // namespace

// Each watch holds a shared pointer, so the descriptor cannot be closed and its number reused
// while the loop is polling it.
TcpHandle::~TcpHandle() {
    if (fd_ >= 0) ::close(fd_);
}

void TcpHandle::Abandon() {
    // The exchange lets only the first call shut the socket down. The descriptor itself stays open
    // until the destructor.
    if (abandoned_.exchange(true, std::memory_order_acq_rel)) return;
    // A pending watch notices within one idle poll; the handle does not reach for the thread, so
    // it may go at any time, process exit included.
    ::shutdown(fd_, SHUT_RDWR);
}

SocketIoThread& SocketIoThread::Instance() {
    static SocketIoThread instance;
    return instance;
}

SocketIoThread::SocketIoThread() {
    // Both ends are non-blocking: a write to a full pipe returns at once, and the loop that drains
    // it stops when it is empty.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("the socket thread's wake pipe cannot be made");
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    // Started last, because Run uses the pipe at once.
    thread_ = std::thread([this] { Run(); });
}

SocketIoThread::~SocketIoThread() {
    {
        std::lock_guard lock(mutex_);
        // Set in its own scope so the lock is free before the join; Run needs it to see the flag.
        // Tasks still queued then are dropped.
        stop_ = true;
    }
    Wake();
    thread_.join();
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void SocketIoThread::Post(std::function<void()> task) { PostAfter(std::chrono::milliseconds(0), std::move(task)); }

void SocketIoThread::PostAfter(std::chrono::milliseconds delay, std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back({std::chrono::steady_clock::now() + delay, std::move(task)});
    }
    Wake();
}

void SocketIoThread::WatchConnect(std::shared_ptr<TcpHandle> socket, std::function<void(bool)> done) {
    {
        std::lock_guard lock(mutex_);
        watches_.push_back({std::move(socket), std::move(done)});
    }
    Wake();
}

void SocketIoThread::Wake() {
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const auto n = ::write(wakeWrite_, &byte, 1);
}

void SocketIoThread::Run() {
    for (;;) {
        std::vector<std::function<void()>> due;
        std::vector<Watch> watching;
        int timeoutMs = kIdlePollMs;
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            const auto now = std::chrono::steady_clock::now();
            // Tasks keep their posting order among those that are due.
            auto split = std::stable_partition(tasks_.begin(), tasks_.end(), [now](const Timed& t) { return t.due <= now; });
            for (auto it = tasks_.begin(); it != split; ++it) due.push_back(std::move(it->task));
            tasks_.erase(tasks_.begin(), split);
            for (const Timed& t : tasks_) {
                // The cast rounds down, so 1 is added: with 3.7 ms left the poll waits 4 ms
                // instead of waking early and spinning. A task 250 ms away leaves the 100 ms cap
                // in place.
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now).count() + 1;
                timeoutMs = std::min<int>(timeoutMs, static_cast<int>(ms));
            }
            std::erase_if(watches_, [](const Watch& w) { return w.socket->abandoned(); });
            watching = watches_;
        }
        for (auto& task : due) task();
        // Tasks may have posted work or taken long enough to make timeoutMs stale, so the lists
        // are read again before any wait.
        if (!due.empty()) continue;

        std::vector<pollfd> fds;
        fds.push_back({wakeRead_, POLLIN, 0});
        // Slot 0 is the wake pipe, so fds[i] belongs to watching[i - 1].
        for (const Watch& w : watching) fds.push_back({w.socket->fd(), POLLOUT, 0});
        ::poll(fds.data(), fds.size(), timeoutMs);
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
        std::vector<std::pair<std::function<void(bool)>, bool>> finished;
        {
            std::lock_guard lock(mutex_);
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents == 0) continue;
                const Watch& w = watching[i - 1];
                // Looked up by handle, since erasing earlier finished watches in this loop shifts
                // the positions.
                auto it = std::find_if(watches_.begin(), watches_.end(),
                                       [&w](const Watch& x) { return x.socket == w.socket; });
                if (it == watches_.end()) continue;
                int error = 0;
                socklen_t length = sizeof error;
                // A failed connect also ends the poll, so success needs a zero SO_ERROR and none
                // of the error flags.
                const bool ok = ::getsockopt(w.socket->fd(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 &&
                                (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
                if (!it->socket->abandoned()) finished.emplace_back(std::move(it->done), ok);
                watches_.erase(it);
            }
        }
        // Called after the lock is released; a callback that posts or watches would otherwise
        // deadlock on the mutex.
        for (auto& [done, ok] : finished) done(ok);
    }
}

}  // namespace com::quorrel::tessaly
