// Every networking type that declares itself, registered by name in one go.
#pragma once

namespace Framework {

void RegisterNetTypes();

}  // namespace Framework
