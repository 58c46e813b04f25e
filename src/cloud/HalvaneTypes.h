// The cloud SDK's shared records and constants: the result record with its error codes, the
// start-up record, the user, token and queue records, and the plug-in, channel, log, network and
// resource-type constants.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cloud/DrovelBuffer.h"

namespace Halvane {

// The codes that the connector shares (ConnectorErrorCode), then the others.
#define KIV_HALVANE_CONNECTOR_CODES(X) \
    X(Success, 0) \
    X(InnerError, 1) \
    X(NetworkException, 2) \
    X(Timeout, 3) \
    X(InvalidArgument, 4) \
    X(LengthError, 5) \
    X(Unknown, 6) \
    X(Empty, 7) \
    X(NotInitialized, 9) \
    X(NotSupported, 10) \
    X(NotInstalled, 11) \
    X(SystemError, 12) \
    X(NoPermission, 13) \
    X(InvalidGameId, 14) \
    X(InvalidToken, 100) \
    X(NoToken, 101) \
    X(AccessTokenExpired, 102) \
    X(RefreshTokenExpired, 103) \
    X(PayTokenExpired, 104) \
    X(LoginFailed, 105) \
    X(UserCancel, 106) \
    X(UserDenied, 107) \
    X(Checking, 108) \
    X(NeedRealNameAuth, 109) \
    X(NoConnection, 200) \
    X(ConnectFailed, 201) \
    X(IsConnecting, 202) \
    X(GcpError, 203) \
    X(PeerCloseConnection, 204) \
    X(PeerStopSession, 205) \
    X(PkgNotCompleted, 206) \
    X(SendError, 207) \
    X(RecvError, 208) \
    X(StayInQueue, 209) \
    X(SvrIsFull, 210) \
    X(TokenSvrError, 211) \
    X(AuthFailed, 212) \
    X(Overflow, 213)
#define KIV_HALVANE_OTHER_CODES(X) \
    X(WebviewClosed, 400) \
    X(WebviewPageEvent, 401) \
    X(LeafNotFound, 500) \
    X(PlatformNotFound, 501) \
    X(LbsNeedOpenLocation, 600) \
    X(LbsLocateFail, 601) \
    X(Others, 10000)
#define KIV_HALVANE_ENUM_VALUE(name, value) name = value,

enum class ErrorCode : std::int32_t {
    KIV_HALVANE_CONNECTOR_CODES(KIV_HALVANE_ENUM_VALUE) KIV_HALVANE_OTHER_CODES(KIV_HALVANE_ENUM_VALUE)
};

// "Success" for ErrorCode::Success; the number for a value without a name.
std::string ToString(ErrorCode code);

enum class LogPriority : std::int32_t { Debug = 0, Info = 1, Warning = 2, Event = 3, Error = 4, None = 5 };

enum class ChannelType : std::int32_t {
    None = 0,
    Plumet = 1,
    IVO = 2,
    NexLogin = 3,
    Guest = 5,
    AutoLogin = 6,
    IVOByQR = 7,
    PlumetByQR = 8,
};

enum class TokenType : std::int32_t { None = 0, Access = 1, Refresh = 2, Pay = 3, Pf = 4, PfKey = 5 };

enum class NetworkState : std::int32_t {
    NotReachable = 0,
    ReachableViaWWAN = 1,
    ReachableViaWiFi = 2,
    ReachableViaOthers = 3,
};

// Names of the login plug-ins that SwitchPlugin selects. StoreA to StoreD are the outside store and
// publisher plug-ins of the native library.
struct PluginName {
    static constexpr const char* NexLogin = "NexLogin";
    static constexpr const char* Default = "Mirelle";
    static constexpr const char* Mirelle = "Mirelle";
    static constexpr const char* StoreA = "StoreA";
    static constexpr const char* StoreB = "StoreB";
    static constexpr const char* StoreC = "StoreC";
    static constexpr const char* StoreD = "StoreD";
    static constexpr const char* WinAccount = "WinAccount";
    static constexpr const char* Custom = "Custom";
};

struct ServiceAction {
    // The action code of the account plug-in's initialisation response.
    static constexpr std::int32_t AccountInitialize = 101;
};

// Resource types that AndroidResourceTools looks ids up for.
struct AndroidResourceType {
    static constexpr const char* ID = "id";
    static constexpr const char* Layout = "layout";
    static constexpr const char* Drawable = "drawable";
    static constexpr const char* Menu = "menu";
    static constexpr const char* String = "string";
    static constexpr const char* Style = "style";
};

// The outcome of an SDK operation. Two results are equal when their error codes are.
class Result : public DrovelBufferBase {
    KIV_TYPE(Result, DrovelBufferBase, "Halvane.Result")

    Result() = default;
    explicit Result(enum ErrorCode code) : ErrorCode(code) {}
    Result(enum ErrorCode code, std::string reason) : ErrorCode(code), Reason(std::move(reason)) {}
    Result(enum ErrorCode code, std::int32_t extend, std::string reason)
        : ErrorCode(code), Reason(std::move(reason)), Extend(extend) {}
    Result(enum ErrorCode code, std::int32_t extend, std::int32_t extend2, std::string reason)
        : ErrorCode(code), Reason(std::move(reason)), Extend(extend), Extend2(extend2) {}

    enum ErrorCode ErrorCode = ErrorCode::Success;
    std::string Reason;
    std::int32_t Extend = 0;
    std::int32_t Extend2 = 0;

    bool IsSuccess() const { return ErrorCode == ErrorCode::Success; }

    bool operator==(const Result& other) const { return ErrorCode == other.ErrorCode; }
    bool operator==(enum ErrorCode code) const { return ErrorCode == code; }

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
    // "NetworkException, 3, 0" and the reason right after it, when there is one.
    std::string ToString() const override;

    static const Result Success;
    static const Result InnerError;
    static const Result NetworkException;
    static const Result Timeout;
    static const Result InvalidArgument;
    static const Result LengthError;
    static const Result Unknown;
    static const Result Empty;
    static const Result NotInitialized;
    static const Result NotSupported;
    static const Result SystemError;
    static const Result NoPermission;
    static const Result InvalidGameId;
    static const Result InvalidToken;
    static const Result AccessTokenExpired;
    static const Result RefreshTokenExpired;
    static const Result LoginFailed;
    static const Result NoConnection;
    static const Result ConnectFailed;
    static const Result IsConnecting;
    static const Result GcpError;
    static const Result PeerCloseConnection;
    static const Result PeerStopSession;
    static const Result PkgNotCompleted;
    static const Result SendError;
    static const Result RecvError;
    static const Result StayInQueue;
    static const Result SvrIsFull;
    static const Result TokenSvrError;
    static const Result AuthFailed;
    static const Result WebviewClosed;
    static const Result WebviewPageEvent;
    static const Result LeafNotFound;
    static const Result Others;
};

// The process-wide start-up record: the build's game id and game key. The key is a secret of the
// build: it goes to the native start-up entry and nowhere else, and the text form leaves it out.
class InitializeInfo : public DrovelBufferBase {
    KIV_TYPE(InitializeInfo, DrovelBufferBase, "Halvane.InitializeInfo")

    InitializeInfo() = default;
    InitializeInfo(std::int64_t gameId, std::string gameKey) : GameId(gameId), GameKey(std::move(gameKey)) {}

    std::string PluginName;  // empty unless set
    std::int64_t GameId = 0;
    std::string GameKey;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
    std::string ToString() const override;
};

class UserInfo : public DrovelBufferBase {
    KIV_TYPE(UserInfo, DrovelBufferBase, "Halvane.UserInfo")

    UserInfo() = default;
    UserInfo(std::int32_t channelId, std::string openId) : ChannelID(channelId), OpenID(std::move(openId)) {}

    std::int32_t ChannelID = 0;
    std::string OpenID;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

class Token : public DrovelBufferBase {
    KIV_TYPE(Token, DrovelBufferBase, "Halvane.Token")

    enum TokenType Type = TokenType::None;
    std::string Value;
    std::int64_t Expire = 0;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
    // The text form leaves the token's value out.
    std::string ToString() const override;
};

// A place in a login queue.
class WaitingInfo : public DrovelBufferBase {
    KIV_TYPE(WaitingInfo, DrovelBufferBase, "Halvane.WaitingInfo")

    std::uint32_t Position = 0;
    std::uint32_t QueueLen = 0;
    std::uint32_t EstimateTime = 0;

    void WriteTo(DrovelBufferWriter& writer) const override;
    void ReadFrom(DrovelBufferReader& reader) override;
};

}  // namespace Halvane
