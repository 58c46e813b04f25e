// Ending the worker thread that an object owns, when the object goes away.
#pragma once

#include <thread>

namespace Framework {

// Joins `thread`; when the owner is destroyed on that very thread (its last reference dropped
// there), detaches it instead: the thread is returning and holds nothing of the owner any more.
inline void JoinWorkerThread(std::thread& thread) {
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
    } else {
        thread.join();
    }
}

}  // namespace Framework
