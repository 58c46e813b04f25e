/*
 * Writes the asset code's messages to stderr, one line each, tagged by severity.
 */
#include "engine/AssetLog.h"

#include <cstdio>

namespace engine::detail {

void AssetLogError(const std::string& message) { std::fprintf(stderr, "[error] %s\n", message.c_str()); }

void AssetLogWarning(const std::string& message) { std::fprintf(stderr, "[warning] %s\n", message.c_str()); }

}  // namespace engine::detail
