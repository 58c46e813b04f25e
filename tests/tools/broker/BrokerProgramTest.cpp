// kiv-broker as a program: it names its port, prints each packet a client frames to it, and
// refuses a port that is no number.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kiv-broker/Broker.h"
#include "support/ChildProcess.h"

namespace {

TEST(BrokerProgram, PrintsEachDecodedPacketWithItsConnection) {
    kivtest::ChildProcess broker({KIV_BUILD_DIR "/tools/kiv-broker", "--report-port", "0", "--port", "0"});
    ASSERT_TRUE(broker.ReadUntil("report port "));
    const int port = std::stoi(broker.lines.back().substr(broker.lines.back().rfind(' ') + 1));

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const auto frame = kivbroker::Broker::Frame(R"({"cmd_id":5000,"body":"x"})");
    ASSERT_EQ(::send(fd, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
    EXPECT_TRUE(broker.ReadUntil(R"(1 {"cmd_id":5000,"body":"x"})"));
    ::close(fd);

}

TEST(BrokerProgram, RefusesAPortThatIsNoNumber) {
    kivtest::ChildProcess broker({KIV_BUILD_DIR "/tools/kiv-broker", "--report-port", "http"});
    EXPECT_EQ(broker.Finish(), 2);
}

}  // namespace
