// Folder names from which the script search folders are built, and the switches of the optional
// script extras (both off: the client opens neither a socket library nor a remote debugger).
#pragma once

#include <string>

namespace Framework {

struct LuaConst {
    static inline const std::string luaDir = "Assets/Scripts/Lua";
    static inline const std::string frameworkLuaDir = "Assets/quillan-framework/Scripts/Lua";
    static inline const std::string lunexDir = "Assets/quillan-framework/Lunex/Lua";
    // The length of "Assets".
    static constexpr int AssetsLen = 6;
    static inline const std::string osDir = "Android";
    static constexpr bool openLuaSocket = false;
    static constexpr bool openLuaDebugger = false;

    // The persistent data folder + "/Android/Lua", and its "/mobdebug/" folder.
    static std::string luaResDir();
    static std::string zbsDir();

    // The engine's data folder without its last AssetsLen characters, "/", then assetPath.
    static std::string GetFullPath(const std::string& assetPath);
};

}  // namespace Framework
