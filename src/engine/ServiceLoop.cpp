/*
 * Runs posted jobs and two lists of per-frame callbacks. Worker threads touch only the job queue,
 * which the mutex guards; the ticker lists have no lock and belong to the main thread. Tick()
 * drains the queue and then runs the first list, TickAfterUpdate() runs the second. Removal merely
 * empties a ticker's function, and the entry is erased at the end of its list's pass.
 */
#include "engine/ServiceLoop.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {

struct Ticker {
    ServiceLoop::TickerId id;
    std::function<void()> tick;
};

struct State {
    std::mutex jobsMutex;
    std::vector<std::function<void()>> jobs;
    std::vector<Ticker> tickers;  // main thread only
    std::vector<Ticker> afterUpdate;  // main thread only
    ServiceLoop::TickerId nextId = 1;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

ServiceLoop::TickerId ServiceLoop::AddTicker(std::function<void()> tick) {
    auto& s = S();
    // Both lists draw ids from one counter that Reset() leaves running, so an old id does not
    // match a later ticker.
    TickerId id = s.nextId++;
    s.tickers.push_back({id, std::move(tick)});
    return id;
}

void ServiceLoop::RemoveTicker(TickerId id) {
    auto& s = S();
    for (auto* list : {&s.tickers, &s.afterUpdate}) {
        for (auto& ticker : *list) {
            if (ticker.id == id) ticker.tick = nullptr;  // swept after the pass, safe inside a tick
        }
    }
}

ServiceLoop::TickerId ServiceLoop::AddAfterUpdateTicker(std::function<void()> tick) {
    auto& s = S();
    TickerId id = s.nextId++;
    s.afterUpdate.push_back({id, std::move(tick)});
    return id;
}

bool ServiceLoop::HasTicker(TickerId id) {
    auto& s = S();
    for (auto* list : {&s.tickers, &s.afterUpdate}) {
        for (const auto& ticker : *list) {
            // A removed ticker stays listed until the sweep, so an empty function counts as not
            // registered.
            if (ticker.id == id && ticker.tick) return true;
        }
    }
    return false;
}

void ServiceLoop::Post(std::function<void()> job) {
    auto& s = S();
    std::lock_guard lock(s.jobsMutex);
    s.jobs.push_back(std::move(job));
}

void ServiceLoop::Tick() {
    auto& s = S();
    std::vector<std::function<void()>> jobs;
    {
        std::lock_guard lock(s.jobsMutex);
        // Swapping the queue out lets jobs run without the lock: a job may call Post() without
        // deadlock, and what it posts waits for the next Tick().
        jobs.swap(s.jobs);
    }
    for (auto& job : jobs) job();

    // Tickers added during the pass run from the next frame on.
    const size_t count = s.tickers.size();
    // Indexing is needed because a tick that adds another may reallocate the vector, which would
    // invalidate iterators.
    for (size_t i = 0; i < count; ++i) {
        auto tick = s.tickers[i].tick;  // copy: the ticker may remove itself or add others
        if (tick) tick();
    }
    std::erase_if(s.tickers, [](const Ticker& t) { return !t.tick; });
}

void ServiceLoop::TickAfterUpdate() {
    auto& s = S();
    const size_t count = s.afterUpdate.size();
    for (size_t i = 0; i < count; ++i) {
        auto tick = s.afterUpdate[i].tick;  // copy: the ticker may remove itself or add others
        if (tick) tick();
    }
    std::erase_if(s.afterUpdate, [](const Ticker& t) { return !t.tick; });
}

void ServiceLoop::Reset() {
    auto& s = S();
    {
        std::lock_guard lock(s.jobsMutex);
        s.jobs.clear();
    }
    s.tickers.clear();
    s.afterUpdate.clear();
}

}  // namespace engine
