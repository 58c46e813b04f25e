/*
 * Fetches the remote configuration over a broker connection and hands it to a one-shot callback.
 * LoadRemoteConfig resets the request, starts the inspector routine and connects; OnConnected
 * sends the request, and OnReceived checks the reply and passes its text to ParseRemoteConfig.
 * DaemonInspect runs beside them each frame and reconnects or gives up by the clock. The two sides
 * share awaitingAnswer_, remoteConfig_ and lastTime_. Both success and failure end in Deliver, so
 * the caller gets an error configuration rather than silence.
 */
#include "activity/RemoteConfigBrokerSocket.h"

#include "activity/DelegateAggregator.h"
#include "activity/ErrorCode.h"
#include "activity/Logger.h"
#include "activity/MirelleTea.h"
#include "activity/NetCompress.h"
#include "activity/RemoteConfig.h"
#include "activity/TessalySettings.h"
#include "activity/UserData.h"
#include "core/StringUtil.h"
#include "engine/Time.h"

namespace com::quorrel::tessaly {

namespace {

double Now() { return engine::Time::realtimeSinceStartup(); }

std::string ReasonText(std::int32_t reason) {
    if (reason == AbstractTcpClient::REASON_DNS_FAILED) return "DNS解析失败";
    if (reason == AbstractTcpClient::REASON_SOCKET_FAILED) return "Socket连接失败";
    return "连接超时";
}

// "ret" as its text, then as a 32-bit integer.
std::int32_t RetCode(const Json& value) {
    // Accepts both "ret":"0" and "ret":0, since a non-string is first turned into its JSON text.
    // The used check rejects trailing characters: "12ab" stops after 2 of 4 characters and throws.
    // Text with no leading number already throws inside stoll.
    const std::string text = value.is_string() ? value.get<std::string>() : ModuleJson::Serialize(value);
    std::size_t used = 0;
    const long long number = std::stoll(text, &used);
    if (used != text.size() || number < INT32_MIN || number > INT32_MAX) throw std::invalid_argument("bad ret: " + text);
    return static_cast<std::int32_t>(number);
}

}  // namespace

void RemoteConfigBrokerSocket::LoadRemoteConfig(std::shared_ptr<UserData> userData, Callback callback) {
    userData_ = std::move(userData);
    remoteConfig_ = nullptr;
    retry_ = 0;
    // Stays empty while the routine starts, so an inspection step taken before the connect cannot
    // measure against the previous request's time.
    lastTime_.reset();
    loadRemoteConfigCallback_ = std::move(callback);
    SafeStartRoutine(inspectorRoutine_, [this] { return DaemonInspect(); });
    lastTime_ = Now();
    // Cleared before connecting, so a frame still coming from an earlier connection is dropped
    // until OnConnected has sent the new request.
    awaitingAnswer_ = false;
    Connect(host_, port_, {});
}

// Stops the inspector as well, so nothing reconnects after a deliberate close. A new
// LoadRemoteConfig starts it again.
void RemoteConfigBrokerSocket::CleanBeforeClose() {
    BrokerSocket::CleanBeforeClose();
    SafeStopRoutine(inspectorRoutine_);
}

void RemoteConfigBrokerSocket::OnConnected() {
    if (TessalySettings::IsDebug) {
        Logger::LogInfo("RemoteConfigBrokerSocket 连接成功: " + host_ + " " + Address() + ":" + std::to_string(port_));
    }
    awaitingAnswer_ = false;
    if (userData_) SendGetRemoteConfig();
}

std::string RemoteConfigBrokerSocket::RequestText() const {
    // A key missing from the user data, or no user data at all, gives an empty string, so the head
    // has the same members in each request.
    const auto field = [this](const char* key) {
        return userData_ ? userData_->TryGetValue(key).value_or("") : std::string();
    };
    Json head = Json::object();
    head["seq_id"] = "0";
    head["cmd_id"] = "10014";
    head["msg_type"] = "1";
    head["sdk_version"] = field("sSdkVersion");
    head["game_app_id"] = field("sAppId");
    head["channel_id"] = "";
    head["plat_id"] = field("sPlatID");
    head["area_id"] = field("sArea");
    head["patition_id"] = field("sPartition");
    head["open_id"] = field("sOpenId");
    head["role_id"] = field("sRoleId");
    head["timestamp"] = std::to_string(TimeHelper::NowMilliseconds());
    head["access_token"] = field("sAccessToken");
    head["acc_type"] = field("sAcountType");
    Json body = Json::object();
    body["luaversion"] = "";
    body["gameappversion"] = field("sGameVer");
    // The head and body are serialized separately and joined by hand, which fixes their order and
    // the ", " between them.
    return "{\"head\":" + ModuleJson::Serialize(head) + ", \"body\":" + ModuleJson::Serialize(body) + "}";
}

void RemoteConfigBrokerSocket::SendGetRemoteConfig() {
    Send(0, RequestText(), C2S_GET_REMOTE_CONFIG, PUSH, 10);
    awaitingAnswer_ = true;
}

// Runs once a frame until a configuration is there or the attempts are used up. With the first
// connect at 0 s, it reconnects at about 10, 20, 30 and 40 s as retry_ goes from 1 to 4; at about
// 50 s retry_ reaches 5 and it gives up.
engine::Wait RemoteConfigBrokerSocket::DaemonInspect() {
    if (remoteConfig_) {
        inspectorRoutine_ = {};
        return engine::Wait::Done();
    }
    if (lastTime_ && Now() - *lastTime_ >= TIME_OUT_SPAN) {
        ++retry_;
        if (retry_ < MAX_RETRY_COUNT) {
            lastTime_ = Now();
            awaitingAnswer_ = false;
            Connect(host_, port_, {});
        } else {
            // The handle is emptied first because CleanBeforeClose stops whatever routine it
            // names, and that would be the one running now.
            inspectorRoutine_ = {};
            CleanBeforeClose();
            Close();
            const std::string message = "请求Cgi数据失败，且超过最大重试次数, Host:" + host_ + ", Address:" + Address() +
                                        ":" + std::to_string(port_) + ", Reason:" + ReasonText(FailedReason());
            Logger::LogError(message);
            DelegateAggregator::Report(message, ErrorCode::CGI_TIMEOUT, ErrorCode::QNM2_TYPE_ACCUMULATION);
            DelegateAggregator::Report(message, ErrorCode::CGI_TIMEOUT_DETAIL, ErrorCode::QNM2_TYPE_LITERALS);
            Deliver(std::make_shared<RemoteConfig>("{}"));
            return engine::Wait::Done();
        }
    }
    return engine::Wait::NextFrame();
}

// Leaves the request state alone: while the connection is open, a bad reply only costs a report
// and the inspector still retries. The same message goes out under two codes, one accumulated and
// one kept as literal text.
void RemoteConfigBrokerSocket::ReportContentError(const std::string& message) {
    Logger::LogError(message);
    DelegateAggregator::Report(message, ErrorCode::CGI_CONTENT_ERROR, ErrorCode::QNM2_TYPE_ACCUMULATION);
    DelegateAggregator::Report(message, ErrorCode::CGI_CONTENT_ERROR_DETAIL, ErrorCode::QNM2_TYPE_LITERALS);
}

void RemoteConfigBrokerSocket::Deliver(std::shared_ptr<RemoteConfig> config) {
    // Taken out of the member before the call, so it runs at most once per request and a callback
    // that starts a new LoadRemoteConfig does not have its fresh callback wiped.
    Callback callback = std::move(loadRemoteConfigCallback_);
    loadRemoteConfigCallback_ = nullptr;
    if (callback) callback(std::move(config));
}

void RemoteConfigBrokerSocket::OnReceived(const std::uint8_t* content, std::int32_t length) {
    if (!awaitingAnswer_ || remoteConfig_) {
        Logger::LogWarning("RemoteConfigBroker: a frame that answers no pending request was dropped");
        return;
    }
    // Tells the handler below whether the inspector is still there to retry. Before the close an
    // exception is only reported; after it, the callback must be served here.
    bool closed = false;
    try {
        const std::optional<std::string> text =
            length > 0 ? NetCompress::UnCompressToString(content, length) : std::optional<std::string>();
        if (!text || text->empty()) {
            ReportContentError("收到RemoteConfigBroker的内容为空");
            return;
        }
        if (TessalySettings::IsDebug) {
            Logger::Log("RemoteConfigBroker收到回包: ");
            Logger::Log(*text);
        }
        const std::optional<Json> packet = ModuleJson::Deserialize(*text);
        // Only these three members are tested here. A missing "body" throws at the lookup below
        // and is reported as an exception instead.
        if (!packet || !packet->is_object() || !packet->contains("type") || !packet->contains("cmd_id") ||
            !packet->contains("seq_id")) {
            ReportContentError("收到RemoteConfigBroker错误回包");
            return;
        }
        const Json& body = packet->at("body");
        if (!body.is_string()) throw std::invalid_argument("the reply's body is not text");
        const std::string bodyText = body.get<std::string>();

        // ParseRemoteConfig: a "ret" error keeps the request waiting for its time-outs.
        const std::optional<Json> envelope = ModuleJson::Deserialize(bodyText);
        if (!envelope || !envelope->is_object()) throw std::invalid_argument("the reply's body is not an object");
        if (RetCode(envelope->at("ret")) != 0) {
            ReportContentError("收到RemoteConfigBroker错误回包: " + bodyText);
            return;
        }
        // The request ends before the payload is parsed: no second frame is taken and no time-out
        // fires. Closing before delivery also matters because the callback may start another
        // request on this object, which a later close would cut off.
        awaitingAnswer_ = false;
        CleanBeforeClose();
        Close();
        closed = true;
        ParseRemoteConfig(bodyText);
    } catch (const std::exception& e) {
        // A C++ exception keeps no stack trace: its slot stays empty.
        ReportContentError("RemoteConfigBroker处理回包过程中发生异常：" + ExceptionTypeName(e) + "|" + e.what() + "| ");
        // After the close nothing would retry: the facade gets the error configuration.
        if (closed && !remoteConfig_) Deliver(std::make_shared<RemoteConfig>("{}"));
    }
}

// Unwraps the layers in turn: the body text is JSON, its "resp" is JSON in a string, and that
// object's "body" is Base64 of the enciphered configuration text. The envelope is used unchecked
// because OnReceived has already parsed the same text as an object. A failure in any layer throws
// to OnReceived's handler.
void RemoteConfigBrokerSocket::ParseRemoteConfig(const std::string& body) {
    const std::optional<Json> envelope = ModuleJson::Deserialize(body);
    const std::optional<Json> resp = ModuleJson::Deserialize(envelope->at("resp").get<std::string>());
    if (!resp || !resp->is_object()) throw std::invalid_argument("the reply's resp is not an object");
    const std::string cipher = Framework::StringUtil::FromBase64(resp->at("body").get<std::string>());
    const std::string text = MirelleTea::Decode(cipher);
    if (TessalySettings::IsDebug) Logger::LogInfo("获得RemoteConfig： " + text);
    auto config = std::make_shared<RemoteConfig>(text);
    // Stored before delivery, so if the callback throws, OnReceived's handler sees a configuration
    // and does not deliver an error one as well.
    remoteConfig_ = config;
    Deliver(std::move(config));
}

}  // namespace com::quorrel::tessaly
