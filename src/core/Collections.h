// Stack-based pools with get and recycle actions (Framework.Collections). A pool hands out shared
// objects and keeps the recycled ones on a stack: the most recently recycled comes back first.
// There is no capacity. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <stack>
#include <stdexcept>
#include <vector>

namespace Framework::Collections {

template <class T>
class Pool {
public:
    using Action = std::function<void(const std::shared_ptr<T>&)>;

    Pool() = default;
    Pool(Action actionOnGet, Action actionOnRecycle)
        : actionOnGet_(std::move(actionOnGet)), actionOnRecycle_(std::move(actionOnRecycle)) {}

    // The top of the stack, or a new T (counted); then the get action.
    std::shared_ptr<T> Get() {
        std::shared_ptr<T> element;
        if (!stack_.empty()) {
            element = std::move(stack_.top());
            stack_.pop();
        } else {
            element = std::make_shared<T>();
            ++count_;
        }
        if (actionOnGet_) actionOnGet_(element);
        return element;
    }

    // Throws std::logic_error, changing nothing, when `element` is the object on top of the
    // stack (recycled twice in a row); only the top is compared.
    void Recycle(std::shared_ptr<T> element) {
        if (!stack_.empty() && stack_.top() == element) {
            throw std::logic_error("Internal error. Trying to destroy object that is already released to pool.");
        }
        if (actionOnRecycle_) actionOnRecycle_(element);
        stack_.push(std::move(element));
    }

    // Forgets the pooled objects and the count.
    void Clear() {
        stack_ = {};
        count_ = 0;
    }

    // Objects the pool has created; handed out; on the stack.
    int count() const { return count_; }
    int activeCount() const { return count_ - inactiveCount(); }
    int inactiveCount() const { return static_cast<int>(stack_.size()); }

private:
    std::stack<std::shared_ptr<T>> stack_;
    Action actionOnGet_;
    Action actionOnRecycle_;
    int count_ = 0;
};

// One pool of lists per element type, which empties each list it takes back.
template <class E>
class ListPool {
public:
    using List = std::vector<E>;

    static std::shared_ptr<List> Get() { return Instance().Get(); }
    static void Recycle(std::shared_ptr<List> list) { Instance().Recycle(std::move(list)); }

private:
    static Pool<List>& Instance() {
        static Pool<List> pool(nullptr, [](const std::shared_ptr<List>& list) {
            if (list) list->clear();
        });
        return pool;
    }
};

}  // namespace Framework::Collections
