// A canvas group: alpha, interactivity and raycast blocking for the whole tree below it. Groups
// multiply down the hierarchy until one that ignores its parents. Main thread only.
#pragma once

#include "engine/Component.h"

namespace engine {

class CanvasGroup : public Component {
    KIV_TYPE(CanvasGroup, Component, "Engine.CanvasGroup")

    float alpha() const { return alpha_; }
    void SetAlpha(float v);  // clamped to 0..1
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool v);
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool v);

    // What the enabled groups at and above the component's object give it.
    static float InheritedAlpha(const Component& c);
    static bool Interactable(const Component& c);
    static bool BlocksRaycasts(const Component& c);

    void OnEnable() override { Changed(); }
    void OnDisable() override { Changed(); }

    // "alpha" (number), "interactable", "blocksRaycasts", "ignoreParentGroups" (booleans); the
    // rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    // Tells the user-interface components below that a group changed.
    void Changed();

    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace engine
