// Every type of the audio subsystem that declares itself, registered by name in one go.
#pragma once

namespace Kiv {
void RegisterSoundTypes();
}
