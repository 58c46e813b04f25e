// A frame-stepped player and a script state with every wrapper bound, for the presentation
// subsystem's script tests; the shaders the effects look up are loaded as assets.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "bindings/BindingsTestSupport.h"
#include "engine/AssetStore.h"
#include "engine/EngineTestSupport.h"
#include "engine/Shader.h"
#include "engine/SystemInfo.h"
#include "resources/ShaderCache.h"
#include "support/ScriptTestSupport.h"

namespace presentation_test {

class EffectsScript : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RenderTestControl::Reset();
        for (const char* name : {"Kiv/Bloom", "Hidden/SeparableGlassBlur_BlitMultiTap", "kiv/ui/ui_photo_blureffectrt"}) {
            engine::AssetStore::Add(std::make_unique<engine::Shader>(name, std::string("Shader \"") + name + "\" {}"));
        }
        L = bindings_test::NewBoundState();
    }
    void TearDown() override {
        L.reset();
        Framework::ShaderCache::ResetForTesting();
        EngineTest::TearDown();
        engine::AssetStore::DestroyAll();
    }
    std::string Eval(const std::string& expr) { return kivtest::ScriptText(*L, expr); }
    std::unique_ptr<lunex::LuaState> L;
};

}  // namespace presentation_test
