// Test control of the audio middleware stand-in: scripted bank-load results, load latencies, an
// instance ended or a callback raised on demand, injected spectra and a log of calls. Only tests
// use it; with nothing set, the stand-in behaves as documented in Sonra.h.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "middleware/audio/Sonra.h"

namespace mw::audio {

class SonraTestControl {
public:
    // LoadBankFile of exactly this path answers `result` (no bank) instead of reading the file.
    static void SetBankResult(const std::string& path, Result result);
    // Updates a non-blocking bank load takes before it is loaded (or fails); default 2, at least 1.
    static void SetBankLoadTicks(int ticks);
    // Updates a sample-data load takes; default 1, at least 1.
    static void SetSampleLoadTicks(int ticks);

    // The instance ends now as if its length had run out (Stopped callback).
    static Result EndInstance(studio::EventInstance instance);
    // Raises a callback of `type` for the instance (when its mask wants it).
    static Result RaiseCallback(studio::EventInstance instance, studio::EventCallbackType type);

    // The spectrum the bus's channel group carries from now on: one array per channel. Empty
    // removes it (silence).
    static void InjectSpectrum(const std::string& busPath, std::vector<std::vector<float>> channels);

    // Calls made so far, one line each ("LoadBankFile banks/ui.bank 1", "Start event:/ui/click").
    static std::vector<std::string> Calls();
    static void ClearCalls();

    // Blocks until the callback thread has run every callback queued so far.
    static void WaitForCallbacks();
    // The callback thread's id (a default id while no system runs).
    static std::thread::id CallbackThreadId();

    // Back to the defaults; results, spectra and the call log cleared.
    static void Reset();
};

}  // namespace mw::audio
