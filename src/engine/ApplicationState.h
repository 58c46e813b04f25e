// Internal: application state that only the player changes.
#pragma once

namespace engine::detail {

// Forgets an earlier quit request (a new player starts).
void ClearQuitRequest();

}  // namespace engine::detail
