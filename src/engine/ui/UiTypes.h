// Makes every user-interface type known to the type registry by name, so that scenes, prefabs and
// scripts can add them before any C++ code has touched them.
#pragma once

namespace engine {

void RegisterUiTypes();

}  // namespace engine
