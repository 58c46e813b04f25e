// Builds connections, their workers and packets from one configuration record. The client kind
// always follows the socket type: TCP below 10, KCP from 10 up.
#pragma once

#include <functional>
#include <memory>

#include "net/IMsgPacket.h"
#include "net/ISocketClient.h"

namespace Framework {

// The factory configuration: how workers and packets are made.
struct SocketCO {
    using ReceiverCreator = std::function<std::shared_ptr<IMsgReceiver>(const std::shared_ptr<ISocketClient>&)>;
    using SenderCreator = std::function<std::shared_ptr<IMsgSender>(const std::shared_ptr<ISocketClient>&)>;
    using PacketCreator = std::function<PacketPtr()>;

    ReceiverCreator msgReceiveClass;
    SenderCreator msgSenderClass;
    PacketCreator CreateIMsgPacket;
};

class SocketFactory {
public:
    // The built-in configuration: ByteMsgReceiver, ByteMsgSender, ByteMsgPacket. Main thread.
    static void Init();
    static bool IsInit();

    // A new client for the type, built with (socketType, msgHandler). Raises std::logic_error
    // before Init. None for a type whose transport this build cannot serve.
    static std::shared_ptr<ISocketClient> GetSocketClient(int socketType, SocketMsgHandler msgHandler);
    static std::shared_ptr<IMsgSender> GetMsgSender(int socketType, const std::shared_ptr<ISocketClient>& socketClient);
    static std::shared_ptr<IMsgReceiver> GetMsgReceiver(int socketType, const std::shared_ptr<ISocketClient>& socketClient);
    static PacketPtr GetMsgPackage(int socketType);
    // The configured packet creator, copied by workers that make packets on their own thread.
    static SocketCO::PacketCreator PacketCreator();

    // Back to "not initialised" (tests).
    static void Reset();

private:
    static const SocketCO& Config();
};

}  // namespace Framework
