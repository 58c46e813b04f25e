// Makes the entry components known to scene descriptions by name.
#pragma once

namespace Kiv {

void RegisterEntryTypes();

}  // namespace Kiv
