// Lets a script take over a camera's post-render step: a registered handler is called with the
// source and destination images (its table first when one was given) and must fill the
// destination itself; without one the image is copied through unchanged. Main thread only.
#pragma once

#include <memory>

#include "engine/Component.h"
#include "engine/RenderTexture.h"
#include "lunex/LuaRef.h"
#include "startup/LuaHandlerEntry.h"

class PostEffectComponent : public engine::Component {
    KIV_TYPE(PostEffectComponent, engine::Component, "PostEffectComponent")

    // Replaces any earlier handler; a missing function registers none.
    void RegisterOnRenderImage(lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerTarget);
    void Unregister() { luaHandlerEntry.reset(); }

    unsigned renderHooks() const override { return kRenderImage; }
    void OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;
    void OnDestroy() override { luaHandlerEntry.reset(); }

    std::unique_ptr<Framework::LuaHandlerEntry> luaHandlerEntry;
};
