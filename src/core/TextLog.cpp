#include "core/TextLog.h"

#include <cstdio>
#include <string>

namespace Framework::textlog {

void Warning(std::string_view message) {
    std::string line;
    line.reserve(message.size() + 8);
    line.append("[WARN] ").append(message).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace Framework::textlog
