// Command line of kiv-client.
#pragma once

#include <string>
#include <vector>

namespace kiv::app {

struct ClientOptions {
    std::string package;  // empty: the bundled sample package
    std::string data;     // empty: the default persistent folder
    long frames = -1;     // -1: no frame limit
    double seconds = -1;  // -1: no time limit
    bool fast = false;
    bool help = false;
    std::string uiDump;             // "text" or "json": print the UI dump; empty: none
    std::vector<long> uiDumpAt;     // frames to print it after; empty: after the last frame
    std::string input;              // a replay file of input (engine/Input.h); empty: none
    std::string updateUrl{};        // the content server the scripts update from; empty: none
    std::string renderLog{};        // "text" or "json": print the render log; empty: none
    std::vector<long> renderLogAt{};  // frames to print it for; empty: the last frame
};

struct ParsedArgs {
    bool ok = false;
    ClientOptions options;
    std::string error;
};

// args excludes the program name. Accepts "--opt value" and "--opt=value".
ParsedArgs ParseClientArgs(const std::vector<std::string>& args);

// The --help text, with the defaults this build uses.
std::string ClientUsage(const std::string& program);

// Where the build put the sample package, and the default data folder.
std::string DefaultPackageDir();
std::string DefaultDataDir();

}  // namespace kiv::app
