/*
 * Replaces the button's reaction to a state change. DoStateTransition first picks the colour,
 * sprite and trigger of the new state, then applies the one that the transition mode asks for:
 * TintAll spreads the colour over the object's whole subtree, the sprite goes to the button's
 * image, and FireTrigger drives the animator.
 */
#include "ui/widgets/ButtonWithChild.h"

#include <functional>
#include <string>

#include "engine/Animator.h"
#include "engine/Image.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"

namespace Core {

namespace {

// Depth first, the object before its children, children in sibling order.
void ForEachGraphic(engine::SceneObject& go, const std::function<void(engine::Graphic&)>& fn) {
    // An object may carry several graphics, and each one is visited.
    for (engine::Graphic* g : go.GetComponents<engine::Graphic>()) fn(*g);
    engine::Transform& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i) ForEachGraphic(t.GetChild(i)->sceneObject(), fn);
}

}  // namespace

void ButtonWithChild::DoStateTransition(SelectionState state, bool instant) {
    engine::Color colour{0, 0, 0, 1};
    engine::Sprite* sprite = nullptr;
    std::string trigger;
    const engine::ColorBlock& c = colors();
    const engine::SpriteState& s = spriteState();
    const engine::AnimationTriggers& a = animationTriggers();
    switch (state) {
    case SelectionState::Normal:
        // The normal state leaves the sprite null, so a sprite swap clears the override set by
        // another state.
        colour = c.normalColor;
        trigger = a.normalTrigger;
        break;
    case SelectionState::Highlighted:
        colour = c.highlightedColor;
        sprite = s.highlightedSprite.Get();
        trigger = a.highlightedTrigger;
        break;
    case SelectionState::Pressed:
        colour = c.pressedColor;
        sprite = s.pressedSprite.Get();
        trigger = a.pressedTrigger;
        break;
    case SelectionState::Disabled:
        colour = c.disabledColor;
        sprite = s.disabledSprite.Get();
        trigger = a.disabledTrigger;
        break;
    }
    // On an inactive object nothing is applied, neither tint, sprite nor trigger.
    if (!sceneObject().activeInHierarchy()) return;
    switch (transition()) {
    case Transition::ColorTint: TintAll(colour * c.colorMultiplier, instant); return;
    case Transition::SpriteSwap:
        if (engine::Image* img = image()) img->SetOverrideSprite(sprite);
        return;
    case Transition::Animation: FireTrigger(trigger); return;
    case Transition::None: return;
    }
}

void ButtonWithChild::TintAll(engine::Color target, bool instant) {
    const float duration = instant ? 0.0f : colors().fadeDuration;
    ForEachGraphic(sceneObject(), [&](engine::Graphic& g) {
        if (g.isActiveAndEnabled()) g.CrossFadeColor(target, duration, true, true);
    });
    // The target graphic may sit outside this subtree, where the walk does not reach it. If it is
    // inside, it gets the same fade again, with the same colour and duration.
    if (engine::Graphic* t = targetGraphic()) t->CrossFadeColor(target, duration, true, true);
}

void ButtonWithChild::FireTrigger(const std::string& trigger) {
    engine::Animator* anim = animator();
    if (anim == nullptr || !anim->enabled() || !anim->isActiveAndEnabled() || anim->runtimeAnimatorController() == nullptr ||
        trigger.empty()) {
        return;
    }
    const engine::AnimationTriggers& a = animationTriggers();
    // All four triggers are reset first, so that one left over from an earlier state does not stay
    // set beside the new one.
    for (const std::string* name : {&a.normalTrigger, &a.pressedTrigger, &a.highlightedTrigger, &a.disabledTrigger}) {
        anim->ResetTrigger(*name);
    }
    anim->SetTrigger(trigger);
}

}  // namespace Core
