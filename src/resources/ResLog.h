// The one place the resource code logs through. Every line of this folder goes through these
// calls, so the destination (console and log files) is chosen here and nowhere else.
#pragma once

#include <string_view>

namespace Framework::reslog {

// The general log switch: callers that build costly info lines test it first.
bool enableLog();
void SetEnableLog(bool enabled);

// Info line (only while enableLog is set).
void Log(std::string_view msg);
void LogWarn(std::string_view msg);
void LogError(std::string_view msg);
// A line of the resource log (only while enableLog is set).
void LogResource(std::string_view msg);

}  // namespace Framework::reslog
