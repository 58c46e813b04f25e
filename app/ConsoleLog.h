// kiv-client's console: the engine's log entries printed with the client's colour tags
// ("<color=#00ff00>text</color>") turned into terminal colours, or stripped when the output is
// not a terminal (a file, a pipe, a test).
#pragma once

#include <string>
#include <string_view>

namespace kiv::app {

// The text without colour tags (ansi false) or with each tag turned into a terminal colour
// sequence (ansi true). Tags it does not know stay as they are.
std::string RenderColourTags(std::string_view text, bool ansi);

// Replaces the engine's own console printing for the life of the object.
class ConsoleLog {
public:
    ConsoleLog();
    ~ConsoleLog();
    ConsoleLog(const ConsoleLog&) = delete;
    ConsoleLog& operator=(const ConsoleLog&) = delete;

private:
    int handler_ = 0;
};

}  // namespace kiv::app
