// Every type of the diagnostics and native service bridges that declares itself, registered by
// name in one go.
#pragma once

namespace Framework {

void RegisterPlatformTypes();

}  // namespace Framework
