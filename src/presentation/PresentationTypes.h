// Every type of the presentation subsystem that declares itself, registered by name in one go.
#pragma once

namespace Kiv {

void RegisterPresentationTypes();

}  // namespace Kiv
