// A small main-thread event: handlers added with an id, raised in the order added. Handlers may add
// or remove handlers (themselves included) while the event is raised; added ones run from the next
// raise on, removed ones do not run any more.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using HandlerId = int;

    HandlerId Add(Handler handler) {
        auto entry = std::make_shared<Entry>(Entry{nextId_++, std::move(handler), false});
        entries_.push_back(entry);
        return entry->id;
    }
    void Remove(HandlerId id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->removed = true;
                entries_.erase(it);
                return;
            }
        }
    }
    void Invoke(Args... args) const {
        auto snapshot = entries_;
        for (const auto& entry : snapshot) {
            if (!entry->removed && entry->handler) entry->handler(args...);
        }
    }
    int Count() const { return static_cast<int>(entries_.size()); }
    void Clear() {
        for (auto& e : entries_) e->removed = true;
        entries_.clear();
    }

private:
    struct Entry {
        HandlerId id;
        Handler handler;
        bool removed;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    HandlerId nextId_ = 1;
};

}  // namespace engine
