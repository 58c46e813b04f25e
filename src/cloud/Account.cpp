/*
 * Connects the game's account handling to the native Halvane library. Requests go out through
 * DrovelAccountService, which encodes the data where needed and calls a native entry, mostly with
 * its own object id. Outcomes come back by method name through its method table, where handlers
 * decode the bytes and raise the matching event. The reply to initialization takes its type from
 * the current plug-in, so that plug-in has to be added to PluginManager first. The service, the
 * adapter, the plug-ins and the clock are shared by the whole process.
 */
#include "cloud/Account.h"

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "cloud/Halvane.h"
#include "cloud/NativeLibrary.h"
#include "sdk/NativeCloudApi.h"

namespace Halvane {

namespace {

using Framework::CLogger;

// The entry's type and its lookup name both come from the one declared function name, so a
// misspelt name fails to compile instead of failing at lookup.
#define KIV_ENTRY(name) const NativeEntry<decltype(name)> k_##name{NativeLibrary::Halvane, #name};
KIV_ENTRY(halvane_account_initialize)
KIV_ENTRY(halvane_account_login)
KIV_ENTRY(halvane_account_logout)
KIV_ENTRY(halvane_account_refreshAtk)
KIV_ENTRY(halvane_account_reset)
KIV_ENTRY(halvane_account_getRecord)
KIV_ENTRY(halvane_account_getAppId)
KIV_ENTRY(halvane_account_IsPlatformInstalled)
KIV_ENTRY(halvane_account_IsPlatformSupportApi)
KIV_ENTRY(halvane_none_account_initialize)
KIV_ENTRY(halvane_set_account_info)
KIV_ENTRY(halvane_custom_account_adapter_install)
#undef KIV_ENTRY

std::function<std::int64_t()>& Clock() {
    // A static inside a function is built on first use, so the clock can be set or read during the
    // start-up of other sources without depending on their order. The two slots below work the
    // same way.
    static std::function<std::int64_t()> clock;
    return clock;
}

std::shared_ptr<CustomAccountAdapter>& CustomSlot() {
    static std::shared_ptr<CustomAccountAdapter> instance;
    return instance;
}

std::shared_ptr<DrovelAccountService>& ServiceSlot() {
    static std::shared_ptr<DrovelAccountService> instance;
    return instance;
}

// The difference of two numbers taken as 32 bits, wrapping as 32-bit arithmetic does.
std::int32_t Minus32(std::int64_t a, std::int64_t b) {
    // Subtracting as unsigned makes the wrap well defined, where signed overflow would not be. For
    // example, 1000 - 1060 wraps to 4294967236, which reads as -60 in 32 signed bits.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

// --- Plug-ins -----------------------------------------------------------------------------------

std::shared_ptr<DrovelBufferBase> PluginBase::CreateResponseInfo(std::int32_t) { return nullptr; }

PluginManager& PluginManager::Instance() {
    static PluginManager instance;
    return instance;
}

// Files a plug-in under its own name; a second one with the same name replaces the first.
void PluginManager::Add(std::shared_ptr<PluginBase> plugin) {
    // The name is read before the pointer is moved into the map. A null plug-in yields an empty
    // name, so the one test below rejects both cases.
    const std::string name = plugin ? plugin->GetPluginName() : std::string();
    if (name.empty()) throw std::invalid_argument("Plugin Name and plugin instance could not be empty or null");
    plugins_[name] = std::move(plugin);
}

std::shared_ptr<PluginBase> PluginManager::GetPlugin(const std::string& name) const {
    if (name.empty()) return nullptr;
    auto it = plugins_.find(name);
    return it == plugins_.end() ? nullptr : it->second;
}

std::shared_ptr<PluginBase> PluginManager::GetCurrentPlugin() const {
    // The info can still be null before initialization, in which case there is no current plug-in.
    const auto info = HalvaneCommon::initializeInfo;
    return info ? GetPlugin(info->PluginName) : nullptr;
}

// Creates the adapter on first use. The answer refers to the slot itself, so a caller who needs
// the object beyond a reset should copy the pointer.
const std::shared_ptr<CustomAccountAdapter>& CustomAccountAdapter::Instance() {
    auto& slot = CustomSlot();
    if (!slot) slot = PluginBase::Create<CustomAccountAdapter>();
    return slot;
}

bool CustomAccountAdapter::Install() {
    k_halvane_custom_account_adapter_install();
    return true;
}

// --- Records ------------------------------------------------------------------------------------

void AccountInfo::SetClock(std::function<std::int64_t()> clock) { Clock() = std::move(clock); }

// Answers seconds since the epoch from the system clock unless SetClock has installed a
// replacement; an empty function brings the system clock back.
std::int64_t AccountInfo::Now() {
    if (Clock()) return Clock()();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Answers the first token of the given type, skipping null entries, or null if there is none. The
// pointer is shared with the list, so changing the token changes this record.
std::shared_ptr<Token> AccountInfo::GetToken(TokenType type) const {
    for (const auto& token : TokenList) {
        if (token && token->Type == type) return token;
    }
    return nullptr;
}

std::int32_t AccountInfo::GetTokenLeftSeconds(TokenType type) const {
    const std::shared_ptr<Token> token = GetToken(type);
    if (!token) return 0;
    // An expiry of -1 marks a token without an end and must be caught before the subtraction,
    // which would turn it into a large negative number. Otherwise, an expiry of 1600 at time 1000
    // gives 600, and a token past its expiry gives a negative number, while a missing one gives 0.
    if (token->Expire == -1) return kNeverExpires;
    return Minus32(token->Expire, Now());
}

std::int32_t AccountInfo::GetPayTokenLeftSeconds() const {
    // On these two channels the access token stands in for the pay token, so its remaining time is
    // the one that counts.
    const bool accessChannel = Channel == ChannelType::Guest || Channel == ChannelType::Plumet;
    return GetTokenLeftSeconds(accessChannel ? TokenType::Access : TokenType::Pay);
}

void AccountInfo::Reset() {
    Channel = ChannelType::None;
    OpenId.clear();
    UserId.clear();
    Uid = 0;
    TokenList.clear();
}

// The order of the fields is the format: ReadFrom takes them back in the same order, so a new
// field must go into both methods at the same place. The other records in this file follow the
// same rule.
void AccountInfo::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(Channel);
    writer.Write(OpenId);
    writer.Write(UserId);
    writer.Write(Uid);
    writer.Write(TokenList);
}

void AccountInfo::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(Channel);
    reader.Read(OpenId);
    reader.Read(UserId);
    reader.Read(Uid);
    reader.ReadList(TokenList);
}

void CustomAccountInitInfo::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(AppId);
    writer.Write(Platform);
    writer.Write(OpenId);
    writer.Write(TokenList);
}

void CustomAccountInitInfo::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(AppId);
    reader.Read(Platform);
    reader.Read(OpenId);
    reader.ReadList(TokenList);
}

void NoneAccountInitInfo::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(AppID);
    writer.Write(OpenId);
}

void NoneAccountInitInfo::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(AppID);
    reader.Read(OpenId);
}

void WinAccountInitInfo::WriteTo(DrovelBufferWriter& writer) const {
    writer.Write(AppId);
    writer.Write(Uin);
    writer.Write(Password);
}

void WinAccountInitInfo::ReadFrom(DrovelBufferReader& reader) {
    reader.Read(AppId);
    reader.Read(Uin);
    reader.Read(Password);
}

std::string WinAccountInitInfo::ToString() const {
    // The password is deliberately absent from this text, so keep it out when adding fields.
    return GetType().FullName() + " AppId=\"" + AppId + "\" Uin=" + std::to_string(Uin);
}

// --- DrovelAccountService -----------------------------------------------------------------------

const std::shared_ptr<DrovelAccountService>& DrovelAccountService::Instance() {
    auto& slot = ServiceSlot();
    if (!slot) slot = DrovelObject::Create<DrovelAccountService>();
    return slot;
}

const DrovelMethodTable& DrovelAccountService::Methods() const {
    // Built once and chained to the base class's table, so inherited methods stay reachable. The
    // strings are the keys for incoming calls and do not follow a C++ rename by themselves, so
    // their exact spelling matters.
    static const DrovelMethodTable table =
        DrovelMethodTable(&DrovelObject::MethodTable())
            .Add("OnAccountInitializeProc", &DrovelAccountService::OnAccountInitializeProc)
            .Add("onLoginProc", &DrovelAccountService::onLoginProc)
            .Add("onAccessTokenRefresedProc", &DrovelAccountService::onAccessTokenRefresedProc)
            .Add("OnAccountLogoutProc", &DrovelAccountService::OnAccountLogoutProc)
            .Add("OnAccountResetProc", &DrovelAccountService::OnAccountResetProc);
    return table;
}

bool DrovelAccountService::Initialize(const DrovelBufferBase* info) {
    std::vector<std::uint8_t> bytes;
    // Without info, or if encoding fails, the native library is not called at all and the caller
    // sees false.
    if (info == nullptr || !info->Encode(bytes)) return false;
    return k_halvane_account_initialize(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

void DrovelAccountService::Login(ChannelType channel) {
    // The object id tells the native side which object to answer. Nothing is returned here; the
    // outcome arrives in onLoginProc.
    k_halvane_account_login(ObjectId(), static_cast<std::int32_t>(channel));
}

void DrovelAccountService::Logout() { k_halvane_account_logout(ObjectId()); }

void DrovelAccountService::RefreshAccessToken() { k_halvane_account_refreshAtk(ObjectId()); }

void DrovelAccountService::Reset() { k_halvane_account_reset(); }

Result DrovelAccountService::GetRecord(AccountInfo& info) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kRecordSize));
    // The size goes in as the buffer's capacity and comes back as the number of bytes the native
    // side reports.
    std::int32_t size = kRecordSize;
    Result result(static_cast<ErrorCode>(k_halvane_account_getRecord(ObjectId(), buffer.data(), &size)));
    if (size > kRecordSize) {
        CLogger::LogWarn("DrovelAccountService.GetRecord: the native side reported " + std::to_string(size) +
                         " bytes for a buffer of " + std::to_string(kRecordSize));
        // The size is cut to the buffer's length so that decoding cannot read past its end.
        size = kRecordSize;
    }
    // With no bytes, info stays as it was and the native result is passed on. A decoding failure
    // replaces that result with InnerError, even if the native call succeeded.
    if (size > 0 && !info.Decode(buffer.data(), static_cast<std::size_t>(size))) return Result(ErrorCode::InnerError);
    return result;
}

std::string DrovelAccountService::GetAppId(ChannelType channel) {
    char buffer[kAppIdSize] = {};
    const std::int32_t code = k_halvane_account_getAppId(ObjectId(), buffer, kAppIdSize, static_cast<std::int32_t>(channel));
    // A failure of any kind becomes an empty text, so callers cannot tell its cause.
    if (code != static_cast<std::int32_t>(ErrorCode::Success)) return {};
    // The text ends at its terminator or at the end of the buffer, whichever comes first.
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

bool DrovelAccountService::IsPlatformInstalled(ChannelType channel) {
    return k_halvane_account_IsPlatformInstalled(static_cast<std::int32_t>(channel));
}

bool DrovelAccountService::IsPlatformSupportApi(ChannelType channel) {
    return k_halvane_account_IsPlatformSupportApi(static_cast<std::int32_t>(channel));
}

void DrovelAccountService::SetPermission(std::uint32_t) {
    // Kept only to fail loudly: every call throws, whatever the argument.
    throw std::logic_error("Obsolete since 1.1.6, use Initialize instead");
}

void DrovelAccountService::OnAccountInitializeProc(const Result& result, const std::vector<std::uint8_t>& bytes) {
    const std::shared_ptr<PluginBase> plugin = PluginManager::Instance().GetCurrentPlugin();
    if (!plugin) return;
    // The plug-in supplies an empty response object of its own type for the bytes to be decoded
    // into. The base class supplies none, and then the event is still raised, with a null response
    // and the bytes unread.
    std::shared_ptr<DrovelBufferBase> response = plugin->CreateResponseInfo(ServiceAction::AccountInitialize);
    if (response && !response->Decode(bytes)) {
        CLogger::LogWarn("DrovelAccountService.OnAccountInitializeProc: the response could not be decoded");
        return;
    }
    initializeEvent_.Raise("DrovelAccountService.InitializeEvent", result, response);
}

void DrovelAccountService::onLoginProc(const Result& result, const std::vector<std::uint8_t>& bytes) {
    std::shared_ptr<AccountInfo> account;
    // Only a successful result carries an account to decode. After a failed login the event is
    // raised with a null account, so listeners must check the result first; if decoding fails, no
    // event is raised.
    if (result.IsSuccess()) {
        account = std::make_shared<AccountInfo>();
        if (!account->Decode(bytes)) {
            CLogger::LogWarn("DrovelAccountService.onLoginProc: the account could not be decoded");
            return;
        }
    }
    loginEvent_.Raise("DrovelAccountService.LoginEvent", result, account);
}

void DrovelAccountService::onAccessTokenRefresedProc(const Result& result, const std::vector<std::uint8_t>& bytes) {
    std::shared_ptr<AccountInfo> account;
    if (result.IsSuccess()) {
        account = std::make_shared<AccountInfo>();
        if (!account->Decode(bytes)) {
            CLogger::LogWarn("DrovelAccountService.onAccessTokenRefresedProc: the account could not be decoded");
            return;
        }
    }
    // Listeners get a pointer into the local account, which is released when this method ends, so
    // they must copy the tokens they want to keep. After a failed refresh the pointer is null.
    refreshAtkEvent_.Raise("DrovelAccountService.RefreshAtkEvent", result, account ? &account->TokenList : nullptr);
}

void DrovelAccountService::OnAccountLogoutProc(const Result& result) {
    logoutEvent_.Raise("DrovelAccountService.LogoutEvent", result);
}

void DrovelAccountService::OnAccountResetProc(const Result& result) {
    resetEvent_.Raise("DrovelAccountService.ResetEvent", result);
}

// --- Simple services ----------------------------------------------------------------------------

Result NoneAccountService::Initialize(const NoneAccountInitInfo* info) {
    // The causes stay distinct: missing info gives InvalidArgument, failed encoding gives
    // InnerError, and anything else is the native library's own code.
    if (info == nullptr) return Result(ErrorCode::InvalidArgument);
    std::vector<std::uint8_t> bytes;
    if (!info->Encode(bytes)) return Result(ErrorCode::InnerError);
    return Result(static_cast<ErrorCode>(
        k_halvane_none_account_initialize(bytes.data(), static_cast<std::int32_t>(bytes.size()))));
}

void WinAccountService::SetAccountInfo(const std::string& appId, std::uint64_t uin, const std::string& password) {
    // The native side receives plain C strings that are valid only during this call, and a text
    // with an embedded zero would end there.
    k_halvane_set_account_info(appId.c_str(), uin, password.c_str());
}

// Drops the shared objects so that the next Instance() call builds new ones, empties the plug-in
// list and restores the system clock. The initialization info in HalvaneCommon is not touched.
void ResetAccountsForTesting() {
    ServiceSlot().reset();
    CustomSlot().reset();
    PluginManager::Instance().Clear();
    AccountInfo::SetClock(nullptr);
}

}  // namespace Halvane
