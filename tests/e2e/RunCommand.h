// Runs a shell command for a test: its standard output, and its exit status.
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace kivtest {

inline std::string RunCommand(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    status = ::pclose(pipe);
    return out;
}

}  // namespace kivtest
