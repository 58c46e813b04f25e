// Every type of hot update and downloads that declares itself, registered by name in one go.
#pragma once

namespace Framework::Download {

void RegisterUpdateTypes();

}  // namespace Framework::Download
