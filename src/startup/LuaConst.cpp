/*
 * Builds script paths from the engine's data folders anew on each call.
 */
#include "startup/LuaConst.h"

#include "engine/Application.h"

namespace Framework {

std::string LuaConst::luaResDir() { return engine::Application::persistentDataPath() + "/" + osDir + "/Lua"; }

std::string LuaConst::zbsDir() { return luaResDir() + "/mobdebug/"; }

std::string LuaConst::GetFullPath(const std::string& assetPath) {
    std::string data = engine::Application::dataPath();
    // The size test keeps the unsigned subtraction from wrapping around; a shorter path becomes
    // empty.
    data.resize(data.size() > static_cast<std::size_t>(AssetsLen) ? data.size() - AssetsLen : 0);
    return data + "/" + assetPath;
}

}  // namespace Framework
