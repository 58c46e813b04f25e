// A first-in, first-out queue that producers on any thread fill and one consumer thread empties,
// waiting (without spinning) while it is empty.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace Framework {

template <class T>
class BlockingQueue {
public:
    void Enqueue(T item) {
        std::lock_guard lock(mutex_);
        data_.push_back(std::move(item));
        if (isWaiting_.load()) wake_.notify_one();
    }

    // The oldest item; blocks until there is one. One consumer at a time.
    T DequeueUtilAvailable() {
        std::unique_lock lock(mutex_);
        while (data_.empty()) {
            isWaiting_.store(true);
            wake_.wait(lock);
            isWaiting_.store(false);
        }
        T item = std::move(data_.front());
        data_.pop_front();
        return item;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<T> data_;
    std::atomic<bool> isWaiting_{false};
};

}  // namespace Framework
