// Script packs: the records a script bundle's text assets carry, back to back, no header, no
// padding. A record is
//   path length  2 bytes, signed 16-bit little-endian
//   path         UTF-8, no terminator (readers use the part after the last '/')
//   content size 4 bytes, signed 32-bit big-endian
//   content      the script as handed to the script state, unchanged
// `kiv-pack scripts` packs a folder of scripts into one text asset of a script bundle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kivpack {

// Appends one record; false (and `error`) when the path or the content does not fit its length
// field, or the path is empty.
bool AppendScriptRecord(std::vector<std::uint8_t>& pack, std::string_view path, const std::vector<std::uint8_t>& content,
                        std::string& error);

struct ScriptPackOptions {
    std::filesystem::path src;  // every .lua file under it, recursively (hidden entries skipped)
    std::filesystem::path out;  // the bundle file to write
    std::string bundleName;     // the bundle's name; default: the name of the src folder
    std::string bits = "64";    // the script variant: "64" or "32"
};

struct ScriptPackResult {
    bool ok = false;
    std::string error;
    std::string bundleName;            // with the bundle extension
    std::string assetName;             // the text asset holding the pack
    std::vector<std::string> scripts;  // record paths, in order
};

// Records are named "assets/gameassets/luabytes/<bits>/<bundle>/<path under src>.bytes" and sorted
// by path. Two scripts with the same file name in one bundle are refused (readers key scripts by
// bundle and file name). Nothing is written on failure.
ScriptPackResult BuildScriptBundle(const ScriptPackOptions& options);

// "kiv-pack scripts --src DIR --out FILE [--name NAME] [--bits 64|32]"
int RunScripts(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kivpack
