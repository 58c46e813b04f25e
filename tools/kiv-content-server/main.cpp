// kiv-content-server: serves a folder over HTTP on 127.0.0.1 for kiv-client's hot updates and
// in-game downloads, with byte ranges and per-path failures, the way the download tests' content
// server does.
//
//   kiv-content-server --root DIR [--backup DIR] [--port N] [--rate BYTES_PER_SECOND] [--fault PATH=KIND]...
//
// The first line it prints is its address ("http://127.0.0.1:PORT"); in ".manifest" files the text
// "${SERVER}" is replaced by it. --backup serves a second folder under "/backup/". KIND is one of
// 404, 403, 500, stall[:N], truncate[:N], cut:N, wrong, ignore-range, optionally prefixed with
// "once:" to fail only the first request. --rate paces every body (slow downloads). It serves until
// SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "support/ContentServer.h"

namespace {

int Usage(const std::string& error) {
    std::cerr << "kiv-content-server: " << error << "\n"
              << "usage: kiv-content-server --root DIR [--backup DIR] [--port N] [--rate BYTES_PER_SECOND] [--fault PATH=KIND]...\n"
              << "  KIND: 404 | 403 | 500 | stall[:N] | truncate[:N] | cut:N | wrong | ignore-range, optionally once:KIND\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root;
    std::string backup;
    int port = 0;
    long long rate = 0;
    std::vector<std::pair<std::string, kivtest::ContentFaultSpec>> faults;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--root" || arg == "--backup" || arg == "--port" || arg == "--rate" || arg == "--fault") {
            const char* v = value();
            if (v == nullptr) return Usage(arg + " needs a value");
            if (arg == "--root") {
                root = v;
            } else if (arg == "--backup") {
                backup = v;
            } else if (arg == "--port") {
                char* end = nullptr;
                const long n = std::strtol(v, &end, 10);
                if (*v == '\0' || *end != '\0' || n <= 0 || n > 65535) return Usage(std::string("bad port: ") + v);
                port = static_cast<int>(n);
            } else if (arg == "--rate") {
                char* end = nullptr;
                rate = std::strtoll(v, &end, 10);
                if (*v == '\0' || *end != '\0' || rate <= 0) return Usage(std::string("bad rate: ") + v);
            } else {
                const std::string text = v;
                const auto eq = text.rfind('=');
                if (eq == std::string::npos || eq == 0) return Usage("bad fault (PATH=KIND): " + text);
                auto fault = kivtest::ContentFaultSpec::Parse(text.substr(eq + 1));
                if (!fault) return Usage("unknown fault kind: " + text.substr(eq + 1));
                std::string path = text.substr(0, eq);
                if (path.front() != '/') path.insert(path.begin(), '/');
                faults.emplace_back(path, *fault);
            }
        } else {
            return Usage("unknown argument: " + arg);
        }
    }
    if (root.empty()) return Usage("--root is required");
    if (!std::filesystem::is_directory(root)) return Usage("not a folder: " + root);
    if (!backup.empty() && !std::filesystem::is_directory(backup)) return Usage("not a folder: " + backup);

    // The server's threads inherit the blocked signals; the main thread waits for them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    kivtest::ContentServer server;
    server.ServeFolder(root);
    if (!backup.empty()) server.ServeBackupFolder(backup);
    for (const auto& [path, fault] : faults) server.SetFault(path, fault);
    if (rate > 0) server.SetRate(rate);
    if (!server.Start(port)) {
        std::cerr << "kiv-content-server: cannot listen on 127.0.0.1" << (port > 0 ? ":" + std::to_string(port) : std::string()) << "\n";
        return 1;
    }
    std::cout << server.Url() << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    server.Stop();
    return 0;
}
