// Every type of every subsystem that declares itself, registered by name in one go. kiv-client
// runs it before the first scene loads, so scenes, prefabs and scripts find any type by name
// whether or not C++ has touched it yet. A subsystem's new types join its own list.
#pragma once

namespace Framework {

void RegisterAllTypes();

}  // namespace Framework
