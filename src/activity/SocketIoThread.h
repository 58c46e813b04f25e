// The one thread on which the activity module's connections look host names up and wait for their
// non-blocking connects. Tasks run in the order posted; a delayed task runs once its delay (real
// time) is over; a watched connect reports once, when the socket becomes writable or fails. A
// socket whose owner abandoned it is dropped without a report. Callbacks run on this thread with
// no lock of its own held, so they may post and watch again. Any thread may call.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace com::quorrel::tessaly {

// A stream socket's descriptor, closed when the last holder lets go.
class TcpHandle {
public:
    explicit TcpHandle(int fd) : fd_(fd) {}
    ~TcpHandle();
    TcpHandle(const TcpHandle&) = delete;
    TcpHandle& operator=(const TcpHandle&) = delete;

    int fd() const { return fd_; }
    // The owner is done with it: the connection is shut down and a pending connect is dropped.
    void Abandon();
    bool abandoned() const { return abandoned_.load(std::memory_order_acquire); }
    // Set once the connect succeeded.
    std::atomic<bool> connected{false};

private:
    int fd_;
    std::atomic<bool> abandoned_{false};
};

class SocketIoThread {
public:
    static SocketIoThread& Instance();
    ~SocketIoThread();

    void Post(std::function<void()> task);
    void PostAfter(std::chrono::milliseconds delay, std::function<void()> task);
    // `done(true)` once the connect of the socket succeeded, `done(false)` when it failed.
    void WatchConnect(std::shared_ptr<TcpHandle> socket, std::function<void(bool connected)> done);
private:
    void Wake();
    SocketIoThread();
    void Run();

    struct Timed {
        std::chrono::steady_clock::time_point due;
        std::function<void()> task;
    };
    struct Watch {
        std::shared_ptr<TcpHandle> socket;
        std::function<void(bool)> done;
    };

    std::mutex mutex_;
    std::vector<Timed> tasks_;
    std::vector<Watch> watches_;
    bool stop_ = false;
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::thread thread_;
};

}  // namespace com::quorrel::tessaly
