// A frame-stepped player and a script state with every wrapper bound, for the presentation
// subsystem's script tests; the shaders the effects look up are loaded as assets.
#pragma once

#include <memory>
#include <string>

#include "engine/AssetStore.h"
#include "engine/Shader.h"
#include "engine/SystemInfo.h"
#include "presentation/ScriptFixture.h"
#include "resources/ShaderCache.h"

namespace presentation_test {

class EffectsScript : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        engine::RenderTestControl::Reset();
        for (const char* name : {"Kiv/Bloom", "Hidden/SeparableGlassBlur_BlitMultiTap", "kiv/ui/ui_photo_blureffectrt"}) {
            engine::AssetStore::Add(std::make_unique<engine::Shader>(name, std::string("Shader \"") + name + "\" {}"));
        }
    }
    void TearDown() override {
        ScriptTest::TearDown();
        Framework::ShaderCache::ResetForTesting();
        engine::AssetStore::DestroyAll();
    }
};

}  // namespace presentation_test
