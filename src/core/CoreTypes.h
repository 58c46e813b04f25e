// Every type of the core utilities that declares itself, registered by name in one go (the
// start-up runs it before the first scene loads).
#pragma once

namespace Framework {

void RegisterCoreTypes();

}  // namespace Framework
