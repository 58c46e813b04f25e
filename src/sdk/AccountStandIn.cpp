// The "halvane" stand-in's accounts: scripted answers for the account service, the open-id
// service and the numeric-account service, and the custom login plug-in's install.
#include <cstring>
#include <mutex>

#include "sdk/CloudServiceStandIns.h"
#include "sdk/NativeStandIns.h"
#include "sdk/StandInWire.h"

namespace sdk {

namespace {

constexpr const char* kLib = "halvane";

struct Reply {
    std::int32_t code = 0;
    std::optional<std::vector<std::uint8_t>> bytes;  // none: an account of the login's channel
};

// The scripted answers, written by the AccountStandIn setters and read by the C entry points
// below, with the mutex held on both sides. Untouched, every code is 0. An answer is not used up
// by a call: it stays until it is set again or Reset runs.
struct State {
    std::mutex mutex;
    Reply login;
    Reply refresh;
    std::int32_t initCode = 0;
    std::vector<std::uint8_t> initResponse;
    std::int32_t logoutCode = 0;
    std::int32_t resetCode = 0;
    std::int32_t recordCode = 0;
    std::vector<std::uint8_t> record;
    std::int32_t recordExtra = 0;
    std::int32_t appIdCode = 0;
    std::string appId = "app-1";
    std::int32_t noneCode = 0;
};

// Built on first use, so the mutex exists even for a call made while other static objects are
// still being constructed.
State& S() {
    static State state;
    return state;
}

// The result record sent with each queued answer: the code, an empty text and two zero numbers, in
// that order.
std::vector<std::uint8_t> ResultBytes(std::int32_t code) { return StandInWriter().I32(code).Str("").I32(0).I32(0).Data(); }

// The account service as the native side knows it: the object announced under its class name.
std::uint64_t ServiceObject() {
    // Looked up afresh on each call, so an object announced later is found. Callers take 0 as
    // "nobody to answer" and queue nothing.
    for (const auto& [id, name] : OstrelStandIn::PlatformObjects()) {
        if (name == "Halvane.DrovelAccountService") return id;
    }
    return 0;
}

// Picks the account bytes sent beside the result. Scripted bytes go out whatever the code is, even
// an empty vector. Without them, code 0 sends a default account and any other code sends no bytes.
// For example, an unscripted login on channel 5 delivers code 0 and an account with channel 5 and
// open id "open-1".
void AnswerAccount(std::uint64_t id, const char* callback, const Reply& reply, std::int32_t channel) {
    std::vector<std::uint8_t> bytes =
        reply.bytes ? *reply.bytes
                    : (reply.code == 0 ? AccountStandIn::AccountBytes(channel, "open-1", -1, -1) : std::vector<std::uint8_t>{});
    OstrelStandIn::QueueSendResultStructBuffer(id, callback, ResultBytes(reply.code), std::move(bytes));
}

// Keeps null and empty apart in the call log: null gives (null), an empty text gives a pair of
// quotes.
std::string Text(const char* s) { return s == nullptr ? "(null)" : "\"" + std::string(s) + "\""; }

}  // namespace

// Builds an account record for scripting a reply. The order and width of the writes are the
// format, so a change here must be matched by whatever decodes it. The user text derives from the
// open id: "open-1" gives "user-open-1". Each of the two tokens is written as number, text and its
// own expiry.
std::vector<std::uint8_t> AccountStandIn::AccountBytes(std::int32_t channel, const std::string& openId,
                                                       std::int64_t accessExpire, std::int64_t payExpire) {
    return StandInWriter()
        .I32(channel)
        .Str(openId)
        .Str("user-" + openId)
        .U64(4242)
        .I32(2)
        .I32(1).Str("access-token").I64(accessExpire)
        .I32(3).Str("pay-token").I64(payExpire)
        .Data();
}

// Passing no account asks for the default one on code 0; an empty vector instead sends an empty
// body.
void AccountStandIn::SetLoginReply(std::int32_t code, std::optional<std::vector<std::uint8_t>> account) {
    std::lock_guard lock(S().mutex);
    S().login = {code, std::move(account)};
}

void AccountStandIn::SetRefreshReply(std::int32_t code, std::optional<std::vector<std::uint8_t>> account) {
    std::lock_guard lock(S().mutex);
    S().refresh = {code, std::move(account)};
}

void AccountStandIn::SetInitializeReply(std::int32_t code, std::vector<std::uint8_t> response) {
    std::lock_guard lock(S().mutex);
    S().initCode = code;
    S().initResponse = std::move(response);
}

void AccountStandIn::SetLogoutCode(std::int32_t code) {
    std::lock_guard lock(S().mutex);
    S().logoutCode = code;
}

void AccountStandIn::SetResetCode(std::int32_t code) {
    std::lock_guard lock(S().mutex);
    S().resetCode = code;
}

// `extra` is added to the size that getRecord reports, not to the bytes it copies, so a script can
// announce a size different from what was delivered.
void AccountStandIn::SetRecord(std::int32_t code, std::vector<std::uint8_t> bytes, std::int32_t extra) {
    std::lock_guard lock(S().mutex);
    S().recordCode = code;
    S().record = std::move(bytes);
    S().recordExtra = extra;
}

void AccountStandIn::SetAppId(std::int32_t code, std::string text) {
    std::lock_guard lock(S().mutex);
    S().appIdCode = code;
    S().appId = std::move(text);
}

void AccountStandIn::SetNoneAccountCode(std::int32_t code) {
    std::lock_guard lock(S().mutex);
    S().noneCode = code;
}

// Repeats the initial values of State by hand, so a field added there needs a line here too, or
// its scripted value survives the reset.
void AccountStandIn::Reset() {
    std::lock_guard lock(S().mutex);
    S().login = {};
    S().refresh = {};
    S().initCode = 0;
    S().initResponse.clear();
    S().logoutCode = 0;
    S().resetCode = 0;
    S().recordCode = 0;
    S().record.clear();
    S().recordExtra = 0;
    S().appIdCode = 0;
    S().appId = "app-1";
    S().noneCode = 0;
}

}  // namespace sdk

using sdk::NativeStandIns;
using sdk::OstrelStandIn;

extern "C" {

bool halvane_account_initialize(const std::uint8_t* info, std::int32_t length) {
    NativeStandIns::Record(sdk::kLib, "halvane_account_initialize", "record of " + std::to_string(length) + " bytes");
    // The call is already recorded at this point, so a refused one shows in the log as well. Null
    // with length 0 is accepted.
    if (info == nullptr && length > 0) return false;
    std::int32_t code = 0;
    std::vector<std::uint8_t> response;
    {
        // Copies the answer and lets go of the lock before calling into OstrelStandIn, so the
        // mutex is never held across that call. The other queued answers follow the same pattern.
        std::lock_guard lock(sdk::S().mutex);
        code = sdk::S().initCode;
        response = sdk::S().initResponse;
    }
    // This call carries no object id, so the answer goes to the announced service object. Without
    // one nothing is queued, yet the call still returns true.
    if (const std::uint64_t id = sdk::ServiceObject()) {
        OstrelStandIn::QueueSendResultStructBuffer(id, "OnAccountInitializeProc", sdk::ResultBytes(code),
                                                   std::move(response));
    }
    return true;
}

void halvane_account_login(std::uint64_t objectId, std::int32_t channel) {
    NativeStandIns::Record(sdk::kLib, "halvane_account_login",
                           std::to_string(objectId) + " channel=" + std::to_string(channel));
    sdk::Reply reply;
    {
        std::lock_guard lock(sdk::S().mutex);
        reply = sdk::S().login;
    }
    sdk::AnswerAccount(objectId, "onLoginProc", reply, channel);
}

void halvane_account_logout(std::uint64_t objectId) {
    NativeStandIns::Record(sdk::kLib, "halvane_account_logout", std::to_string(objectId));
    std::int32_t code = 0;
    {
        std::lock_guard lock(sdk::S().mutex);
        code = sdk::S().logoutCode;
    }
    // A logout answer is the result record alone, with no second buffer.
    OstrelStandIn::QueueSendResultStruct(objectId, "OnAccountLogoutProc", sdk::ResultBytes(code));
}

void halvane_account_refreshAtk(std::uint64_t objectId) {
    NativeStandIns::Record(sdk::kLib, "halvane_account_refreshAtk", std::to_string(objectId));
    sdk::Reply reply;
    {
        std::lock_guard lock(sdk::S().mutex);
        reply = sdk::S().refresh;
    }
    // A refresh names no channel, so the default account carries channel 0; script the bytes to
    // get another.
    sdk::AnswerAccount(objectId, "onAccessTokenRefresedProc", reply, 0);
}

void halvane_account_reset() {
    NativeStandIns::Record(sdk::kLib, "halvane_account_reset");
    std::int32_t code = 0;
    {
        std::lock_guard lock(sdk::S().mutex);
        code = sdk::S().resetCode;
    }
    // As with initialize, the receiver has to be looked up; unlike there, the caller cannot tell
    // from a return value that the request was taken.
    if (const std::uint64_t id = sdk::ServiceObject()) {
        OstrelStandIn::QueueSendResultStruct(id, "OnAccountResetProc", sdk::ResultBytes(code));
    }
}

// `size` is the buffer's capacity on entry and the reported size on return. With a 10-byte record,
// a capacity of 4 and an extra of 6, 4 bytes are copied and 10 is reported. The scripted code is
// returned independently of how much was copied.
std::int32_t halvane_account_getRecord(std::uint64_t objectId, std::uint8_t* buffer, std::int32_t* size) {
    NativeStandIns::Record(sdk::kLib, "halvane_account_getRecord",
                           std::to_string(objectId) + " size=" + (size ? std::to_string(*size) : "(null)"));
    if (buffer == nullptr || size == nullptr) return 4;
    std::lock_guard lock(sdk::S().mutex);
    // A negative capacity is raised to 0 before the cast, which would otherwise turn it into a
    // huge unsigned number and let the whole record be copied.
    const std::size_t n = std::min(sdk::S().record.size(), static_cast<std::size_t>(std::max(*size, 0)));
    if (n > 0) std::memcpy(buffer, sdk::S().record.data(), n);
    *size = static_cast<std::int32_t>(n) + sdk::S().recordExtra;
    return sdk::S().recordCode;
}

std::int32_t halvane_account_getAppId(std::uint64_t objectId, char* buffer, std::int32_t size, std::int32_t channel) {
    NativeStandIns::Record(sdk::kLib, "halvane_account_getAppId",
                           std::to_string(objectId) + " size=" + std::to_string(size) + " channel=" + std::to_string(channel));
    if (buffer == nullptr || size <= 0) return 4;
    // Held to the end, because `text` refers to the shared state and is not a copy.
    std::lock_guard lock(sdk::S().mutex);
    const std::string& text = sdk::S().appId;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size));
    std::memcpy(buffer, text.data(), n);
    // The terminator is written only if room is left: "app-1" with size 6 gets one at index 5,
    // with size 5 the text fills the buffer without one.
    if (n < static_cast<std::size_t>(size)) buffer[n] = '\0';
    return sdk::S().appIdCode;
}

bool halvane_account_IsPlatformInstalled(std::int32_t channel) {
    NativeStandIns::Record(sdk::kLib, "halvane_account_IsPlatformInstalled", "channel=" + std::to_string(channel));
    // A fixed answer that no setter or Reset changes. Channel 5 counts as installed here but gets
    // false from IsPlatformSupportApi, so both combinations can be exercised.
    return channel == 1 || channel == 5;
}

bool halvane_account_IsPlatformSupportApi(std::int32_t channel) {
    NativeStandIns::Record(sdk::kLib, "halvane_account_IsPlatformSupportApi", "channel=" + std::to_string(channel));
    return channel == 1;
}

std::int32_t halvane_none_account_initialize(const std::uint8_t* info, std::int32_t length) {
    // A negative length is read as an empty record, since the cast would make it enormous.
    sdk::StandInReader r(info, length < 0 ? 0 : static_cast<std::size_t>(length));
    // The two texts must be read in the order they were written. Ok() is asked once, after both
    // reads, to choose what is logged.
    const std::string appId = r.Str();
    const std::string openId = r.Str();
    NativeStandIns::Record(sdk::kLib, "halvane_none_account_initialize",
                           r.Ok() ? "AppID=\"" + appId + "\" OpenId=\"" + openId + "\""
                                  : "undecodable record of " + std::to_string(length) + " bytes");
    std::lock_guard lock(sdk::S().mutex);
    // The scripted code is returned even when the record could not be decoded; only the log shows
    // the difference.
    return sdk::S().noneCode;
}

void halvane_set_account_info(const char* appId, std::uint64_t uin, const char* password) {
    // The password itself never reaches the log: a given one is shown as the mask, a null or empty
    // one as empty quotes, so a reader can still tell whether one was passed.
    const bool hasPassword = password != nullptr && *password != '\0';
    NativeStandIns::Record(sdk::kLib, "halvane_set_account_info",
                           "appId=" + sdk::Text(appId) + " uin=" + std::to_string(uin) +
                               " password=" + (hasPassword ? NativeStandIns::kMask : "\"\""));
}

void halvane_custom_account_adapter_install() {
    // Installing leaves only this log entry; no state changes and no answer is queued.
    NativeStandIns::Record(sdk::kLib, "halvane_custom_account_adapter_install");
}

}  // extern "C"
