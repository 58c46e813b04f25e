// A real HTTP server on 127.0.0.1 in a thread of its own, for tests of the client's web layers.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace kivtest {

// Serves `server` (its routes already set) on a free port of 127.0.0.1 (or on `fixedPort`) from
// `thread`; returns the port, or a value <= 0 when no port could be bound. One request per
// connection, so that stopping never waits for idle keep-alive connections of the client's
// connection cache.
inline int StartHttpServer(httplib::Server& server, std::thread& thread, int fixedPort = 0) {
    server.set_keep_alive_max_count(1);
    const int port = fixedPort > 0 ? (server.bind_to_port("127.0.0.1", fixedPort) ? fixedPort : -1)
                                   : server.bind_to_any_port("127.0.0.1");
    thread = std::thread([&server] { server.listen_after_bind(); });
    // stop() is ignored until the server runs.
    if (port > 0) {
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return port;
}

// Stops the server and waits for its thread; handlers that block must be released first.
inline void StopHttpServer(httplib::Server& server, std::thread& thread) {
    server.stop();
    if (thread.joinable()) thread.join();
}

inline std::string HttpUrl(int port, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace kivtest
