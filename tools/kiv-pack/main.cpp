// kiv-pack: builds a package's asset bundles (see pack/Commands.h for the subcommands).
#include <iostream>
#include <string>
#include <vector>

#include "pack/Commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return kivpack::Main(args, std::cout, std::cerr);
}
