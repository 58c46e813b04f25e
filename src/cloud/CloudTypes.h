// Every type of the publisher cloud services that declares itself, registered by name in one go.
#pragma once

namespace Halvane {

void RegisterCloudTypes();

}  // namespace Halvane
