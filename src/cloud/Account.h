// The cloud SDK's accounts: the login plug-ins (PluginBase, registered with PluginManager, and
// the one concrete plug-in CustomAccountAdapter), the account service DrovelAccountService behind
// IAccountService, the simple services NoneAccountService and WinAccountService, and the account
// records. Nothing in the client calls them yet; IHalvane::GetAccountService hands out the
// service. The player's password goes to the native side only: no text form, log line or call
// log shows it. Main thread only, except subscribing to the events.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloud/DrovelEvent.h"
#include "cloud/DrovelObject.h"
#include "cloud/HalvaneTypes.h"

namespace Halvane {

class PluginBase : public DrovelObject {
    KIV_TYPE(PluginBase, DrovelObject, "Halvane.PluginBase")

    // Creates a plug-in and registers it with PluginManager under its name.
    template <class T, class... A>
    static std::shared_ptr<T> Create(A&&... args);

    virtual bool Install() = 0;
    virtual std::string GetPluginName() const = 0;
    // The plug-in's response record of an action code; none in the base.
    virtual std::shared_ptr<DrovelBufferBase> CreateResponseInfo(std::int32_t action);

protected:
    PluginBase() = default;
};

class PluginManager {
public:
    static PluginManager& Instance();

    // Registers a plug-in under its name, replacing one of the same name. Throws
    // std::invalid_argument for none or an empty name.
    void Add(std::shared_ptr<PluginBase> plugin);
    // The plug-in of that name; null for none or an empty name.
    std::shared_ptr<PluginBase> GetPlugin(const std::string& name) const;
    // The plug-in named by the start-up record; null before the SDK was started.
    std::shared_ptr<PluginBase> GetCurrentPlugin() const;

    const std::map<std::string, std::shared_ptr<PluginBase>>& pluginCollection() const { return plugins_; }
    void Clear() { plugins_.clear(); }

private:
    std::map<std::string, std::shared_ptr<PluginBase>> plugins_;
};

template <class T, class... A>
std::shared_ptr<T> PluginBase::Create(A&&... args) {
    auto plugin = DrovelObject::Create<T>(std::forward<A>(args)...);
    PluginManager::Instance().Add(plugin);
    return plugin;
}

// A login through the game's own accounts.
class CustomAccountAdapter final : public PluginBase {
    KIV_TYPE(CustomAccountAdapter, PluginBase, "Halvane.CustomAccountAdapter")

    CustomAccountAdapter() = default;

    // Made (and registered) on first use.
    static const std::shared_ptr<CustomAccountAdapter>& Instance();

    bool Install() override;
    std::string GetPluginName() const override { return PluginName::Custom; }
};

class AccountInfo : public DrovelBufferBase {
    KIV_TYPE(AccountInfo, DrovelBufferBase, "Halvane.AccountInfo")

    ChannelType Channel = ChannelType::None;
    std::string OpenId;
    std::string UserId;
    std::uint64_t Uid = 0;
    std::vector<std::shared_ptr<Token>> TokenList;

    static constexpr std::int32_t kNeverExpires = 2147483647;

    // The first token of that type, or null.
    std::shared_ptr<Token> GetToken(TokenType type) const;
    // 0 without such a token; kNeverExpires for an expiry of −1; else the expiry minus the current
    // time, in whole seconds since 1970 (both taken as 32-bit numbers).
    std::int32_t GetTokenLeftSeconds(TokenType type) const;
    // The Access token's seconds for the Guest and Plumet channels, the Pay token's otherwise.
    std::int32_t GetPayTokenLeftSeconds() const;
    void Reset();

    // The current time in seconds since 1970 (tests set their own clock; null: the system clock).
    static void SetClock(std::function<std::int64_t()> clock);
    static std::int64_t Now();

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

class CustomAccountInitInfo : public DrovelBufferBase {
    KIV_TYPE(CustomAccountInitInfo, DrovelBufferBase, "Halvane.CustomAccountInitInfo")

    std::string AppId;
    ChannelType Platform = ChannelType::None;
    std::string OpenId;
    std::vector<std::shared_ptr<Token>> TokenList;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

class NoneAccountInitInfo : public DrovelBufferBase {
    KIV_TYPE(NoneAccountInitInfo, DrovelBufferBase, "Halvane.NoneAccountInitInfo")

    std::string AppID;
    std::string OpenId;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

class WinAccountInitInfo : public DrovelBufferBase {
    KIV_TYPE(WinAccountInitInfo, DrovelBufferBase, "Halvane.WinAccountInitInfo")

    std::string AppId;
    std::uint64_t Uin = 0;
    // The player's password: encoded for the native side, shown nowhere.
    std::string Password;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
    // The text form leaves the password out.
    std::string ToString() const override;
};

using AccountInitializeHandle = DrovelEvent<const Result&, const std::shared_ptr<DrovelBufferBase>&>::Handler;
using AccountLoginHandle = DrovelEvent<const Result&, const std::shared_ptr<AccountInfo>&>::Handler;
using AccountResultHandle = DrovelEvent<const Result&>::Handler;
// The token list is null when the refresh failed.
using RefreshAccessTokenHandler = DrovelEvent<const Result&, const std::vector<std::shared_ptr<Token>>*>::Handler;

class IAccountService {
public:
    virtual ~IAccountService() = default;

    virtual std::uint64_t AddInitializeEvent(AccountInitializeHandle handler) = 0;
    virtual void RemoveInitializeEvent(std::uint64_t id) = 0;
    virtual std::uint64_t AddLoginEvent(AccountLoginHandle handler) = 0;
    virtual void RemoveLoginEvent(std::uint64_t id) = 0;
    virtual std::uint64_t AddLogoutEvent(AccountResultHandle handler) = 0;
    virtual void RemoveLogoutEvent(std::uint64_t id) = 0;
    virtual std::uint64_t AddResetEvent(AccountResultHandle handler) = 0;
    virtual void RemoveResetEvent(std::uint64_t id) = 0;
    virtual std::uint64_t AddRefreshAtkEvent(RefreshAccessTokenHandler handler) = 0;
    virtual void RemoveRefreshAtkEvent(std::uint64_t id) = 0;

    // False when the record is missing or does not encode.
    virtual bool Initialize(const DrovelBufferBase* info) = 0;
    virtual void Login(ChannelType channel) = 0;
    virtual void Logout() = 0;
    virtual void RefreshAccessToken() = 0;
    virtual void Reset() = 0;
    virtual Result GetRecord(AccountInfo& info) = 0;
    virtual std::string GetAppId(ChannelType channel) = 0;
    virtual bool IsPlatformInstalled(ChannelType channel) = 0;
    virtual bool IsPlatformSupportApi(ChannelType channel) = 0;
    // Throws std::logic_error: permissions are part of Initialize.
    virtual void SetPermission(std::uint32_t permission) = 0;
};

class DrovelAccountService final : public DrovelObject, public IAccountService {
    KIV_TYPE(DrovelAccountService, DrovelObject, "Halvane.DrovelAccountService")

    static constexpr std::int32_t kRecordSize = 4096;
    static constexpr std::int32_t kAppIdSize = 128;

    DrovelAccountService() = default;

    // Made on first use.
    static const std::shared_ptr<DrovelAccountService>& Instance();

    std::uint64_t AddInitializeEvent(AccountInitializeHandle h) override { return initializeEvent_.Add(std::move(h)); }
    void RemoveInitializeEvent(std::uint64_t id) override { initializeEvent_.Remove(id); }
    std::uint64_t AddLoginEvent(AccountLoginHandle h) override { return loginEvent_.Add(std::move(h)); }
    void RemoveLoginEvent(std::uint64_t id) override { loginEvent_.Remove(id); }
    std::uint64_t AddLogoutEvent(AccountResultHandle h) override { return logoutEvent_.Add(std::move(h)); }
    void RemoveLogoutEvent(std::uint64_t id) override { logoutEvent_.Remove(id); }
    std::uint64_t AddResetEvent(AccountResultHandle h) override { return resetEvent_.Add(std::move(h)); }
    void RemoveResetEvent(std::uint64_t id) override { resetEvent_.Remove(id); }
    std::uint64_t AddRefreshAtkEvent(RefreshAccessTokenHandler h) override { return refreshAtkEvent_.Add(std::move(h)); }
    void RemoveRefreshAtkEvent(std::uint64_t id) override { refreshAtkEvent_.Remove(id); }

    bool Initialize(const DrovelBufferBase* info) override;
    void Login(ChannelType channel) override;
    void Logout() override;
    void RefreshAccessToken() override;
    void Reset() override;
    Result GetRecord(AccountInfo& info) override;
    std::string GetAppId(ChannelType channel) override;
    bool IsPlatformInstalled(ChannelType channel) override;
    bool IsPlatformSupportApi(ChannelType channel) override;
    void SetPermission(std::uint32_t permission) override;

    void OnAccountInitializeProc(const Result& result, const std::vector<std::uint8_t>& bytes);
    void onLoginProc(const Result& result, const std::vector<std::uint8_t>& bytes);
    void onAccessTokenRefresedProc(const Result& result, const std::vector<std::uint8_t>& bytes);
    void OnAccountLogoutProc(const Result& result);
    void OnAccountResetProc(const Result& result);

    const DrovelMethodTable& Methods() const override;

private:
    DrovelEvent<const Result&, const std::shared_ptr<DrovelBufferBase>&> initializeEvent_;
    DrovelEvent<const Result&, const std::shared_ptr<AccountInfo>&> loginEvent_;
    DrovelEvent<const Result&> logoutEvent_;
    DrovelEvent<const Result&> resetEvent_;
    DrovelEvent<const Result&, const std::vector<std::shared_ptr<Token>>*> refreshAtkEvent_;
};

// A login with a plain open id.
class NoneAccountService {
public:
    // InvalidArgument for no record, InnerError for one that does not encode; otherwise the native
    // side's code.
    static Result Initialize(const NoneAccountInitInfo* info);
};

// A login with a numeric account and its password.
class WinAccountService {
public:
    static void SetAccountInfo(const std::string& appId, std::uint64_t uin, const std::string& password);
};

// Forgets the account service, the plug-ins and the clock (tests: a new run).
void ResetAccountsForTesting();

}  // namespace Halvane
