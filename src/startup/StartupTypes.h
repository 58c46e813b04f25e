// Every type of the start-up and script host that declares itself, registered by name in one go
// (the entry components have their own list in entry/EntryTypes.h).
#pragma once

namespace Framework {

void RegisterStartupTypes();

}  // namespace Framework
