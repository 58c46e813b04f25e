// The one place where the text utilities (word filter, character tables) write log lines.
// Prints to stderr for now; meant to forward to the client's logger once it exists.
#pragma once

#include <string_view>

namespace Framework::textlog {

void Warning(std::string_view message);

}  // namespace Framework::textlog
