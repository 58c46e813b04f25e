// Test control of web requests: makes requests to matching URLs slow or failing without a network.
// Only tests use it; with nothing injected, requests go to the network unchanged.
#pragma once

#include <optional>
#include <string>

namespace engine {

struct WebRequestFault {
    // Whole-URL pattern; "*" matches any run of characters ("http://cdn/*.data").
    std::string urlPattern{};
    // The transfer starts (or fails) this many seconds late; the request's time-out still applies.
    double delaySeconds = 0;
    // Non-empty: the request fails with this error text instead of going to the network.
    std::string error{};
    // With an error: 0 for a connection error, else the HTTP status of a protocol error.
    long responseCode = 0;
    // How many requests the fault applies to; -1 for every one.
    int uses = -1;
};

class WebRequestTestControl {
public:
    // A request takes the first matching fault that has uses left, when its transfer starts.
    static int Inject(WebRequestFault fault);
    static void Remove(int id);
    static void Clear();
};

namespace detail {
// The fault for a request to `url` that is starting, using it up by one; none when nothing matches.
std::optional<WebRequestFault> TakeWebRequestFault(const std::string& url);
}  // namespace detail

}  // namespace engine
