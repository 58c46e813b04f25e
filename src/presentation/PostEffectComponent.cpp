/*
 * Sends a camera's rendered image to one script handler or through a plain copy, decided anew on
 * each call by whether luaHandlerEntry is set.
 */
#include "presentation/PostEffectComponent.h"

#include <utility>

#include "engine/Graphics.h"

void PostEffectComponent::RegisterOnRenderImage(lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerTarget) {
    // An empty function drops the earlier handler too, leaving the copy path.
    if (!handler) {
        luaHandlerEntry.reset();
        return;
    }
    luaHandlerEntry = std::make_unique<Framework::LuaHandlerEntry>(std::move(handler), std::move(handlerTarget));
}

void PostEffectComponent::OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) {
    if (!luaHandlerEntry) {
        engine::Graphics::Blit(source, destination);
        return;
    }
    luaHandlerEntry->Call(lunex::Value(source), lunex::Value(destination));
}
