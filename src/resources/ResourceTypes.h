// Every type of the resources subsystem that declares itself, registered by name in one go.
#pragma once

namespace Framework {

void RegisterResourceTypes();

}  // namespace Framework
