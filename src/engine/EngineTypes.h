// Every engine type that declares itself, registered by name in one go. The type registry runs
// this before it answers its first look-up, so scenes, prefabs and scripts find every engine type
// by name whether or not C++ has touched it yet.
#pragma once

namespace engine {

void RegisterEngineTypes();

}  // namespace engine
