// Calls a script function once a frame after every update of the frame (the late update), with
// the script table first when one was given. Main thread only.
#pragma once

#include <memory>

#include "engine/Component.h"
#include "lunex/LuaRef.h"
#include "startup/LuaHandlerEntry.h"

class LateUpdateComp : public engine::Component {
    KIV_TYPE(LateUpdateComp, engine::Component, "LateUpdateComp")

    // Replaces the stored entry; a missing function stores none.
    void RegisterLateUpdate(lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerTarget);
    void Unregister() { luaHandlerEntry.reset(); }

    void LateUpdate() override;
    void OnDestroy() override { luaHandlerEntry.reset(); }

    std::unique_ptr<Framework::LuaHandlerEntry> luaHandlerEntry;
};
