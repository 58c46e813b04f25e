// The game-message consumer that the socket manager installs for scripts: every received message
// goes to one script function as (table if any, result code, extension id, command, body, down-tag,
// socket type); the body arrives as a string of exactly its bytes ("" for none). Without a function
// messages are dropped. A script error comes back from Handle as lunex::ScriptException. Main
// thread only.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "lunex/LuaRef.h"
#include "net/IMsgPacket.h"

namespace Framework {

class LuaMsgHandler final : public IMsgHandler {
public:
    LuaMsgHandler(lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget)
        : _luaHandler(std::move(luaHandler)), _luaHandlerTarget(std::move(luaHandlerTarget)) {}

    void Handle(std::int16_t resultCode, std::int32_t extId, std::int32_t cmd, std::span<const std::uint8_t> data,
                std::uint8_t downTag, std::int32_t connType) override;

private:
    lunex::LuaFunctionPtr _luaHandler;
    lunex::LuaTablePtr _luaHandlerTarget;
};

}  // namespace Framework
