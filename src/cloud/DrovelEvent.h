// A multicast event of the SDK facades. Adding and removing swap an immutable handler list
// atomically, so subscribers may come and go from any thread while the main thread raises it.
// Raising calls a snapshot of the handlers in the order they were added; an error thrown by a
// handler is caught, logged as a warning and goes no further, so the other handlers and the
// facade's own state are unaffected.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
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
        const std::uint64_t id = nextId_.fetch_add(1);
        std::shared_ptr<const List> current = handlers_.load();
        std::shared_ptr<const List> next;
        do {
            auto copy = std::make_shared<List>(*current);
            copy->push_back({id, handler});
            next = std::move(copy);
        } while (!handlers_.compare_exchange_weak(current, next));
        return id;
    }

    void Remove(std::uint64_t id) {
        std::shared_ptr<const List> current = handlers_.load();
        std::shared_ptr<const List> next;
        do {
            auto copy = std::make_shared<List>();
            for (const Entry& e : *current) {
                if (e.id != id) copy->push_back(e);
            }
            next = std::move(copy);
        } while (!handlers_.compare_exchange_weak(current, next));
    }

    bool Empty() const { return handlers_.load()->empty(); }

    void Raise(const std::string& name, A... args) const {
        const std::shared_ptr<const List> handlers = handlers_.load();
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
    std::atomic<std::shared_ptr<const List>> handlers_{std::make_shared<const List>()};
    std::atomic<std::uint64_t> nextId_{1};
};

}  // namespace Halvane
