#include "net/NetMainThread.h"

#include <mutex>
#include <utility>
#include <vector>

#include "engine/ServiceLoop.h"
#include "engine/Time.h"

namespace Framework::NetMainThread {

namespace {

struct Delayed {
    double due;  // scaled game time
    int frame;   // or the frame after which it runs (-1 when timed)
    std::function<void()> action;
};

struct State {
    std::vector<Delayed> delayed;  // main thread
    engine::ServiceLoop::TickerId ticker = -1;
};

State& S() {
    static State s;
    return s;
}

void Tick() {
    State& s = S();
    std::vector<Delayed> due;
    for (auto it = s.delayed.begin(); it != s.delayed.end();) {
        const bool ready = it->frame >= 0 ? engine::Time::frameCount() > it->frame : engine::Time::time() >= it->due;
        if (ready) {
            due.push_back(std::move(*it));
            it = s.delayed.erase(it);
        } else {
            ++it;
        }
    }
    if (s.delayed.empty() && s.ticker >= 0) {
        engine::ServiceLoop::RemoveTicker(s.ticker);
        s.ticker = -1;
    }
    for (auto& d : due) d.action();
}

void Add(Delayed d) {
    State& s = S();
    if (s.delayed.empty()) {
        // The engine may have dropped its tickers since (a new player resets it).
        if (s.ticker >= 0) engine::ServiceLoop::RemoveTicker(s.ticker);
        s.ticker = engine::ServiceLoop::AddTicker(&Tick);
    }
    s.delayed.push_back(std::move(d));
}

}  // namespace

bool Post(std::function<void()> action) {
    engine::ServiceLoop::Post(std::move(action));
    return true;
}

void WaitOneFrame(std::function<void()> action) { Add({0, engine::Time::frameCount(), std::move(action)}); }

void WaitAndExecute(float seconds, std::function<void()> action) {
    Add({engine::Time::time() + seconds, -1, std::move(action)});
}

}  // namespace Framework::NetMainThread
