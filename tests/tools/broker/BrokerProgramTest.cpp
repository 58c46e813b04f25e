// kiv-broker as a program: it names its report port, prints each packet a client frames to it,
// answers the broker calls its files folder describes (printing them by command only), and refuses
// a port that is no number and a folder description it cannot use.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "kiv-broker/Broker.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace {

// Gives a connected, blocking socket on the loopback address that the caller must close, or -1
// when nothing accepts the connection. Port and address are converted to network byte order.
int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// TCP may deliver one frame in several pieces, so this keeps receiving until the full size has
// arrived. A closed connection or an error gives false, and the bytes read so far stay in the
// buffer. A size of 0 succeeds without touching the socket.
bool ReadAll(int fd, std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// One frame from the server, decompressed; empty when none comes.
std::string ReadFrame(int fd) {
    std::uint8_t prefix[4];
    if (!ReadAll(fd, prefix, 4)) return {};
    // The length prefix is big-endian: the bytes 0, 0, 1, 2 mean 256 + 2 = 258 bytes of payload.
    // Each byte is widened before the shift so that the top one cannot run into the sign bit of an
    // int.
    const std::size_t length = (std::size_t{prefix[0]} << 24) | (std::size_t{prefix[1]} << 16) |
                               (std::size_t{prefix[2]} << 8) | std::size_t{prefix[3]};
    std::vector<std::uint8_t> payload(length);
    std::string text;
    if (!ReadAll(fd, payload.data(), length) || !kivbroker::Broker::Decompress(payload.data(), length, text)) return {};
    return text;
}

// Takes the number after the last space of the newest line, so "report port 4242" gives 4242. It
// depends on the matching line being the last one stored when ReadUntil returns. A label that does
// not turn up gives -1, which the callers' check for a positive port catches.
int PortAfter(kivtest::ChildProcess& program, const std::string& label) {
    if (!program.ReadUntil(label)) return -1;
    return std::stoi(program.lines.back().substr(program.lines.back().rfind(' ') + 1));
}

// The temporary stream closes at the end of the statement, so the content is in the file before a
// program started afterwards looks for it.
void WriteText(const std::filesystem::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(BrokerProgram, PrintsEachDecodedPacketWithItsConnection) {
    // Port 0 asks the system for a free port, so runs side by side do not collide. The number
    // actually chosen has to be read from the program's output.
    kivtest::ChildProcess broker({KIV_BUILD_DIR "/tools/kiv-broker", "--report-port", "0", "--port", "0"});
    const int port = PortAfter(broker, "report port ");
    ASSERT_GT(port, 0);

    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    const auto frame = kivbroker::Broker::Frame(R"({"cmd_id":5000,"body":"x"})");
    ASSERT_EQ(::send(fd, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
    // The leading 1 is the number of the connection, here the first one made to this process.
    EXPECT_TRUE(broker.ReadUntil(R"(1 {"cmd_id":5000,"body":"x"})"));
    ::close(fd);

}

TEST(BrokerProgram, RefusesAPortThatIsNoNumber) {
    kivtest::ChildProcess broker({KIV_BUILD_DIR "/tools/kiv-broker", "--report-port", "http"});
    EXPECT_EQ(broker.Finish(), 2);
}

TEST(BrokerProgram, AnswersTheDescribedCallsUnderTheirCallIdAndPrintsThemWithoutTheirBodies) {
    kivtest::TempDir dir;
    WriteText(dir.path() / "a.bundle", "bytes");
    WriteText(dir.path() / "broker.json",
              R"({"groups": [{"name": "g", "files": ["a.bundle"]}], "answers": {"9001": "{\"feed\":[]}"}})");
    kivtest::ChildProcess broker(
        {KIV_BUILD_DIR "/tools/kiv-broker", "--report-port", "0", "--port", "0", "--files", dir.path().string()});
    const int port = PortAfter(broker, "broker port ");
    ASSERT_GT(port, 0);
    ASSERT_TRUE(broker.ReadUntil("kiv-broker: ready"));

    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    // Both packets go out before any reply is read, so the replies must come back in the order
    // sent. Command 1001 has no entry under "answers" and gets an empty body; 9001 gets the
    // described text. Each reply repeats the seq_id of its own call, 4 and 12.
    for (const char* packet : {R"({"cmd_id":1001,"seq_id":4,"body":"{\"access_token\":\"secret\"}"})",
                               R"({"cmd_id":9001,"seq_id":12,"body":"{}"})"}) {
        const auto frame = kivbroker::Broker::Frame(packet);
        ASSERT_EQ(::send(fd, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
    }
    EXPECT_EQ(ReadFrame(fd), R"({"type":2,"cmd_id":1001,"seq_id":4,"body":""})");
    EXPECT_EQ(ReadFrame(fd), R"({"type":2,"cmd_id":9001,"seq_id":12,"body":"{\"feed\":[]}"})");
    ::close(fd);
    // Waiting for the second call's line first means the first call's line has already been
    // captured, so the two checks below can search the output without waiting. The "$" makes the
    // line end right after the sequence number, leaving no room for a body.
    EXPECT_TRUE(broker.ReadUntil("broker 1 cmd_id 9001 seq_id 12"));
    EXPECT_EQ(broker.Matching("broker 1 cmd_id 1001 seq_id 4$").size(), 1u);
    EXPECT_TRUE(broker.Matching("secret").empty()) << broker.All();
}

TEST(BrokerProgram, RefusesAFilesFolderItCannotDescribe) {
    // Code 2 stands for a description that is absent or unusable: the wrong JSON type, no groups,
    // a file name with a folder part, or an answer key that is no number. Code 1 is for a
    // well-formed description that names a file the folder does not hold.
    const struct {
        const char* description;  // null: no broker.json
        int code;
    } rows[] = {
        {nullptr, 2},
        {"[]", 2},
        {R"({"groups": []})", 2},
        {R"({"groups": [{"name": "g", "files": ["../outside"]}]})", 2},
        {R"({"groups": [{"name": "g", "files": ["sub/a.bundle"]}]})", 2},
        {R"({"groups": [{"name": "g", "files": ["a.bundle"]}], "answers": {"login": "x"}})", 2},
        {R"({"groups": [{"name": "g", "files": ["missing.bundle"]}]})", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.description ? row.description : "no description");
        // Every row gets its own folder, so no description carries over from the row before. The
        // bundle is present each time, which leaves the row's own description as the cause of the
        // refusal.
        kivtest::TempDir dir;
        WriteText(dir.path() / "a.bundle", "bytes");
        if (row.description) WriteText(dir.path() / "broker.json", row.description);
        kivtest::ChildProcess broker(
            {KIV_BUILD_DIR "/tools/kiv-broker", "--report-port", "0", "--port", "0", "--files", dir.path().string()});
        // Waiting for the exit first makes the captured output complete, so the absence of the
        // ready line below means it was not printed at all.
        EXPECT_EQ(broker.Finish(), row.code);
        EXPECT_TRUE(broker.Matching("kiv-broker: ready").empty());
    }
}

}  // namespace
