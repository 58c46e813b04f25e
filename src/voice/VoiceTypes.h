// Every type of voice chat that declares itself, registered by name in one go.
#pragma once

namespace QuorrelMobileGaming {

void RegisterVoiceTypes();

}  // namespace QuorrelMobileGaming
