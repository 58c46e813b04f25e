// kiv-broker: the activity module's local server on 127.0.0.1, on the build's test endpoints by
// default, so that a client of this build finds it without options:
//   - the configuration service and the broker, on one port: the configuration request is answered
//     with the files folder's configuration, enciphered under the build's key, naming this port as
//     the broker; the broker answers the login, the heartbeat and the script calls listed there;
//   - the report port, which prints every decoded packet as one line of JSON;
//   - the files folder over HTTP, listed in the configuration with the build's file salt.
// The folder's "broker.json" describes the configuration:
//   {"config": {members of the configuration}, "groups": [{"name": "g", "files": ["a", ...]}],
//    "answers": {"9000": "body of the answer to that script call", ...}}
// Broker packets are printed by command only: their bodies carry the player's tokens.
//
//   kiv-broker [--port N] [--report-port N] [--files DIR]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "TessalyDeployment.h"
#include "kiv-broker/AssetFolder.h"
#include "kiv-broker/Broker.h"

namespace {

namespace deployment = com::quorrel::tessaly::deployment;
using kivbroker::Json;

volatile std::sig_atomic_t stopRequested = 0;
void Stop(int) { stopRequested = 1; }

constexpr const char* kUsage = "usage: kiv-broker [--port N] [--report-port N] [--files DIR]\n";

std::optional<long> ParseNumber(const char* text, long largest) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < 0 || n > largest) return std::nullopt;
    return n;
}

// The configuration the folder describes, with this server as its broker and the folder's files
// as its groups; throws std::runtime_error for a description that does not fit.
struct Description {
    Json config;
    kivbroker::AssetFolder::Groups groups;
    std::vector<std::pair<std::int64_t, std::string>> answers;
};

Description ReadDescription(const std::string& folder) {
    const std::string path = folder + "/broker.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    const Json doc = Json::parse(in, nullptr, false);
    const auto fail = [&path](const std::string& why) { return std::runtime_error(path + ": " + why); };
    if (!doc.is_object()) throw fail("not a JSON object");
    Description d;
    d.config = doc.value("config", Json::object());
    if (!d.config.is_object()) throw fail("\"config\" is not an object");
    const Json groups = doc.value("groups", Json::array());
    if (!groups.is_array() || groups.empty()) throw fail("\"groups\" lists no group");
    for (const Json& g : groups) {
        if (!g.is_object() || !g.contains("name") || !g["name"].is_string() || !g.contains("files") ||
            !g["files"].is_array()) {
            throw fail("a group needs a \"name\" and a list of \"files\"");
        }
        std::vector<std::string> files;
        for (const Json& f : g["files"]) {
            const std::string name = f.is_string() ? f.get<std::string>() : std::string();
            // Only plain file names of the folder itself.
            if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
                throw fail("a group's file must be a file name of the folder");
            }
            files.push_back(name);
        }
        d.groups.emplace_back(g["name"].get<std::string>(), std::move(files));
    }
    const Json answers = doc.value("answers", Json::object());
    if (!answers.is_object()) throw fail("\"answers\" is not an object");
    for (const auto& [command, body] : answers.items()) {
        const auto id = ParseNumber(command.c_str(), 2147483647);
        if (!id || !body.is_string()) throw fail("an answer needs a command number and a text body");
        d.answers.emplace_back(*id, body.get<std::string>());
    }
    return d;
}

Json Answer(std::int64_t command, const std::string& body) {
    return Json{{"type", 2}, {"cmd_id", command}, {"seq_id", nullptr}, {"body", body}};
}

}  // namespace

int main(int argc, char** argv) {
    std::uint16_t port = static_cast<std::uint16_t>(deployment::kTest.brokerPort);
    std::uint16_t reportPort = static_cast<std::uint16_t>(deployment::kTest.obelPort);
    std::string files = KIV_BROKER_DEFAULT_FILES;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if ((std::strcmp(argv[i], "--report-port") == 0 || std::strcmp(argv[i], "--port") == 0) && hasValue) {
            const char* name = argv[i];
            const auto value = ParseNumber(argv[++i], 65535);
            if (!value) {
                std::cerr << "kiv-broker: " << name << " takes a port number\n";
                return 2;
            }
            (std::strcmp(name, "--port") == 0 ? port : reportPort) = static_cast<std::uint16_t>(*value);
        } else if (std::strcmp(argv[i], "--files") == 0 && hasValue) {
            files = argv[++i];
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (port != 0 && port == reportPort) {
        std::cerr << "kiv-broker: --port and --report-port must differ\n";
        return 2;
    }
    Description description;
    try {
        description = ReadDescription(files);
    } catch (const std::exception& e) {
        std::cerr << "kiv-broker: " << e.what() << "\n";
        return 2;
    }
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    std::unique_ptr<kivbroker::Broker> report, broker;
    std::unique_ptr<kivbroker::AssetFolder> folder;
    try {
        report = std::make_unique<kivbroker::Broker>(reportPort);
        std::cout << "kiv-broker: report port " << report->Port() << std::endl;
        broker = std::make_unique<kivbroker::Broker>(port);
        folder = std::make_unique<kivbroker::AssetFolder>(files, deployment::kFileSalt);
        Json config = description.config;
        config["ip"] = "127.0.0.1";
        config["port"] = broker->Port();
        config["cap_ip1"] = "";
        config["cap_ip2"] = "";
        config.update(folder->ConfigMembers(description.groups));
        broker->SetRemoteConfig(config.dump(), deployment::kTeaKey);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    broker->SetAnswer(1001, Answer(1001, ""));
    broker->SetAnswer(1002, Answer(1002, ""));
    for (const auto& [command, body] : description.answers) broker->SetAnswer(command, Answer(command, body));
    std::cout << "kiv-broker: broker port " << broker->Port() << std::endl;
    std::cout << "kiv-broker: files " << folder->Url("") << " from " << files << std::endl;
    std::cout << "kiv-broker: ready" << std::endl;

    std::size_t printed = 0, printedBroker = 0;
    while (stopRequested == 0) {
        report->WaitForPackets(printed + 1, std::chrono::milliseconds(100));
        const auto packets = report->Packets();
        for (; printed < packets.size(); ++printed) {
            std::cout << packets[printed].connection << " " << packets[printed].text << std::endl;
        }
        const auto calls = broker->Packets();
        for (; printedBroker < calls.size(); ++printedBroker) {
            const Json& p = calls[printedBroker].packet;
            if (!p.is_object()) continue;
            std::cout << "broker " << calls[printedBroker].connection << " cmd_id " << p.value("cmd_id", Json()).dump()
                      << " seq_id " << p.value("seq_id", Json()).dump() << std::endl;
        }
    }
    return 0;
}
