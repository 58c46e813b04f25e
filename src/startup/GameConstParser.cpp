/*
 * Holds the built-in and the local copy of the settings and decides which one answers a key.
 * Construction loads both through ReLoadFile, the built-in copy first, because creating the local
 * file and comparing versions both read it. GetGameConst then applies its tests in a fixed order,
 * and the first match wins.
 */
#include "startup/GameConstParser.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/CLogger.h"
#include "engine/Application.h"
#include "engine/Resources.h"

namespace Framework {

const std::vector<std::string>& GameConstParser::KeysReadInnerOnRelease() {
    static const std::vector<std::string> keys = {GameConst::GameConfigUrlType, GameConst::GameOpenHotUpdate,
                                                  GameConst::GameConfigBranchName};
    return keys;
}

GameConstParser::GameConstParser() { ReLoadFile(); }

std::string GameConstParser::LocalFilePath() { return engine::Application::persistentDataPath() + LocalFileName; }

// Load clears the local set first, so local changes, the language keys included, are replaced by
// the built-in values in memory before the file is written.
void GameConstParser::RefreshLocal(const std::string& path) {
    localGameConst_.Load(innerGameConst_.ToString());
    localGameConst_.Save(path);
}

void GameConstParser::ReLoadFile() {
    // When the resource is not found, the built-in copy keeps what it held before; on first
    // construction that is an empty set, which answers with the defaults.
    if (std::optional<std::string> inner = engine::Resources::LoadText(InnerResourcePath)) {
        innerGameConst_.Load(*inner);  // a repeated key here is the package's fault: it is not caught
    }
    const std::string path = LocalFilePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        RefreshLocal(path);
        return;
    }
    try {
        if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error("GameConst: " + path + " is not a file");
        std::ifstream in(path, std::ios::binary);
        if (!in.is_open()) throw std::runtime_error("GameConst: cannot open " + path);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw std::runtime_error("GameConst: cannot read " + path);
        // A repeated key throws from here into the catch below, which skips the version check, so
        // the file is not rewritten.
        localGameConst_.Load(content);
        if (localGameConst_.nativeVersionCode() != innerGameConst_.nativeVersionCode()) RefreshLocal(path);
    } catch (const std::exception& e) {
        CLogger::LogError(e.what());
    }
}

GameConst& GameConstParser::GetGameConst(std::string_view key) {
    if (engine::Application::isEditor()) return innerGameConst_;
    if (engine::Application::isDebugBuild()) return localGameConst_;
    // Has to stand before the forceReadLocalOnRelease test, which would otherwise hand this key to
    // the local copy.
    if (key == GameConst::GameLuaFromText) return innerGameConst_;
    if (innerGameConst_.forceReadLocalOnRelease()) return localGameConst_;
    const auto& inner = KeysReadInnerOnRelease();
    if (std::find(inner.begin(), inner.end(), key) != inner.end()) return innerGameConst_;
    return localGameConst_;
}

void GameConstParser::Save() { localGameConst_.Save(LocalFilePath()); }

}  // namespace Framework
