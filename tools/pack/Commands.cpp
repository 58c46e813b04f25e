/*
 * Picks a subcommand by the first command-line word and runs it with the remaining arguments. Main
 * searches the table that Commands returns, and the overview text is printed from the same table,
 * so a new row is both callable and listed. RunBundles turns its options into BuildOptions, leaves
 * the work to BuildBundles and reports the outcome. Results and requested help go to out; misuse
 * and failures go to err.
 */
#include "pack/Commands.h"

#include <optional>

#include "pack/BundleBuilder.h"
#include "pack/ScriptPack.h"
#include "pack/UpdatePack.h"

namespace kivpack {

namespace {

constexpr const char* kBundlesHelp =
    "usage: kiv-pack bundles --src DIR --out DIR [--map FILE] [--manifest NAME]\n"
    "\n"
    "Builds the asset bundles that the build map lists, and their manifest bundle.\n"
    "  --src DIR        source folder; asset paths of the map are relative to it\n"
    "  --out DIR        where the bundle files go (sub-folders follow the bundle names)\n"
    "  --map FILE       the build map (default: DIR/bundles.json of --src)\n"
    "  --manifest NAME  file name of the manifest bundle (default: the name of the --out folder);\n"
    "                   \".data\" is added unless present\n"
    "\n"
    "Build map: {\"assetRoot\": \"Assets/GameAssets/\", \"bundles\": [{\"name\": \"ui/login\",\n"
    "  \"assets\": [\"ui/login\"], \"dependencies\": [\"fx/common\"]}]}\n"
    "Assets are files or folders; their kind follows the extension: .txt .bytes .json .lua .xml .csv\n"
    "(text), .png .jpg .jpeg .tga .bmp (texture), .wav (audio), .prefab.json, .mat.json, .atlas.json,\n"
    ".shader, .ttf .otf (font), .asset (data asset: {\"type\": name, \"fields\": {...}}).\n";

}  // namespace

// The table is a function-local static, built on the first call, so callers may keep the returned
// reference. Row order is the order of the printed overview.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"bundles", "build asset bundles and their manifest from a source folder", &RunBundles},
        {"scripts", "pack a folder of Lua scripts into a script bundle", &RunScripts},
        {"update", "build a hot-update site (files and manifests) from a folder of changed resources", &RunUpdate},
    };
    return commands;
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto overview = [&](std::ostream& to) {
        to << "usage: kiv-pack <command> [options]\n\ncommands:\n";
        for (const auto& c : Commands()) to << "  " << c.name << "  " << c.summary << "\n";
        to << "\n'kiv-pack <command> --help' describes a command's options.\n";
    };
    // No command at all counts as misuse: the text is the same as for help, but it goes to err and
    // the exit code is 2.
    if (args.empty()) {
        overview(err);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        overview(out);
        return 0;
    }
    for (const auto& c : Commands()) {
        // args is not empty here, so begin() + 1 is valid even when the command stands alone; run
        // then gets an empty list.
        if (args[0] == c.name) return c.run(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    }
    err << "kiv-pack: unknown command '" << args[0] << "'\n";
    overview(err);
    return 2;
}

// Reads the options from left to right; a repeated option replaces its earlier value. Help returns
// as soon as it is met, so it works without the required options.
int RunBundles(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    BuildOptions options;
    std::optional<std::string> src, dst;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kBundlesHelp;
            return 0;
        }
        const bool takesValue = a == "--src" || a == "--out" || a == "--map" || a == "--manifest";
        if (!takesValue) {
            err << "kiv-pack bundles: unknown option '" << a << "'\n" << kBundlesHelp;
            return 2;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            err << "kiv-pack bundles: " << a << " needs a value\n";
            return 2;
        }
        // The increment consumes the value, so the loop's own ++i lands on the next option: for
        // "--src a --out b", i goes 0, 1, 2, 3. The reference a was bound before it and still
        // names the option.
        const std::string& value = args[++i];
        if (a == "--src") src = value;
        if (a == "--out") dst = value;
        if (a == "--map") options.map = value;
        if (a == "--manifest") options.manifestName = value;
    }
    if (!src || !dst) {
        err << "kiv-pack bundles: --src and --out are required\n" << kBundlesHelp;
        return 2;
    }
    options.src = *src;
    options.out = *dst;
    const BuildResult result = BuildBundles(options);
    if (!result.ok) {
        err << "kiv-pack bundles: " << result.error << "\n";
        return 1;
    }
    for (const auto& b : result.bundles) {
        out << b.name << "  " << b.assets.size() << " assets  " << b.hash.ToString() << "\n";
    }
    out << result.manifestName << "  manifest of " << result.bundles.size() << " bundles\n";
    return 0;
}

}  // namespace kivpack
