/*
 * Adds RuntimeManager to the engine's type registry when the function is called.
 */
#include "middleware/audio/AudioTypes.h"

#include "engine/Type.h"
#include "middleware/audio/RuntimeManager.h"

namespace mw::audio {

void RegisterAudioTypes() { engine::RegisterType<RuntimeManager>(); }

}  // namespace mw::audio
