// KCP input from arbitrary datagrams: one endpoint of conversation 0x01020304 takes each datagram,
// hands out what it reassembled, answers with its own segments and keeps sending a message, as
// a connection's thread does. The input is a list of datagrams, each a 16-bit big-endian length
// and that many bytes; the first two bytes pick the clock step and whether the endpoint is of the
// fast kind the client uses. Any result code is fine; a crash or a hang is not.
#include <algorithm>
#include <any>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "net/ByteBuf.h"
#include "net/Kcp.h"

namespace {

class Sink final : public Framework::IKcpOutput {
public:
    void Output(Framework::ByteBuf msg, Framework::Kcp&, const std::any&) override { bytes += msg.ReadableBytes(); }
    long long bytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int step = 1 + data[0] % 200;
    const bool fast = (data[1] & 1) != 0;
    Sink sink;
    Framework::Kcp kcp(0x01020304, sink);
    if (fast) {
        kcp.NoDelay(1, 10, 2, 1);
        kcp.WndSize(256, 256);
    }
    std::int64_t now = 1'000'000;
    std::size_t at = 2;
    int datagrams = 0;
    while (at + 2 <= size && datagrams < 256) {
        const std::size_t length = std::min<std::size_t>((std::size_t{data[at]} << 8) | data[at + 1], size - at - 2);
        at += 2;
        Framework::ByteBuf datagram(Framework::ByteBuf::Array(data + at, data + at + length));
        at += length;
        ++datagrams;
        (void)kcp.Input(datagram);
        for (int n = kcp.PeekSize(); n > 0; n = kcp.PeekSize()) {
            Framework::ByteBuf message(n);
            if (kcp.Receive(message) < 1) break;
        }
        if (datagrams % 4 == 1) {
            Framework::ByteBuf out(Framework::ByteBuf::Array(static_cast<std::size_t>(1 + datagrams % 3000), 0x5A));
            (void)kcp.Send(out);
        }
        now += step;
        kcp.Update(now);
        (void)kcp.Check(now);
    }
    return 0;
}
