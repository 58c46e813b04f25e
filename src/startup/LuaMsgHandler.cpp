/*
 * Turns one received message into one script call, pushing the optional table and then six values
 * whose order is the script function's parameter order.
 */
#include "startup/LuaMsgHandler.h"

namespace Framework {

void LuaMsgHandler::Handle(std::int16_t resultCode, std::int32_t extId, std::int32_t cmd,
                           std::span<const std::uint8_t> data, std::uint8_t downTag, std::int32_t connType) {
    if (!_luaHandler) return;
    lunex::LuaFunction& f = *_luaHandler;
    f.BeginCall();
    lua_State* L = f.GetL();
    if (_luaHandlerTarget) _luaHandlerTarget->Push(L);
    lua_pushnumber(L, resultCode);
    lua_pushnumber(L, extId);
    lua_pushnumber(L, cmd);
    // The explicit length keeps zero bytes within the body intact.
    lua_pushlstring(L, data.empty() ? "" : reinterpret_cast<const char*>(data.data()), data.size());
    lua_pushnumber(L, downTag);
    lua_pushnumber(L, connType);
    f.Run();
    f.EndCall();
}

}  // namespace Framework
