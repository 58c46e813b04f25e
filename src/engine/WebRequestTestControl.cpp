/*
 * Holds injected faults in one process-wide list under a mutex, since a transfer may ask for its
 * fault on another thread than the one that injects. Entries are tried in order of injection, and
 * a transfer gets a copy, so removing a fault later doesn't affect a request that already took it.
 */
#include "engine/WebRequestTestControl.h"

#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

namespace {

struct Entry {
    int id;
    WebRequestFault fault;
};

struct Registry {
    std::mutex mutex;
    std::vector<Entry> entries;
    int nextId = 1;
};

Registry& R() {
    static Registry registry;
    return registry;
}

// Whole-string match where '*' stands for any run of characters.
bool Matches(std::string_view pattern, std::string_view text) {
    // On a mismatch the last "*" takes one more character and matching resumes behind it. With
    // "a*bc" and "abbc", "*" is first empty, "c" fails on the second "b", then "*" takes "b" and
    // "bc" fits.
    size_t p = 0, t = 0;
    size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

int WebRequestTestControl::Inject(WebRequestFault fault) {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    int id = r.nextId++;
    r.entries.push_back({id, std::move(fault)});
    return id;
}

void WebRequestTestControl::Remove(int id) {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.entries, [id](const Entry& e) { return e.id == id; });
}

void WebRequestTestControl::Clear() {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    r.entries.clear();
}

namespace detail {

std::optional<WebRequestFault> TakeWebRequestFault(const std::string& url) {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    for (auto& e : r.entries) {
        if (e.fault.uses == 0 || !Matches(e.fault.urlPattern, url)) continue;
        // A negative count is left alone and so never runs out; a count that reaches 0 keeps its
        // entry, which is then skipped.
        if (e.fault.uses > 0) --e.fault.uses;
        return e.fault;
    }
    return std::nullopt;
}

}  // namespace detail

}  // namespace engine
