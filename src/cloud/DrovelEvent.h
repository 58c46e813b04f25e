// A multicast event of the SDK facades. Adding and removing replace an immutable handler list
// under a lock, so subscribers may come and go from any thread while the main thread raises it.
// Raising calls a snapshot of the handlers in the order they were added; an error thrown by a
// handler is caught, logged as a warning and goes no further, so the other handlers and the
// facade's own state are unaffected.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/CLogger.h"

namespace Halvane {

template <class... A>
class DrovelEvent {
public:
    using Handler = std::function<void(A...)>;

    // The id removes the handler again; an empty handler is not added (id 0).
    std::uint64_t Add(Handler handler) {
        if (!handler) return 0;
        std::lock_guard lock(mutex_);
        const std::uint64_t id = nextId_++;
        auto copy = std::make_shared<List>(*handlers_);
        copy->push_back({id, std::move(handler)});
        handlers_ = std::move(copy);
        return id;
    }

    void Remove(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        auto copy = std::make_shared<List>();
        for (const Entry& e : *handlers_) {
            if (e.id != id) copy->push_back(e);
        }
        handlers_ = std::move(copy);
    }

    bool Empty() const { return Snapshot()->empty(); }

    void Raise(const std::string& name, A... args) const {
        const std::shared_ptr<const List> handlers = Snapshot();
        for (const Entry& e : *handlers) {
            try {
                e.fn(args...);
            } catch (const std::exception& ex) {
                Framework::CLogger::LogWarn(name + " handler failed: " + ex.what());
            } catch (...) {
                Framework::CLogger::LogWarn(name + " handler failed");
            }
        }
    }

private:
    struct Entry {
        std::uint64_t id;
        Handler fn;
    };
    using List = std::vector<Entry>;
    std::shared_ptr<const List> Snapshot() const {
        std::lock_guard lock(mutex_);
        return handlers_;
    }

    // Held only to swap or copy the list pointer; handlers run outside it.
    mutable std::mutex mutex_;
    std::shared_ptr<const List> handlers_ = std::make_shared<const List>();
    std::uint64_t nextId_ = 1;
};

}  // namespace Halvane
