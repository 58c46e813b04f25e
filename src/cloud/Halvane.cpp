/*
 * Connects the game to the native cloud libraries: it starts the SDK, pumps the base library each
 * frame and carries log lines and network notices back to handlers. Creating the facade creates Qw
 * and hooks up the native network notice; Initialize then hands over the encoded build record,
 * which CreateConnector requires. Network notices travel from the native callback through Qw's
 * event to NetworkService, which raises them again for its own handlers. Log lines may arrive on
 * another thread, so their handler is shared under a mutex.
 */
#include "cloud/Halvane.h"

#include <chrono>
#include <ctime>
#include <stdexcept>

#include "bindings/NamedEntries.h"
#include "cloud/Account.h"
#include "cloud/HalvaneConnector.h"
#include "cloud/LockStep.h"
#include "cloud/NativeLibrary.h"
#include "engine/Debug.h"
#include "sdk/NativeCloudApi.h"

namespace Halvane {

namespace {

const NativeEntry<decltype(halvane_init)> kInit{NativeLibrary::Halvane, "halvane_init"};
const NativeEntry<decltype(halvane_setDrovelLogger)> kSetLogger{NativeLibrary::Halvane, "halvane_setDrovelLogger"};
const NativeEntry<decltype(halvane_switchplugin)> kSwitchPlugin{NativeLibrary::Halvane, "halvane_switchplugin"};
const NativeEntry<decltype(halvane_get_connector_factory_instance)> kConnectorFactory{
    NativeLibrary::Halvane, "halvane_get_connector_factory_instance"};
const NativeEntry<decltype(halvane_setUserInfo)> kSetUserInfo{NativeLibrary::Halvane, "halvane_setUserInfo"};
const NativeEntry<decltype(halvane_utils_get_res_id)> kGetResId{NativeLibrary::Halvane, "halvane_utils_get_res_id"};
const NativeEntry<decltype(ostrel_target_vantor_enable_ui_update)> kEnableUiUpdate{
    NativeLibrary::Ostrel, "ostrel_target_vantor_enable_ui_update"};
const NativeEntry<decltype(ostrel_target_vantor_update)> kPump{NativeLibrary::Ostrel, "ostrel_target_vantor_update"};
const NativeEntry<decltype(ostrel_network_GetNetworkState)> kGetNetworkState{NativeLibrary::Ostrel,
                                                                             "ostrel_network_GetNetworkState"};
const NativeEntry<decltype(ostrel_network_SetNetworkChangedCallback)> kSetNetworkCallback{
    NativeLibrary::Ostrel, "ostrel_network_SetNetworkChangedCallback"};

std::unique_ptr<IHalvane>& InstanceSlot() {
    static std::unique_ptr<IHalvane> instance;
    return instance;
}

}  // namespace

// --- IHalvane -----------------------------------------------------------------------------------

IHalvane& IHalvane::Instance() {
    std::unique_ptr<IHalvane>& slot = InstanceSlot();
    // Constructing the Halvane also creates Qw and makes its native subscription, so the first
    // call has those side effects.
    if (!slot) slot = std::make_unique<Halvane>();
    return *slot;
}

void IHalvane::ResetForTesting() {
    InstanceSlot().reset();
    // The network service goes before Qw because its destructor unsubscribes from the live Qw;
    // with Qw gone first it would find an empty slot and skip that.
    NetworkService::ResetForTesting();
    Halvane::ResetLogger();
    Qw::ResetForTesting();
    LockStep::LockSteper::ResetForTesting();
    ResetAccountsForTesting();
    HalvaneCommon::Reset();
    ADebug::SetLevel(ADebug::LogPriority::Info);
}

// --- Halvane ------------------------------------------------------------------------------------

Halvane::Halvane() { Qw::Instance()->Initialize(); }

Halvane::~Halvane() = default;

void Halvane::SetLogger(LogPriority priority, LogHandler handler) {
    switch (priority) {
        case LogPriority::Event: ADebug::SetLevel(ADebug::LogPriority::Event); break;
        case LogPriority::Error: ADebug::SetLevel(ADebug::LogPriority::Error); break;
        case LogPriority::None: ADebug::SetLevel(ADebug::LogPriority::None); break;
        default: ADebug::SetLevel(ADebug::LogPriority::Info); break;
    }
    {
        std::lock_guard lock(logMutex_);
        // The lock ends with this block, before the native call: the mutex is not recursive, so a
        // line logged on this thread from inside halvane_setDrovelLogger would deadlock in the
        // relay if it were still held.
        logEvent_ = handler ? std::make_shared<const LogHandler>(std::move(handler)) : nullptr;
    }
    kSetLogger(static_cast<std::int32_t>(priority), &OnDrovelLogDelegate);
}

void Halvane::OnDrovelLogDelegate(std::int32_t priority, const char* text) {
    std::shared_ptr<const LogHandler> handler;
    {
        std::lock_guard lock(logMutex_);
        // The shared pointer keeps the handler alive while it runs, even if SetLogger swaps it
        // meanwhile, and calling it outside the lock lets it call SetLogger itself. A handler just
        // replaced may therefore still be finishing a line.
        handler = logEvent_;
    }
    if (handler) (*handler)(static_cast<LogPriority>(priority), text == nullptr ? std::string_view() : text);
}

void Halvane::ResetLogger() {
    std::lock_guard lock(logMutex_);
    logEvent_.reset();
}

Result Halvane::Initialize(std::shared_ptr<const InitializeInfo> info) {
    HalvaneCommon::initializeInfo = info;
    if (!info) throw std::invalid_argument("DrovelInfo could not be null!!");
    std::vector<std::uint8_t> bytes;
    if (!info->Encode(bytes)) return Result(ErrorCode::InnerError);
    // A login adapter that the game may carry installs itself before the SDK starts.
    if (auto install = Framework::NamedEntries::Find<void()>("Halvane.Mirelle.MirelleAdapter", "InnerInstall")) {
        install();
    }
    const std::int32_t code = kInit(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return Result(static_cast<ErrorCode>(code));
}

bool Halvane::SwitchPlugin(const std::string& pluginName) { return kSwitchPlugin(pluginName.c_str()); }

std::shared_ptr<IConnector> Halvane::CreateConnector(ConnectorType type, bool manualUpdate, bool autoReconnect,
                                                     bool autoLogin) {
    if (!HalvaneCommon::initializeInfo) throw std::logic_error("IHalvane.Instance.Initialize must be called first!");
    return DrovelObject::Create<HalvaneConnector>(type, manualUpdate, autoReconnect, autoLogin);
}

void Halvane::DestroyConnector(const std::shared_ptr<IConnector>& connector) {
    // The cast yields null for a null or foreign connector, which is then ignored. Destroy only
    // marks the object; the manager drops it from its tables at the next frame, and the caller's
    // shared pointer still keeps it alive.
    if (auto* object = dynamic_cast<HalvaneConnector*>(connector.get())) object->Destroy();
}

std::shared_ptr<IAccountService> Halvane::GetAccountService() { return DrovelAccountService::Instance(); }

void* Halvane::GetConnectorFactory() { return kConnectorFactory(); }

void Halvane::SetUserInfo(const UserInfo* info) {
    if (info == nullptr) return;
    std::vector<std::uint8_t> bytes;
    // A record that fails to encode is not sent. The byte buffer lives only until this function
    // returns.
    if (info->Encode(bytes)) kSetUserInfo(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// --- HalvaneCommon ------------------------------------------------------------------------------

std::shared_ptr<const InitializeInfo> HalvaneCommon::initializeInfo;
std::uint32_t HalvaneCommon::msgSeq = 1;

std::uint32_t HalvaneCommon::MsgSeq() {
    // Starting from 1 and stepping by 2 gives 3, 5, 7 and so on, and the numbers stay odd across
    // overflow: 4294967295 is followed by 1.
    msgSeq += 2;
    return msgSeq;
}

void HalvaneCommon::Reset() {
    initializeInfo.reset();
    msgSeq = 1;
}

// --- Qw -----------------------------------------------------------------------------------------

std::shared_ptr<Qw>& Qw::Slot() {
    static std::shared_ptr<Qw> instance;
    return instance;
}

const std::shared_ptr<Qw>& Qw::Instance() {
    std::shared_ptr<Qw>& slot = Slot();
    // The slot is what keeps Qw alive, since the manager holds no owning reference. Create, rather
    // than a bare make_shared, is needed so that Qw joins the frame updates.
    if (!slot) slot = DrovelObject::Create<Qw>();
    return slot;
}

void Qw::ResetForTesting() { Slot().reset(); }

// Separate from creation: a Qw made through Instance alone has not subscribed to native notices.
// The callback is static and carries no object, so onNetworkChanged finds its Qw through the slot.
void Qw::Initialize() {
    kEnableUiUpdate();
    kSetNetworkCallback(&onNetworkChanged);
}

void Qw::OnUpdate(float) { kPump(); }

NetworkState Qw::GetNetworkState() { return static_cast<NetworkState>(kGetNetworkState()); }

std::uint64_t Qw::AddNetworkChangedHandler(NetworkStateChangedNotify handler) {
    return networkChanged_.Add(std::move(handler));
}

void Qw::RemoveNetworkChangedHandler(std::uint64_t id) { networkChanged_.Remove(id); }

void Qw::onNetworkChanged(std::int32_t state) {
    // Reads the slot instead of calling Instance, so a notice that arrives after a reset is
    // dropped rather than creating a new Qw.
    const std::shared_ptr<Qw>& qw = Slot();
    if (qw) qw->networkChanged_.Raise("Qw.QWNetworkChangedEvent", static_cast<NetworkState>(state));
}

const engine::TypeInfo* Qw::GetType(std::string_view className) {
    return engine::TypeRegistry::Instance().Find(className);
}

// --- NetworkService ----------------------------------------------------------------------------

namespace {
std::unique_ptr<NetworkService>& NetworkServiceSlot() {
    static std::unique_ptr<NetworkService> instance;
    return instance;
}
}  // namespace

NetworkService& NetworkService::Instance() {
    auto& slot = NetworkServiceSlot();
    if (!slot) slot.reset(new NetworkService());
    return *slot;
}

NetworkService::NetworkService() {
    qwHandler_ = Qw::Instance()->AddNetworkChangedHandler([this](NetworkState state) {
        std::vector<Qw::NetworkStateChangedNotify> handlers;
        {
            // Copying under the lock and calling after its release lets a handler add or remove
            // handlers without deadlock. Such a change counts from the next notice; a handler
            // removed midway is still called in this round.
            std::lock_guard lock(mutex_);
            for (const auto& [id, fn] : handlers_) handlers.push_back(fn);
        }
        for (const auto& fn : handlers) fn(state);
    });
}

NetworkService::~NetworkService() {
    if (const auto& qw = Qw::Slot()) qw->RemoveNetworkChangedHandler(qwHandler_);
}

std::uint64_t NetworkService::AddNetworkChangedHandler(Qw::NetworkStateChangedNotify handler) {
    std::lock_guard lock(mutex_);
    handlers_.emplace_back(nextId_, std::move(handler));
    return nextId_++;
}

void NetworkService::RemoveNetworkChangedHandler(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    // Ids count up and are not handed out again, so an unknown or already removed id matches
    // nothing.
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
}

void NetworkService::ResetForTesting() { NetworkServiceSlot().reset(); }

// --- ADebug -------------------------------------------------------------------------------------

namespace {

std::string Stamped(std::string_view message) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // Only the part below one second is kept: 1700000000042 ms leaves 42, which %03d below pads to
    // "042".
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    char buf[40];
    const std::size_t n = std::strftime(buf, sizeof buf, "[%Y-%m-%d %H:%M:%S:", &local);
    std::string out(buf, n);
    char msText[8];
    std::snprintf(msText, sizeof msText, "%03d] ", static_cast<int>(ms));
    out += msText;
    out += message;
    return out;
}

}  // namespace

void ADebug::Log(std::string_view message) {
    // Levels compare by number, so a message passes when the level is at or below its own: at
    // Event (1), Log is silent while LogEvent and LogError write, and None (3) silences all three.
    if (Level() <= LogPriority::Info) engine::Debug::Log(Stamped(message));
}

void ADebug::LogEvent(std::string_view message) {
    if (Level() <= LogPriority::Event) engine::Debug::Log(Stamped(message));
}

void ADebug::LogError(std::string_view message) {
    if (Level() <= LogPriority::Error) engine::Debug::LogError(Stamped(message));
}

// --- AndroidResourceTools -----------------------------------------------------------------------

std::int32_t AndroidResourceTools::GetResourceID(const std::string& resourceName, const std::string& typeName) {
    // The kind must match exactly, case included; any other gives 0 without a native call.
    for (const char* kind : {AndroidResourceType::ID, AndroidResourceType::Layout, AndroidResourceType::Drawable,
                             AndroidResourceType::Menu, AndroidResourceType::String, AndroidResourceType::Style}) {
        if (typeName == kind) return kGetResId(resourceName.c_str(), typeName.c_str());
    }
    return 0;
}

}  // namespace Halvane
