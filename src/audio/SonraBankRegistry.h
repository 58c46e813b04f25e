// The bank operations the sound manager adds to the audio middleware's runtime manager, over the
// runtime manager's table of loaded banks (name → bank and reference count). Scripts reach them as
// members of SonraIntegration.RuntimeManager. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "bindings/DelegateCatalogue.h"
#include "middleware/audio/Sonra.h"

namespace Kiv {

class SonraBankRegistry {
public:
    using GetBankPath = Delegates::SonraIntegration_RuntimeManager_GetBankPath;

    // Turns a bank name into the path of its file. The sound manager installs its own when it
    // wakes; until a hook is set no bank can be loaded by name.
    static GetBankPath getBankPath;

    // A registered bank gains one reference (and its sample data when loadSamples). Otherwise its
    // file is loaded with the flags and registered: Ok → one reference, "already loaded" → two,
    // any other result throws mw::audio::BankLoadException. A non-blocking load that the
    // middleware accepts is registered while it still loads.
    static void LoadBank(const std::string& bankName, bool loadSamples = false,
                         mw::audio::studio::LoadBankFlags flags = mw::audio::studio::LoadBankFlags::Normal);
    // Unloads and forgets every registered bank not named in excludedBankNames, however many
    // references it holds.
    static void UnloadAllBanks(const std::vector<std::string>& excludedBankNames);
    // Whether a registered bank is still loading itself (its sample data does not count).
    static bool AnyBankSelfLoading();
};

}  // namespace Kiv
