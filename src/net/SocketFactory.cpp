/*
 * Keeps one shared record of three creator functions and answers each request for a worker or a
 * packet by calling the matching one. Init must store that record first, since every creating call
 * passes through Config, which raises while it is empty. Clients are the exception: their class is
 * picked from the socket type, and the record only has to be there.
 */
#include "net/SocketFactory.h"

#include <optional>
#include <stdexcept>

#include "net/ByteMsgPacket.h"
#include "net/ByteMsgReceiver.h"
#include "net/ByteMsgSender.h"
#include "net/KcpClient.h"
#include "net/SocketClient.h"

namespace Framework {

namespace {
std::optional<SocketCO> curSocketCfg;  // main thread
}

void SocketFactory::Init() {
    SocketCO cfg;
    cfg.msgReceiveClass = [](const std::shared_ptr<ISocketClient>& client) -> std::shared_ptr<IMsgReceiver> {
        return ByteMsgReceiver::Create(client);
    };
    cfg.msgSenderClass = [](const std::shared_ptr<ISocketClient>& client) -> std::shared_ptr<IMsgSender> {
        return ByteMsgSender::Create(client);
    };
    cfg.CreateIMsgPacket = &ByteMsgPacket::GetInstance;
    curSocketCfg = std::move(cfg);
}

bool SocketFactory::IsInit() { return curSocketCfg.has_value(); }

void SocketFactory::Reset() { curSocketCfg.reset(); }

const SocketCO& SocketFactory::Config() {
    if (!curSocketCfg) throw std::logic_error("SocketFactory is not initialised: call SocketMgr.Init first");
    return *curSocketCfg;
}

std::shared_ptr<ISocketClient> SocketFactory::GetSocketClient(int socketType, SocketMsgHandler msgHandler) {
    // Called only for its exception, so that no client can be built before the creators its
    // workers will need are in place. FirstKcp itself already goes to KcpClient.
    Config();
    if (socketType < SocketType::FirstKcp) return SocketClient::Create(socketType, std::move(msgHandler));
    return std::make_shared<KcpClient>(socketType, std::move(msgHandler));
}

std::shared_ptr<IMsgSender> SocketFactory::GetMsgSender(int /*socketType*/, const std::shared_ptr<ISocketClient>& socketClient) {
    return Config().msgSenderClass(socketClient);
}

std::shared_ptr<IMsgReceiver> SocketFactory::GetMsgReceiver(int /*socketType*/, const std::shared_ptr<ISocketClient>& socketClient) {
    return Config().msgReceiveClass(socketClient);
}

PacketPtr SocketFactory::GetMsgPackage(int /*socketType*/) { return Config().CreateIMsgPacket(); }

SocketCO::PacketCreator SocketFactory::PacketCreator() { return Config().CreateIMsgPacket; }

}  // namespace Framework
