// What the activity module's own scripts reach of the module, and the two ways into those
// scripts: answers to their asynchronous calls (by call id) and commands from the game. The module's
// script state comes with its own part of the module; until it runs, both ways drop what they get.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace com::quorrel::tessaly {

class CSharpInterface {
public:
    CSharpInterface() = delete;

    // Hands an answer to the scripts' "Common.ExecuteCallback"; dropped while no script state runs
    // (the debug log shows it).
    static void ExecuteLuaCallback(std::uint32_t callId, const std::string& jsonStr);
    // Hands a command to the scripts' "Common.CommandFromGame"; dropped while no script state runs.
    static void GameCallLua(const std::string& jsonStr);
};

}  // namespace com::quorrel::tessaly
