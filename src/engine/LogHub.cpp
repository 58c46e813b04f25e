/*
 * Keeps one process-wide list of log handlers and passes each message to those registered when it
 * is raised. Raise copies the list under the mutex and calls the handlers after releasing it, so a
 * handler may itself log, add or remove. Since such a copy can outlive a removal, Remove and Clear
 * unlink an entry, mark it removed and then wait for its in-flight count to fall.
 */
#include "engine/LogHub.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine::detail {

namespace {

struct Entry {
    int id;
    LogHub::Handler handler;
    std::atomic<bool> removed{false};
    std::atomic<int> inFlight{0};
};

struct Hub {
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
    int nextId = 1;
};

Hub& H() {
    static Hub hub;
    return hub;
}

// The entries this thread is running now, innermost last: a handler that logs does not see its
// own entry again, and a handler that removes itself does not wait for itself.
thread_local std::vector<const Entry*> running;

}  // namespace

int LogHub::Add(Handler handler) {
    auto& h = H();
    auto entry = std::make_shared<Entry>();
    entry->handler = std::move(handler);
    std::lock_guard lock(h.mutex);
    entry->id = h.nextId++;
    h.entries.push_back(std::move(entry));
    // The pointer was moved into the list, so the id is read back from there, still under the
    // lock.
    return h.entries.back()->id;
}

void LogHub::Remove(int id) {
    auto& h = H();
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(h.mutex);
        auto it = std::find_if(h.entries.begin(), h.entries.end(), [&](const auto& e) { return e->id == id; });
        if (it == h.entries.end()) return;
        entry = *it;
        h.entries.erase(it);
    }
    entry->removed.store(true);
    // A handler removing itself has own = 1 and inFlight = 1, so the wait ends at once.
    const int own = static_cast<int>(std::count(running.begin(), running.end(), entry.get()));
    while (entry->inFlight.load() > own) std::this_thread::yield();
}

void LogHub::Raise(std::string_view message, std::string_view stackTrace, LogType type) {
    auto& h = H();
    std::vector<std::shared_ptr<Entry>> snapshot;
    {
        std::lock_guard lock(h.mutex);
        if (h.entries.empty()) return;
        snapshot = h.entries;
    }
    const std::string msg(message), trace(stackTrace);
    for (const auto& entry : snapshot) {
        if (std::find(running.begin(), running.end(), entry.get()) != running.end()) continue;
        // Counted before `removed` is read: in the other order Remove could see a count of 0 and
        // return just before the handler starts.
        entry->inFlight.fetch_add(1);
        if (!entry->removed.load()) {
            running.push_back(entry.get());
            try {
                entry->handler(msg, trace, type);
            } catch (...) {
                // A failing log handler must not take the logging code down with it.
            }
            running.pop_back();
        }
        entry->inFlight.fetch_sub(1);
    }
}

void LogHub::Clear() {
    auto& h = H();
    std::vector<std::shared_ptr<Entry>> all;
    {
        std::lock_guard lock(h.mutex);
        all.swap(h.entries);
    }
    for (auto& e : all) {
        e->removed.store(true);
        const int own = static_cast<int>(std::count(running.begin(), running.end(), e.get()));
        while (e->inFlight.load() > own) std::this_thread::yield();
    }
}

}  // namespace engine::detail
