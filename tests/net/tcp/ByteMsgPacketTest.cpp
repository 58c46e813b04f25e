/*
 * Checks the packet class without a socket: one test serializes packets from a table and compares
 * the whole buffer byte for byte, the other parses a receive header and reads its fields back. The
 * two headers have different layouts: the send header takes 13 bytes and carries a sequence
 * number, the receive header takes 12 and carries a result code.
 */
#include <gtest/gtest.h>

#include "net/ByteMsgPacket.h"
#include "net/tcp/TcpTestSupport.h"

using Framework::ByteMsgPacket;
using kivtest::Bytes;

namespace {

struct SendCase {
    const char* name;
    std::int32_t seqNo;
    std::int16_t extId;
    std::uint8_t cmd;
    std::uint8_t upTag;
    Bytes body;
    Bytes wire;
};

TEST(ByteMsgPacket, SerializeWritesTheSendHeaderBigEndian) {
    const SendCase cases[] = {
        {"no body", 0, 1, 2, 0, {}, {0, 0, 0, 9, 0, 0, 0, 0, 0, 1, 2, 0, 0}},
        {"five-byte body", 0x01020304, 0x0506, 7, 8, {1, 2, 3, 4, 5},
         {0, 0, 0, 14, 1, 2, 3, 4, 5, 6, 7, 0, 8, 1, 2, 3, 4, 5}},
        {"negative extension id and sequence", -2, -1, 255, 126, {},
         {0, 0, 0, 9, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 255, 0, 126}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteMsgPacket p;
        p.SeqNo(c.seqNo);
        p.ExtId(c.extId);
        p.Cmd(c.cmd);
        p.UpTag(c.upTag);
        if (!c.body.empty()) p.SetSendData(c.body);
        p.Serialize();
        EXPECT_EQ(p.Buffer(), c.wire);
        // The size leaves out its own four bytes: 13 header bytes minus 4 give 9, so a five-byte
        // body gives 14.
        EXPECT_EQ(p.PacketSize(), static_cast<std::int32_t>(9 + c.body.size()));
    }
}

TEST(ByteMsgPacket, ParseHeadReadsTheReceiveHeader) {
    ByteMsgPacket p;
    const Bytes head = {0, 0, 0, 8, 0xFF, 0xFF, 9, 3, 0xFF, 0xFE, 77, 200};
    p.parseHead(head);
    EXPECT_EQ(p.PacketSize(), 8);
    EXPECT_EQ(p.ExtId(), -1);
    EXPECT_EQ(p.Cmd(), 9);
    EXPECT_EQ(p.Flag(), 3);
    EXPECT_EQ(p.ResultCode(), -2);
    EXPECT_EQ(p.UpTag(), 77);
    EXPECT_EQ(p.DownTag(), 200);
    // Parsing the head fills in the fields only, even though the size of 8 is known by then.
    EXPECT_TRUE(p.Buffer().empty());

    // A short header is refused instead of read past its end.
    EXPECT_THROW(p.parseHead(std::span<const std::uint8_t>(head.data(), 11)), std::out_of_range);
}

}  // namespace
