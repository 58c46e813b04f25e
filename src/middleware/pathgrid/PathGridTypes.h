// Every type of the grid path-finding package that declares itself, registered by name in one go.
#pragma once

namespace mw::pathgrid {

void RegisterPathGridTypes();

}  // namespace mw::pathgrid
