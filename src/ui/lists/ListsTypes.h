// Every type of the recycling lists that declares itself, registered by name in one go.
#pragma once

namespace Framework {

void RegisterListsTypes();

}  // namespace Framework
