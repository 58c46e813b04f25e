/*
 * Keeps one process-wide name under a mutex and hands out copies, so a later change never alters a
 * string already returned.
 */
#include "resources/OSNames.h"

#include <mutex>

namespace Framework::resdetail {

namespace {
std::mutex g_mutex;
std::string g_runOS = kAndroid;
}  // namespace

std::string RunOS() {
    std::lock_guard lock(g_mutex);
    return g_runOS;
}

void SetRunOS(std::string name) {
    std::lock_guard lock(g_mutex);
    g_runOS = std::move(name);
}

}  // namespace Framework::resdetail
