// Every type of the activity module that declares itself, registered by name in one go.
#pragma once

namespace com::quorrel::tessaly {

void RegisterActivityTypes();

}  // namespace com::quorrel::tessaly
