/*
 * Combines canvas group settings on demand: a query walks from a component's object up through its
 * parents, multiplying alphas or and-ing flags, and nothing combined is stored. The setters work
 * the other way and send OnCanvasGroupChanged down the tree, so that dependents can ask again.
 */
#include "engine/ui/CanvasGroup.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/FieldValues.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

namespace {

// Calls fn for every enabled group from the object up to the first that ignores its parents.
template <class F>
void ForGroups(const Component& c, F&& fn) {
    for (const Transform* t = &c.transform(); t != nullptr; t = t->parent()) {
        bool stop = false;
        for (CanvasGroup* g : t->sceneObject().GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            fn(*g);
            // Collected rather than acted on at once, so that other groups on the same object
            // still count; only the parents are cut off.
            stop = stop || g->ignoreParentGroups();
        }
        if (stop) return;
    }
}

// Inactive components are passed over, but the walk still goes on to the children.
void Notify(Transform& t) {
    SceneObject& o = t.sceneObject();
    for (UIBehaviour* ui : o.GetComponents<UIBehaviour>()) {
        if (ui->isActiveAndEnabled()) ui->OnCanvasGroupChanged();
    }
    for (int i = 0; i < t.childCount(); ++i) Notify(*t.GetChild(i));
}

}  // namespace

void CanvasGroup::SetAlpha(float v) {
    // NaN would pass through std::clamp unchanged and then spoil the alpha products below.
    if (std::isnan(v)) return;
    alpha_ = std::clamp(v, 0.0f, 1.0f);
    Changed();
}
void CanvasGroup::SetInteractable(bool v) {
    interactable_ = v;
    Changed();
}
void CanvasGroup::SetBlocksRaycasts(bool v) {
    blocksRaycasts_ = v;
    Changed();
}
void CanvasGroup::SetIgnoreParentGroups(bool v) {
    ignoreParentGroups_ = v;
    Changed();
}

float CanvasGroup::InheritedAlpha(const Component& c) {
    float a = 1.0f;
    // Two nested groups of 0.5 give 0.25; with no enabled group the result stays 1.
    ForGroups(c, [&](const CanvasGroup& g) { a *= g.alpha_; });
    return a;
}

bool CanvasGroup::Interactable(const Component& c) {
    bool yes = true;
    ForGroups(c, [&](const CanvasGroup& g) { yes = yes && g.interactable_; });
    return yes;
}

bool CanvasGroup::BlocksRaycasts(const Component& c) {
    bool yes = true;
    ForGroups(c, [&](const CanvasGroup& g) { yes = yes && g.blocksRaycasts_; });
    return yes;
}

void CanvasGroup::Changed() { Notify(transform()); }

bool CanvasGroup::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "alpha") {
        float v;
        if (!fields::Float(value, v)) return false;
        SetAlpha(v);
        return true;
    }
    // Maps the name to the member it sets, so that the three booleans share one type check; null
    // means the name is none of them.
    bool* flag = name == "interactable"         ? &interactable_
                 : name == "blocksRaycasts"     ? &blocksRaycasts_
                 : name == "ignoreParentGroups" ? &ignoreParentGroups_
                                                : nullptr;
    if (flag != nullptr) {
        if (!value.is_boolean()) return false;
        *flag = value.get<bool>();
        return true;
    }
    return Component::SetField(name, value);
}

}  // namespace engine
