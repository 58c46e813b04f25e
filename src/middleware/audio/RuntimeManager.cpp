/*
 * Keeps one audio manager component for the running game and hands out its studio system, its
 * reference-counted bank table and new event instances. Most static entry points reach it through
 * Instance, which creates the component on demand; Awake then records it as the current one and
 * starts the studio system. Update advances that system, and OnDestroy releases it and gives up
 * the current slot.
 */
#include "middleware/audio/RuntimeManager.h"

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace mw::audio {

namespace {

engine::Ref<RuntimeManager>& Current() {
    static engine::Ref<RuntimeManager> current;
    return current;
}

RuntimeManager& Require() {
    RuntimeManager* m = RuntimeManager::Instance();
    if (m == nullptr) throw std::logic_error("the audio runtime is not running");
    return *m;
}

}  // namespace

// The base is initialised first, so the message copies path before the member initialiser moves it
// away.
BankLoadException::BankLoadException(std::string path, Result result)
    : std::runtime_error("Sonra bank load failed: " + path + " (" + ResultText(result) + ")"),
      path_(std::move(path)),
      result_(result) {}

EventNotFoundException::EventNotFoundException(std::string path)
    : std::runtime_error("Sonra event not found: " + path), path_(std::move(path)) {}

RuntimeManager* RuntimeManager::Instance() {
    if (RuntimeManager* m = Current().Get()) return m;
    engine::Player* player = engine::Player::Current();
    // Without a running player nothing is created and callers get null, so a call during shutdown
    // cannot bring the manager back.
    if (player == nullptr || player->isShutDown() || !engine::Application::isPlaying()) return nullptr;
    engine::SceneObject* object = engine::SceneObject::Create("Sonra Runtime Manager");
    engine::SceneObject::DontDestroyOnLoad(object);
    object->AddComponent<RuntimeManager>();
    return Current().Get();
}

// Reads the current slot directly, so asking never creates the manager; also false when Awake
// failed to start the system.
bool RuntimeManager::IsInitialized() {
    RuntimeManager* m = Current().Get();
    return m != nullptr && m->studio_.IsValid();
}

studio::System RuntimeManager::StudioSystem() {
    RuntimeManager* m = Instance();
    return m != nullptr ? m->studio_ : studio::System{};
}

CoreSystem RuntimeManager::GetCoreSystem() {
    CoreSystem core;
    StudioSystem().GetCoreSystem(core);
    return core;
}

std::map<std::string, RuntimeManager::LoadedBank>& RuntimeManager::LoadedBanks() { return Require().banks_; }

bool RuntimeManager::HasBankLoaded(const std::string& bankName) {
    RuntimeManager* m = Instance();
    return m != nullptr && m->banks_.count(bankName) != 0;
}

void RuntimeManager::RegisterBankLoad(const std::string& bankName, const std::string& path, Result result,
                                      studio::Bank bank, bool loadSamples) {
    auto& banks = LoadedBanks();
    auto it = banks.find(bankName);
    // A known name only gains a reference, 1 becoming 2; result, path and bank are then ignored,
    // so even a failed result does not throw.
    if (it != banks.end()) {
        ++it->second.refCount;
        if (loadSamples) it->second.bank.LoadSampleData();
        return;
    }
    if (result == Result::Ok) {
        banks[bankName] = LoadedBank{bank, 1};
        if (loadSamples) bank.LoadSampleData();
    } else if (result == Result::ErrEventAlreadyLoaded) {
        banks[bankName] = LoadedBank{bank, 2};
    } else {
        throw BankLoadException(path, result);
    }
}

std::string RuntimeManager::DefaultBankPath(const std::string& bankName) {
    const std::string ext = ".bank";
    // The size test comes first: for "ab" the subtraction 2 - 5 would wrap and compare would
    // throw. "Music" gains the extension, "Music.bank" stays unchanged.
    const bool hasExt = bankName.size() >= ext.size() && bankName.compare(bankName.size() - ext.size(), ext.size(), ext) == 0;
    return engine::Application::streamingAssetsPath() + "/" + bankName + (hasExt ? "" : ext);
}

studio::EventInstance RuntimeManager::CreateInstance(const std::string& eventPath) {
    studio::EventDescription description;
    studio::EventInstance instance;
    if (StudioSystem().GetEvent(eventPath, description) != Result::Ok ||
        description.CreateInstance(instance) != Result::Ok) {
        throw EventNotFoundException(eventPath);
    }
    return instance;
}

void RuntimeManager::WaitForAllSampleLoading() { StudioSystem().FlushSampleLoading(); }

void RuntimeManager::Awake() {
    if (Current().Get() != nullptr && Current().Get() != this) {
        throw std::logic_error("only one SonraIntegration.RuntimeManager may exist");
    }
    // Set before the system starts: if that fails, the manager stays current with an invalid
    // studio_, and Instance does not try again.
    Current() = engine::Ref<RuntimeManager>(this);
    studio::System system;
    Result r = studio::System::Create(system);
    if (r == Result::Ok) r = system.Initialize();
    if (r != Result::Ok) {
        engine::Debug::LogError("Sonra: the studio system could not start: " + ResultText(r));
        return;
    }
    studio_ = system;
}

void RuntimeManager::Update() {
    if (studio_.IsValid()) studio_.Update(engine::Time::unscaledDeltaTime());
}

void RuntimeManager::OnDestroy() {
    banks_.clear();
    if (studio_.IsValid()) studio_.Release();
    studio_ = {};
    // A duplicate rejected by Awake must not clear the slot of the manager in use.
    if (Current().Get() == this) Current().Reset();
}

}  // namespace mw::audio
