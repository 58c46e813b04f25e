/*
 * Loads and drops banks by name, with the runtime manager's table as the record of what is loaded.
 * A load checks that table first, then asks the path hook for the file, and leaves the judging of
 * the middleware's result to RegisterBankLoad.
 */
#include "audio/SonraBankRegistry.h"

#include <algorithm>
#include <stdexcept>

#include "core/CLogger.h"
#include "middleware/audio/RuntimeManager.h"

namespace Kiv {

using mw::audio::RuntimeManager;
using mw::audio::studio::LoadingState;

SonraBankRegistry::GetBankPath SonraBankRegistry::getBankPath;

void SonraBankRegistry::LoadBank(const std::string& bankName, bool loadSamples, mw::audio::studio::LoadBankFlags flags) {
    if (RuntimeManager::HasBankLoaded(bankName)) {
        // Nothing is loaded here, so path and bank handle stay empty.
        RuntimeManager::RegisterBankLoad(bankName, {}, mw::audio::Result::Ok, {}, loadSamples);
        return;
    }
    if (!getBankPath) throw std::logic_error("SonraIntegration.RuntimeManager.LoadBank: no bank path hook to find bank " + bankName);
    // A hook that finds no path yields an empty one, and the load is still attempted.
    const std::string path = getBankPath(bankName).value_or("");
    mw::audio::studio::Bank bank;
    const mw::audio::Result result = RuntimeManager::StudioSystem().LoadBankFile(path, flags, bank);
    RuntimeManager::RegisterBankLoad(bankName, path, result, bank, loadSamples);
}

void SonraBankRegistry::UnloadAllBanks(const std::vector<std::string>& excludedBankNames) {
    auto& banks = RuntimeManager::LoadedBanks();
    std::vector<std::string> unloaded;
    for (auto& [name, loaded] : banks) {
        if (std::find(excludedBankNames.begin(), excludedBankNames.end(), name) != excludedBankNames.end()) continue;
        Framework::CLogger::Log("SonraIntegration.RuntimeManager.UnloadAllBanks: unloading bank " + name);
        loaded.bank.Unload();
        unloaded.push_back(name);
    }
    // Erasing inside the loop above would invalidate its iterator, so the names are collected
    // first.
    for (const std::string& name : unloaded) banks.erase(name);
}

bool SonraBankRegistry::AnyBankSelfLoading() {
    if (RuntimeManager::Instance() == nullptr) return false;
    for (const auto& [name, loaded] : RuntimeManager::LoadedBanks()) {
        LoadingState state{};
        // A bank whose state cannot be read counts as not loading, so it cannot hold up a waiting
        // routine.
        if (loaded.bank.GetLoadingState(state) == mw::audio::Result::Ok && state == LoadingState::Loading) return true;
    }
    return false;
}

}  // namespace Kiv
