// The audio middleware's types, registered by name for scenes and scripts.
#pragma once

namespace mw::audio {
void RegisterAudioTypes();
}
