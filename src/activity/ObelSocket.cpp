/*
 * Turns an error, a figure or a script's own body into a player packet and hands it to the base
 * TCP client. Report and Send both go through BuildPacket, which numbers packets with callId_; on
 * EMPTY_PACKET both stop without sending. OnConnected and OnReceived set lastReceivedTime_, and
 * Report reads it to decide whether to drop the connection first.
 */
#include "activity/ObelSocket.h"

#include "activity/DelegateAggregator.h"
#include "activity/Logger.h"
#include "activity/NetCompress.h"
#include "activity/TessalySettings.h"
#include "activity/UserData.h"
#include "engine/Diagnostics.h"
#include "engine/Network.h"
#include "engine/Time.h"

namespace com::quorrel::tessaly {

const std::string& ObelSocket::Prefix() {
    if (prefix_.empty()) prefix_ = TessalySettings::IsProductEnvironment ? "[PRODUCT]" : "[TEST]";
    return prefix_;
}

// The network type and IP address are read once with the rest, so a later change of network does
// not show in the text.
const std::string& ObelSocket::SystemInfo() {
    if (systemInfo_.empty()) {
        const engine::SystemInfo& info = engine::SystemInfo::Current();
        systemInfo_ = "|TessalyVersion=" + std::to_string(kTessalyVersion) + "&DeviceModel=" + info.deviceModel +
                      "&OperatingSystem=" + info.operatingSystem + "&ProcessorType=" + info.processorType +
                      "&SystemMemorySize=" + std::to_string(info.systemMemorySize) + "&NetworkType=" +
                      GetNetworkType() + "&IP=" + engine::Network::ipAddress();
    }
    return systemInfo_;
}

PacketPtr ObelSocket::BuildPacket(std::string body, std::int32_t commandId) {
    PacketPtr packet = BuildPlayerPacket(callId_, std::move(body), commandId, 1, 10);
    // Only a packet that was really built uses up a number, so refused bodies leave no gap in the
    // call ids.
    if (packet != EMPTY_PACKET()) ++callId_;
    return packet;
}

void ObelSocket::Report(const std::string& error, std::int32_t id, std::int32_t type) {
    if (TessalySettings::IsDebug) Logger::Log("上报OBEL: " + error + " CallId: " + std::to_string(callId_));
    const std::shared_ptr<UserData> user = DelegateAggregator::GetUserData();
    const auto field = [&user](const char* key) { return user ? user->TryGetValue(key).value_or("") : std::string(); };
    const std::string text = Prefix() + error + SystemInfo();

    Json body = Json::object();
    body["str_openid"] = field("sOpenId");
    body["spartition"] = field("sPartition");
    body["splatid"] = field("sPlatID");
    body["str_userip"] = TessalySettings::Deployment().userIp;
    body["str_respara"] = text;
    body["uint_report_type"] = 2;
    body["uint_toreturncode"] = 1;
    body["uint_log_level"] = 2;
    body["sarea"] = field("sArea");
    body["str_hardware_os"] = "vantor";
    body["str_sdk_version"] = field("sSdkVersion");
    body["uint_serialtime"] = TimeHelper::NowSeconds();
    body["extend"] = Json::array({
        Json{{"name", "attr_id_0"}, {"value", std::to_string(id)}},
        Json{{"name", "attr_type_0"}, {"value", std::to_string(type)}},
        Json{{"name", "attr_value_0"}, {"value", type == QNM2_TYPE_LITERALS ? text : std::string("1")}},
    });

    PacketPtr packet = BuildPacket(ModuleJson::Serialize(body), C2S_LOG);
    if (packet == EMPTY_PACKET()) return;
    // The 20 seconds run from the last connect or answer, whether or not a report was waiting.
    // With the last answer at 100 s, a report at 120 s keeps the connection and one at 121 s
    // closes it before sending.
    if (engine::Time::realtimeSinceStartup() - lastReceivedTime_ > RECONNECT_INTERVAL && State() == SocketState::Success) {
        Close();
    }
    AbstractTcpClient::Send(std::move(packet));
}

void ObelSocket::Send(const std::string& requestBody, std::int32_t commandId) {
    if (TessalySettings::IsDebug) {
        Logger::Log("Broker 发送信息，CommandId： " + std::to_string(commandId));
        Logger::Log(requestBody);
    }
    PacketPtr packet = BuildPacket(requestBody, commandId);
    if (packet == EMPTY_PACKET()) return;
    AbstractTcpClient::Send(std::move(packet));
}

const std::uint8_t* ObelSocket::SerializePacket(Packet& packet, std::int32_t& packetDataLength) {
    const std::uint8_t* frame = AbstractTcpClient::SerializePacket(packet, packetDataLength);
    // The base call fills in the length, so it must come first. An oversized frame is only logged
    // and still goes out; exactly 4096 bytes gives no warning.
    if (packetDataLength > MAX_PACKET_LENGTH) {
        Logger::LogWarning("上报包字节长度超过4K，当前包长： " + std::to_string(packetDataLength));
    }
    return frame;
}

void ObelSocket::OnConnected() {
    // Restarts the silence clock; with the old time left in place, the next report could close the
    // connection just made.
    lastReceivedTime_ = engine::Time::realtimeSinceStartup();
    if (TessalySettings::IsDebug) {
        Logger::LogInfo("<color=#00ff00>ObelSocket 连接成功: " + host_ + " " + Address() + ":" + std::to_string(port_) +
                        "</color>");
    }
}

void ObelSocket::OnReceived(const std::uint8_t* content, std::int32_t length) {
    // Any received frame counts as an answer, whatever it holds; the content is unpacked only for
    // the debug log.
    lastReceivedTime_ = engine::Time::realtimeSinceStartup();
    if (TessalySettings::IsDebug) {
        Logger::Log("收到OBEL上报回包： " + NetCompress::UnCompressToString(content, length).value_or(""));
    }
}

}  // namespace com::quorrel::tessaly
