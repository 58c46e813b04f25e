/*
 * Parses the arguments, answers mistakes and --help by itself, and otherwise runs the client.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/Client.h"
#include "app/ConsoleLog.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string program = argc > 0 ? argv[0] : "kiv-client";
    auto parsed = kiv::app::ParseClientArgs(args);
    if (!parsed.ok) {
        std::cerr << program << ": " << parsed.error << "\n\n" << kiv::app::ClientUsage(program);
        return 2;
    }
    if (parsed.options.help) {
        std::cout << kiv::app::ClientUsage(program);
        return 0;
    }
    // Has to exist before RunClient, which reports its errors through the engine log, and lasts
    // until the run returns.
    kiv::app::ConsoleLog console;
    return kiv::app::RunClient(parsed.options);
}
