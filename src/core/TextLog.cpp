/*
 * Passes each message to CLogger::LogWarn without changing or filtering it.
 */
#include "core/TextLog.h"

#include "core/CLogger.h"

namespace Framework::textlog {

void Warning(std::string_view message) { CLogger::LogWarn(message); }

}  // namespace Framework::textlog
