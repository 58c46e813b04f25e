// A scroll view for list tests: a rectangle of the visible size under the scenario's canvas with
// a scroll view (inertia off) and a content rectangle pinned at its top-left corner.
#pragma once

#include <string>

#include "../../support/UiScenario.h"
#include "engine/ui/ScrollRect.h"

namespace kivtest {

struct ScrollScene {
    ScrollScene(UiScenario& ui, const std::string& name, engine::Vector2 view,
                engine::ScrollRect::MovementType movement = engine::ScrollRect::MovementType::Clamped) {
        viewRect = ui.Rect(name, view);
        scroll = ui.Add<engine::ScrollRect>(viewRect);
        scroll->SetMovementType(movement);
        scroll->SetInertia(false);
        content = ui.Rect("Content", {10, 10}, {}, viewRect);
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
    }

    engine::RectTransform* viewRect = nullptr;
    engine::RectTransform* content = nullptr;
    engine::ScrollRect* scroll = nullptr;
};

}  // namespace kivtest
