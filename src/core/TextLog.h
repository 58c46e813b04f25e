// The one place where the text utilities (word filter, character tables) write log lines.
// Warnings go to the client log (CLogger) at warning level.
#pragma once

#include <string_view>

namespace Framework::textlog {

void Warning(std::string_view message);

}  // namespace Framework::textlog
