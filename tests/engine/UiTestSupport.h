// Shared set-up for the user-interface tests: an overlay canvas over a screen of a chosen size and
// helpers that add rectangles and graphics under it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/Canvas.h"
#include "engine/EngineTestSupport.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"

namespace kivtest {

inline void ExpectVec(engine::Vector2 a, engine::Vector2 b, const std::string& what, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
}

inline void ExpectRect(engine::Rect a, engine::Rect b, const std::string& what, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.width, b.width, tol) << what;
    EXPECT_NEAR(a.height, b.height, tol) << what;
}

// A new object with a rect transform of the size under `parent`.
inline engine::RectTransform* AddRect(const char* name, engine::Vector2 size, engine::Transform* parent) {
    auto* o = engine::SceneObject::Create(name);
    o->transform().SetParent(parent, false);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->SetSizeDelta(size);
    return rt;
}

class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Screen::SetResolution(1280, 720);
        canvasObject = engine::SceneObject::Create("Canvas");
        canvasRect = canvasObject->AddComponent<engine::RectTransform>();
        canvas = canvasObject->AddComponent<engine::Canvas>();
    }
    void TearDown() override {
        engine::Screen::SetResolution(1280, 720);
        EngineTest::TearDown();
    }

    // A new object with a rect transform under `parent` (the canvas when null).
    engine::RectTransform* Rect(const char* name, engine::Vector2 size, engine::Transform* parent = nullptr) {
        return AddRect(name, size, parent != nullptr ? parent : canvasRect);
    }
    template <class T>
    T* Add(engine::RectTransform* rt) {
        return rt->sceneObject().AddComponent<T>();
    }

    engine::SceneObject* canvasObject = nullptr;
    engine::RectTransform* canvasRect = nullptr;
    engine::Canvas* canvas = nullptr;
};

}  // namespace kivtest
