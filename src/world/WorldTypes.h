// Every type of the world subsystem that declares itself, registered by name in one go.
#pragma once

namespace Framework {

void RegisterWorldTypes();

}  // namespace Framework
