// Every type of the skeletal-animation stand-in that declares itself, registered by name in one go.
#pragma once

namespace mw::skeletal {

void RegisterSkeletalTypes();

}  // namespace mw::skeletal
