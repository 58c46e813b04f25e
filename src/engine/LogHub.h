// Internal: the list of log-message handlers behind Application::AddLogHandler.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/Debug.h"

namespace engine::detail {

class LogHub {
public:
    using Handler = std::function<void(const std::string&, const std::string&, LogType)>;
    static int Add(Handler handler);
    // After it returns, the handler runs no more on any thread (a call in flight on another
    // thread is waited for).
    static void Remove(int id);
    static void Raise(std::string_view message, std::string_view stackTrace, LogType type);
    static void Clear();
};

}  // namespace engine::detail
