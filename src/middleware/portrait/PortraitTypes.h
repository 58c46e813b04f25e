// Every type of the portrait runtime stand-in that declares itself, registered by name in one go.
#pragma once

namespace mw::portrait {

void RegisterPortraitTypes();

}  // namespace mw::portrait
