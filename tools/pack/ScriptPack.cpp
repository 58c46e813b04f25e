/*
 * Collects the Lua scripts below a folder, joins them into one byte buffer of records and stores
 * that buffer as the single text asset of a bundle. RunScripts parses the options and calls
 * BuildScriptBundle, which lists and sorts the scripts, has AppendScriptRecord encode each one,
 * and hands the finished buffer to WriteBundle. The output is written only after every script has
 * been read and encoded, so an earlier failure leaves the output path untouched.
 */
#include "pack/ScriptPack.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <system_error>

#include "pack/BundleBuilder.h"
#include "pack/BundleWriter.h"

namespace kivpack {

namespace {

namespace fs = std::filesystem;

constexpr const char* kScriptsHelp =
    "usage: kiv-pack scripts --src DIR --out FILE [--name NAME] [--bits 64|32]\n"
    "\n"
    "Packs every .lua file under a folder into one script bundle (a text asset of packed records).\n"
    "  --src DIR    the scripts' folder; record paths are relative to it\n"
    "  --out FILE   the bundle file to write\n"
    "  --name NAME  the bundle's name (default: the name of the --src folder); \".data\" is added\n"
    "               unless present\n"
    "  --bits B     the script variant, 64 (default) or 32\n";

// Looks at the last path component only. That is enough for the folder walk below, which does not
// descend into a hidden folder and so never meets the entries inside it.
bool Hidden(const fs::path& p) {
    std::string name = p.filename().string();
    return !name.empty() && name[0] == '.';
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold for bytes above 127.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::optional<std::vector<std::uint8_t>> ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

// All checks come before the first push_back, so a refused record leaves pack unchanged and the
// records already in it stay readable.
bool AppendScriptRecord(std::vector<std::uint8_t>& pack, std::string_view path, const std::vector<std::uint8_t>& content,
                        std::string& error) {
    if (path.empty()) {
        error = "a script record needs a path";
        return false;
    }
    if (path.size() > 0x7fff) {
        error = "script path longer than 32767 bytes: " + std::string(path.substr(0, 64)) + "...";
        return false;
    }
    if (content.size() > 0x7fffffffu) {
        error = "script larger than 2 GiB: " + std::string(path);
        return false;
    }
    // Low byte first: a path of 300 bytes (0x012C) is stored as 2C 01. The limit of 0x7fff keeps
    // the sign bit clear for readers that take the field as signed.
    auto n = static_cast<std::uint16_t>(path.size());
    pack.push_back(static_cast<std::uint8_t>(n & 0xff));
    pack.push_back(static_cast<std::uint8_t>(n >> 8));
    pack.insert(pack.end(), path.begin(), path.end());
    auto size = static_cast<std::uint32_t>(content.size());
    // High byte first, unlike the path length: a script of 300 bytes gives 00 00 01 2C. An empty
    // script is allowed and gives four zero bytes with no content after them.
    for (int shift = 24; shift >= 0; shift -= 8) pack.push_back(static_cast<std::uint8_t>((size >> shift) & 0xff));
    pack.insert(pack.end(), content.begin(), content.end());
    return true;
}

ScriptPackResult BuildScriptBundle(const ScriptPackOptions& options) {
    ScriptPackResult result;
    std::error_code ec;
    if (!fs::is_directory(options.src, ec)) {
        result.error = "no script folder " + options.src.string();
        return result;
    }
    if (options.bits != "64" && options.bits != "32") {
        result.error = "--bits must be 64 or 32, not " + options.bits;
        return result;
    }
    // Resolving the path first gives "." a real folder name to use as the default bundle name. A
    // root folder has no file name, which the check for an empty name catches.
    fs::path src = fs::weakly_canonical(options.src, ec);
    std::string bundle = options.bundleName.empty() ? src.filename().string() : options.bundleName;
    if (bundle.empty()) {
        result.error = "the bundle needs a name";
        return result;
    }
    // The stem is the bundle name in lower case without its extension. With "Battle" and 64 bits,
    // records start with "assets/gameassets/luabytes/64/battle/".
    const std::string stem =
        Lower(bundle.ends_with(kBundleExtension) ? bundle.substr(0, bundle.size() - kBundleExtension.size()) : bundle);
    const std::string prefix = Lower(std::string(kDefaultAssetRoot)) + "luabytes/" + options.bits + "/" + stem + "/";

    std::vector<std::string> relative;
    // The error_code forms of the constructor and increment report a failed read through ec
    // instead of throwing. The loop then stops, and the check after it rejects the partial list.
    for (auto it = fs::recursive_directory_iterator(src, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (Hidden(it->path())) {
            // Without this call the iterator would still enter the hidden folder; continue skips
            // just the folder's own entry.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && it->path().extension() == ".lua") {
            relative.push_back(it->path().lexically_relative(src).generic_string());
        }
    }
    if (ec) {
        result.error = "cannot read " + src.string() + ": " + ec.message();
        return result;
    }
    if (relative.empty()) {
        result.error = "no .lua files under " + src.string();
        return result;
    }
    // Directory order is unspecified. Sorting makes the pack's bytes the same for the same
    // scripts, and decides which of two equal file names is met first.
    std::sort(relative.begin(), relative.end());

    std::map<std::string, std::string> byFileName;
    std::vector<std::uint8_t> pack;
    for (const std::string& rel : relative) {
        std::string fileName = rel.substr(rel.rfind('/') == std::string::npos ? 0 : rel.rfind('/') + 1);
        // emplace leaves an existing entry alone, so on a clash seen->second is the earlier path:
        // "a/Main.lua" and "b/Main.lua" share the key "Main.lua", and the message names both.
        auto [seen, fresh] = byFileName.emplace(fileName, rel);
        if (!fresh) {
            result.error = "two scripts named " + fileName + " in bundle " + stem + ": " + seen->second + " and " + rel;
            return result;
        }
        std::optional<std::vector<std::uint8_t>> content = ReadAll(src / rel);
        if (!content) {
            result.error = "cannot read " + (src / rel).string();
            return result;
        }
        // The record keeps the ".lua" part: "ui/Login.lua" ends as "ui/Login.lua.bytes". Only the
        // prefix is lower-cased; the path below the source folder keeps its case.
        std::string path = prefix + rel + ".bytes";
        if (!AppendScriptRecord(pack, path, *content, result.error)) return result;
        result.scripts.push_back(path);
    }

    result.bundleName = BundleFileName(bundle);
    result.assetName = Lower(std::string(kDefaultAssetRoot)) + "luabytes/" + options.bits + "/" + stem + ".bytes";
    std::vector<AssetInput> assets;
    // The buffer can hold many scripts, so it is moved rather than copied. The nullptr becomes a
    // null JSON value, meaning no metadata.
    assets.push_back(AssetInput{result.assetName, "text", std::move(pack), nullptr});
    if (!WriteBundle(options.out, result.bundleName, std::move(assets), result.error)) return result;
    result.ok = true;
    return result;
}

// Unknown options, missing values and missing required options return 2. The value of --bits is
// checked by BuildScriptBundle, so a wrong one returns 1.
int RunScripts(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ScriptPackOptions options;
    std::optional<std::string> src, dst;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kScriptsHelp;
            return 0;
        }
        const bool takesValue = a == "--src" || a == "--out" || a == "--name" || a == "--bits";
        if (!takesValue) {
            err << "kiv-pack scripts: unknown option '" << a << "'\n" << kScriptsHelp;
            return 2;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            err << "kiv-pack scripts: " << a << " needs a value\n";
            return 2;
        }
        const std::string& value = args[++i];
        if (a == "--src") src = value;
        if (a == "--out") dst = value;
        if (a == "--name") options.bundleName = value;
        if (a == "--bits") options.bits = value;
    }
    if (!src || !dst) {
        err << "kiv-pack scripts: --src and --out are required\n" << kScriptsHelp;
        return 2;
    }
    options.src = *src;
    options.out = *dst;
    ScriptPackResult result = BuildScriptBundle(options);
    if (!result.ok) {
        err << "kiv-pack scripts: " << result.error << "\n";
        return 1;
    }
    out << result.bundleName << "  " << result.scripts.size() << " scripts in " << result.assetName << "\n";
    return 0;
}

}  // namespace kivpack
