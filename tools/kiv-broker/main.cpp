// kiv-broker: serves the activity module's report port on 127.0.0.1 and prints every decoded
// packet as one line of JSON until it is stopped.
//
//   kiv-broker [--report-port N]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "kiv-broker/Broker.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void Stop(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
    long port = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--report-port") == 0 && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 0 || port > 65535) {
                std::cerr << "kiv-broker: --report-port takes a port number\n";
                return 2;
            }
        } else {
            std::cerr << "usage: kiv-broker [--report-port N]\n";
            return 2;
        }
    }
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    kivbroker::Broker broker(static_cast<std::uint16_t>(port));
    std::cout << "kiv-broker: report port " << broker.Port() << std::endl;
    std::size_t printed = 0;
    while (stopRequested == 0) {
        broker.WaitForPackets(printed + 1, std::chrono::milliseconds(200));
        const auto packets = broker.Packets();
        for (; printed < packets.size(); ++printed) {
            std::cout << packets[printed].connection << " " << packets[printed].text << std::endl;
        }
    }
    return 0;
}
