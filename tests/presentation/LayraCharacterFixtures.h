// Fixtures of the portrait character tests: a model with the seven turned parameters and a smile,
// text assets held by the asset store, and a character with the model, one texture and two motions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/SceneObject.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"
#include "presentation/LayraCharacterComponent.h"

namespace layratest {

inline constexpr const char* kModel = R"({"canvasWidth": 2,
  "parameters": [{"id": "PARAM_ANGLE_X"}, {"id": "PARAM_BODY_ANGLE_X"}, {"id": "PARAM_MOUTH_OPEN_Y"},
                 {"id": "PARAM_EYE_BALL_X"}, {"id": "PARAM_ANGLE_Y"}, {"id": "PARAM_BODY_ANGLE_Y"},
                 {"id": "PARAM_EYE_BALL_Y"}, {"id": "PARAM_SMILE", "default": 0.25}],
  "parts": ["PARTS_FACE", "PARTS_HAIR"], "textures": 1})";

inline engine::TextAsset* Text(const std::string& name, const std::string& text) {
    return engine::AssetStore::Add(
               std::make_unique<engine::TextAsset>(name, std::vector<std::uint8_t>(text.begin(), text.end())))
        .Get();
}

// A character with the model, one texture and the motions "wave.mtn" (ANGLE_X at 10) and
// "idle.mtn" (ANGLE_X named twice, last at 4; BODY_ANGLE_X at -4), enabled (so loaded). Five
// frames at 10 a second: each pass lasts half a second.
inline Kiv::LayraCharacterComponent* MakeCharacter(const char* model = kModel, const char* name = "portrait") {
    auto* object = engine::SceneObject::Create(name);
    object->SetActive(false);
    auto* c = object->AddComponent<Kiv::LayraCharacterComponent>();
    c->mocFile = engine::Ref<engine::TextAsset>(Text("model", model));
    c->textureFiles.emplace_back(engine::AssetStore::Add(std::make_unique<engine::Texture2D>(2, 2)).Get());
    c->AddMotionFiles("wave.mtn", Text("wave", "$fps=10\nPARAM_ANGLE_X=10,10,10,10,10\n"));
    c->AddMotionFiles("idle.mtn", Text("idle", "$fps=10\nPARAM_ANGLE_X=2,2,2,2,2\nPARAM_BODY_ANGLE_X=-4,-4,-4,-4,-4\n"
                                               "PARAM_ANGLE_X=4,4,4,4,4\n"));
    object->SetActive(true);
    return c;
}

}  // namespace layratest
