// kiv-pack's command line: one subcommand per kind of output ("bundles", ...). A new writer adds
// its entry to the table in Commands.cpp.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kivpack {

struct Command {
    const char* name;
    const char* summary;  // one line for the overview
    // Arguments after the subcommand's name. Returns the exit code: 0 done, 1 failed, 2 misuse.
    int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

const std::vector<Command>& Commands();

// The whole program: "kiv-pack <command> [options]", "kiv-pack --help".
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// "kiv-pack bundles --src DIR --out DIR [--map FILE] [--manifest NAME]"
int RunBundles(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kivpack
