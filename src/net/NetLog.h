// Small helpers for the networking code's log lines.
#pragma once

#include <exception>
#include <string>

namespace Framework::NetLog {

// The readable type name of an error, for log lines that name it.
std::string ErrorTypeName(const std::exception& error);

}  // namespace Framework::NetLog
