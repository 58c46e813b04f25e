// Shared set-up of the animator tests: a player on a manual clock, objects built from prefab
// nodes (so every tuning value goes through the components' own field reading) and the material
// copy their renderer hands out.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/EngineTestSupport.h"
#include "engine/Material.h"
#include "engine/Prefab.h"
#include "engine/Random.h"
#include "engine/Renderer.h"
#include "engine/SceneObject.h"
#include "presentation/PresentationTypes.h"

namespace animtest {

inline void ExpectVec(engine::Vector2 got, engine::Vector2 want, const std::string& where) {
    EXPECT_NEAR(got.x, want.x, 1e-5) << where;
    EXPECT_NEAR(got.y, want.y, 1e-5) << where;
}

inline void ExpectVec(engine::Vector3 got, engine::Vector3 want, const std::string& where) {
    EXPECT_NEAR(got.x, want.x, 1e-4) << where;
    EXPECT_NEAR(got.y, want.y, 1e-4) << where;
    EXPECT_NEAR(got.z, want.z, 1e-4) << where;
}

class AnimatorTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Kiv::RegisterPresentationTypes();
        engine::Random::ResetForTesting();
    }
    void TearDown() override {
        engine::Random::ResetForTesting();
        EngineTest::TearDown();
    }

    // One object from a prefab node: {"type": ..., "fields": {...}} components, with a mesh
    // renderer first unless `withRenderer` is false. `node` may add position, euler, children.
    engine::SceneObject* Spawn(const nlohmann::json& components, bool withRenderer = true,
                               nlohmann::json node = nlohmann::json::object()) {
        node["name"] = node.value("name", "fx");
        nlohmann::json list = nlohmann::json::array();
        if (withRenderer) list.push_back({{"type", "Engine.MeshRenderer"}});
        for (const auto& c : components) list.push_back(c);
        node["components"] = list;
        std::string error;
        auto prefab = engine::Prefab::FromJson("fx", node.dump(), &error);
        EXPECT_NE(prefab, nullptr) << error;
        return prefab ? prefab->Instantiate() : nullptr;
    }

    static engine::Material& MaterialOf(engine::SceneObject* go) {
        return *go->GetComponent<engine::Renderer>()->material();
    }
};

}  // namespace animtest
