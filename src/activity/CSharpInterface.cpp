#include "activity/CSharpInterface.h"

#include "activity/Logger.h"
#include "activity/TessalySettings.h"

namespace com::quorrel::tessaly {

void CSharpInterface::ExecuteLuaCallback(std::uint32_t callId, const std::string& jsonStr) {
    if (TessalySettings::IsDebug) Logger::Log("回调Lua, callId " + std::to_string(callId) + ": \n" + jsonStr);
    // No script state runs yet to take the answer: it is dropped.
}

// No script state runs yet to take the command: it is dropped.
void CSharpInterface::GameCallLua(const std::string& /*jsonStr*/) {}

}  // namespace com::quorrel::tessaly
