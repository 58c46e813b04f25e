// The audio middleware's engine integration: a self-creating component that owns the studio
// system (created when it wakes, updated once a frame with the unscaled frame time, released when
// it is destroyed) and the table of loaded banks by name with their reference counts. Main thread.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "engine/Component.h"
#include "middleware/audio/Sonra.h"

namespace mw::audio {

// A bank that could not be loaded: the file path and the middleware's result.
class BankLoadException : public std::runtime_error {
public:
    BankLoadException(std::string path, Result result);
    const std::string& path() const { return path_; }
    Result result() const { return result_; }

private:
    std::string path_;
    Result result_;
};

// An event path that no loaded bank holds.
class EventNotFoundException : public std::runtime_error {
public:
    explicit EventNotFoundException(std::string path);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class RuntimeManager : public engine::Component {
    KIV_TYPE(RuntimeManager, engine::Component, "SonraIntegration.RuntimeManager")

    struct LoadedBank {
        studio::Bank bank;
        int refCount = 0;
    };

    // The manager, spawned on a scene object of its own (kept across scene loads) on first use;
    // null when no player runs or once it has shut down.
    static RuntimeManager* Instance();
    static bool IsInitialized();

    // The systems of the running manager (invalid handles when there is none).
    static studio::System StudioSystem();
    static CoreSystem GetCoreSystem();

    // The loaded banks by name. Throws std::logic_error when no manager can run.
    static std::map<std::string, LoadedBank>& LoadedBanks();
    static bool HasBankLoaded(const std::string& bankName);
    // Records the answer of a bank-file load under the bank's name, as the integration does for
    // every load: Ok counts one reference (and starts the sample-data load when asked),
    // ErrEventAlreadyLoaded counts two (the middleware holds the bank twice), any other result
    // throws BankLoadException(path, result). A name already registered gains one reference.
    static void RegisterBankLoad(const std::string& bankName, const std::string& path, Result result,
                                 studio::Bank bank, bool loadSamples);

    // The path the editor loads a bank from: the package folder, the bank name and ".bank".
    static std::string DefaultBankPath(const std::string& bankName);

    // A new instance of the event; EventNotFoundException when no loaded bank holds it.
    static studio::EventInstance CreateInstance(const std::string& eventPath);
    // Blocks until every pending sample-data load has finished.
    static void WaitForAllSampleLoading();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    studio::System studio_;
    std::map<std::string, LoadedBank> banks_;
};

}  // namespace mw::audio
