/*
 * Keeps hash maps and interface proxies in a process-wide table and runs posted tasks one at a
 * time on a worker thread. Callers hold plain handles of class name and id, which each operation
 * looks up again. The table and the task queue have separate mutexes, and neither is held while a
 * handler or task runs, so both may call back into JavaObjects. Reset has to empty the queue
 * before it clears the table.
 */
#include "sdk/JavaObjects.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace sdk {

namespace {

// The stand-in UI thread: started on the first task, stopped by Reset and at exit.
class UiThread {
public:
    ~UiThread() { Stop(); }

    void Post(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        // Also true after Stop, which moves the thread out; stop_ must then be cleared, or the new
        // worker would end as soon as its queue ran empty.
        if (!thread_.joinable()) {
            stop_ = false;
            thread_ = std::thread([this] { Run(); });
        }
        tasks_.push_back(std::move(task));
        wake_.notify_all();
    }

    // Must not be called from a task: busy_ stays true while that task runs, so the wait would
    // never end.
    void Drain() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return tasks_.empty() && !busy_; });
    }

    void Stop() {
        std::thread worker;
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) return;
            stop_ = true;
            wake_.notify_all();
            // Moved out under the lock, so a second Stop finds nothing to join. The join itself
            // happens unlocked, because the worker needs the mutex to finish.
            worker = std::move(thread_);
        }
        worker.join();
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
            // Tasks still queued when Stop is called are run first; the thread ends only on an
            // empty queue.
            if (tasks_.empty()) return;  // stopping, and nothing left to run
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            // The running task has already left the queue, so an empty queue alone would let Drain
            // return too early.
            busy_ = true;
            lock.unlock();
            try {
                task();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "Exception in the UI thread task: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "Exception in the UI thread task\n");
            }
            lock.lock();
            busy_ = false;
            if (tasks_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> tasks_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
};

struct ObjectState {
    std::mutex mutex;
    // One counter serves maps and proxies: a first map gets 1 and a proxy made next gets 2. Reset
    // does not rewind it, so old handles stay unknown.
    int nextId = 1;
    std::map<int, std::map<std::string, std::string>> maps;
    // Shared so that a call in progress keeps its handler alive through a Reset, and so that each
    // call runs the same handler object with its state.
    std::map<int, std::shared_ptr<JavaObjects::ProxyHandler>> proxies;
    bool failPut = false;
};

ObjectState& S() {
    static ObjectState state;
    return state;
}

UiThread& Ui() {
    static UiThread thread;
    return thread;
}

constexpr const char* kHashMap = "java.util.HashMap";

}  // namespace

JavaObject JavaObjects::NewHashMap() {
    std::lock_guard lock(S().mutex);
    const int id = S().nextId++;
    S().maps[id];
    return JavaObject{kHashMap, id};
}

void JavaObjects::Put(const JavaObject& map, const std::string& key, const std::string& value) {
    std::lock_guard lock(S().mutex);
    auto it = S().maps.find(map.id);
    // The class name is checked besides the id, as objects numbered elsewhere can carry the same
    // id.
    if (map.className != kHashMap || it == S().maps.end()) {
        throw JavaException("java.lang.ClassCastException", map.className + " is no java.util.HashMap");
    }
    // Comes after the type check, so a handle that is no map still gets ClassCastException while
    // put is made to fail.
    if (S().failPut) throw JavaException("java.lang.UnsupportedOperationException", "put");
    it->second[key] = value;
}

std::optional<std::map<std::string, std::string>> JavaObjects::MapOf(const JavaObject& map) {
    std::lock_guard lock(S().mutex);
    auto it = S().maps.find(map.id);
    if (map.className != kHashMap || it == S().maps.end()) return std::nullopt;
    return it->second;
}

JavaObject JavaObjects::NewProxy(const std::string& interfaceName, ProxyHandler handler) {
    std::lock_guard lock(S().mutex);
    const int id = S().nextId++;
    S().proxies[id] = std::make_shared<ProxyHandler>(std::move(handler));
    return JavaObject{interfaceName, id};
}

JavaResult JavaObjects::InvokeProxy(const JavaObject& proxy, const std::string& method, const JavaArgs& args) {
    std::shared_ptr<ProxyHandler> handler;
    {
        std::lock_guard lock(S().mutex);
        auto it = S().proxies.find(proxy.id);
        if (it == S().proxies.end()) throw JavaException("java.lang.NullPointerException", "no such proxy");
        handler = it->second;
    }
    // Exceptions pass through as thrown, with no wrapping in RuntimeException, and the result's
    // kind is not checked.
    return (*handler)(method, args);
}

// The activity is ignored; tasks for any activity share the one queue.
void JavaObjects::RunOnUiThread(const JavaObject& /*activity*/, std::function<void()> task) { Ui().Post(std::move(task)); }

void JavaObjects::DrainUiThread() { Ui().Drain(); }

void JavaObjects::FailPut(bool fail) {
    std::lock_guard lock(S().mutex);
    S().failPut = fail;
}

void JavaObjects::Reset() {
    // Done before taking the table's mutex, which a remaining task may need, and before clearing,
    // so that such a task still finds its maps and proxies.
    Ui().Drain();
    Ui().Stop();
    std::lock_guard lock(S().mutex);
    S().maps.clear();
    S().proxies.clear();
    S().failPut = false;
}

}  // namespace sdk
