/*
 * Reduces pointer flags and interactability to one selection state and shows it as a colour tint,
 * a sprite swap or an animator trigger. Pointer handlers, runtime setters, enabling and canvas
 * group changes all end in EvaluateAndTransition, which computes the state and passes it to
 * DoStateTransition. Pointer and interactable changes may fade, while the others apply at once.
 * Button adds a click event that is raised only while it is active and interactable.
 */
#include "engine/ui/Selectable.h"

#include <nlohmann/json.hpp>

#include "engine/Animator.h"
#include "engine/Image.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/FieldValues.h"
#include "engine/ui/Graphic.h"

namespace engine {

void Selectable::SetInteractable(bool v) {
    if (interactable_ == v) return;
    interactable_ = v;
    // Something that can no longer be used gives up the selection, but only if it is the selected
    // object; another object's selection is untouched.
    if (!v && EventSystem::current() != nullptr && EventSystem::current()->currentSelectedGameObject() == &sceneObject()) {
        EventSystem::current()->SetSelectedGameObject(nullptr);
    }
    EvaluateAndTransition(false);
}

// Both the own flag and the canvas groups must allow it, so this can be false while interactable_
// is true.
bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::Interactable(*this); }

void Selectable::SetTransition(Transition t) {
    transition_ = t;
    EvaluateAndTransition(true);
}
void Selectable::SetColors(const ColorBlock& c) {
    colors_ = c;
    EvaluateAndTransition(true);
}
void Selectable::SetSpriteState(const SpriteState& s) {
    spriteState_ = s;
    EvaluateAndTransition(true);
}
void Selectable::SetAnimationTriggers(const AnimationTriggers& t) {
    triggers_ = t;
    EvaluateAndTransition(true);
}
void Selectable::SetTargetGraphic(Graphic* g) {
    targetGraphic_ = Ref<Graphic>(g);
    EvaluateAndTransition(true);
}

// Null when there is no target graphic or it is not an Image; a sprite swap then does nothing.
Image* Selectable::image() const { return dynamic_cast<Image*>(targetGraphic_.Get()); }
Animator* Selectable::animator() const { return GetComponent<Animator>(); }

void Selectable::Select() {
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(&sceneObject());
}

Selectable::SelectionState Selectable::ComputeState() const {
    // The order sets the priority: Disabled wins over any pointer state.
    if (!IsInteractable()) return SelectionState::Disabled;
    // Pressed needs the pointer to be both down and inside. Dragging out while holding shows
    // Normal, and coming back shows Pressed again.
    if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::EvaluateAndTransition(bool instant) {
    // While inactive, state_ is not updated; OnEnable evaluates it again from the current flags.
    if (!isActiveAndEnabled()) return;
    state_ = ComputeState();
    DoStateTransition(state_, instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    if (!isActiveAndEnabled()) return;
    switch (transition_) {
    case Transition::None: return;
    case Transition::ColorTint: {
        Graphic* g = targetGraphic_.Get();
        if (g == nullptr) return;
        Color c = colors_.normalColor;
        if (state == SelectionState::Highlighted) c = colors_.highlightedColor;
        else if (state == SelectionState::Pressed) c = colors_.pressedColor;
        else if (state == SelectionState::Disabled) c = colors_.disabledColor;
        // A duration of 0 makes the change immediate. The multiplier applies to each state's
        // colour, the normal one included.
        g->CrossFadeColor(c * colors_.colorMultiplier, instant ? 0 : colors_.fadeDuration, true, true);
        return;
    }
    case Transition::SpriteSwap: {
        Image* img = image();
        if (img == nullptr) return;
        // Stays null for Normal and for states without a sprite of their own, which removes the
        // override.
        Sprite* s = nullptr;
        if (state == SelectionState::Highlighted) s = spriteState_.highlightedSprite.Get();
        else if (state == SelectionState::Pressed) s = spriteState_.pressedSprite.Get();
        else if (state == SelectionState::Disabled) s = spriteState_.disabledSprite.Get();
        img->SetOverrideSprite(s);
        return;
    }
    case Transition::Animation: {
        Animator* a = animator();
        if (a == nullptr || !a->isActiveAndEnabled() || a->runtimeAnimatorController() == nullptr) return;
        std::string trigger = triggers_.normalTrigger;
        if (state == SelectionState::Highlighted) trigger = triggers_.highlightedTrigger;
        else if (state == SelectionState::Pressed) trigger = triggers_.pressedTrigger;
        else if (state == SelectionState::Disabled) trigger = triggers_.disabledTrigger;
        // A state without a trigger name leaves the animator as it is, including triggers set
        // earlier.
        if (trigger.empty()) return;
        // A trigger stays set until a transition uses it. When the pointer enters and leaves
        // quickly, the unused highlight trigger could otherwise fire after the normal one.
        for (const std::string* t : {&triggers_.normalTrigger, &triggers_.highlightedTrigger, &triggers_.pressedTrigger,
                                     &triggers_.disabledTrigger}) {
            // Compared by name, so states that share a trigger name do not reset the one about to
            // be set.
            if (!t->empty() && *t != trigger) a->ResetTrigger(*t);
        }
        a->SetTrigger(trigger);
        return;
    }
    }
}

void Selectable::OnPointerEnter(PointerEventData&) {
    // Recorded even while not interactable, so that the right state shows once it becomes
    // interactable under a resting pointer.
    pointerInside_ = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
    if (eventData.button() != InputButton::Left) return;
    // Only an interactable object takes the selection, but the press below is recorded either way.
    if (IsInteractable()) Select();
    pointerDown_ = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
    if (eventData.button() != InputButton::Left) return;
    // Cleared wherever the pointer is; pointerInside_ then decides between Highlighted and Normal.
    pointerDown_ = false;
    EvaluateAndTransition(false);
}

void Selectable::Awake() {
    // Keeps a target that was already set and otherwise falls back to a graphic on the same
    // object.
    if (!targetGraphic_) targetGraphic_ = Ref<Graphic>(GetComponent<Graphic>());
}

void Selectable::OnEnable() { EvaluateAndTransition(true); }

void Selectable::OnDisable() {
    // A pointer that leaves or is released while this is off may not be reported, so old flags
    // could show a false highlight or press on enabling.
    pointerInside_ = pointerDown_ = false;
    state_ = SelectionState::Normal;
    // What shows while it is off: the normal look, without a fade.
    const Transition t = transition_;
    // Applied directly, because DoStateTransition does nothing unless the component is active and
    // enabled. Animator triggers are left alone.
    if (t == Transition::ColorTint && targetGraphic_) {
        targetGraphic_->CrossFadeColor(colors_.normalColor * colors_.colorMultiplier, 0, true, true);
    } else if (t == Transition::SpriteSwap && image() != nullptr) {
        image()->SetOverrideSprite(nullptr);
    }
}

void Selectable::OnCanvasGroupChanged() { EvaluateAndTransition(true); }

// Values are stored without a transition; OnEnable or the next evaluation shows them.
bool Selectable::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "interactable") {
        if (!value.is_boolean()) return false;
        interactable_ = value.get<bool>();
        return true;
    }
    if (name == "transition") {
        if (!value.is_number_integer() || value.get<int>() < 0 || value.get<int>() > 3) return false;
        transition_ = static_cast<Transition>(value.get<int>());
        return true;
    }
    if (name == "colors") {
        if (!value.is_object()) return false;
        // Changes go into a copy, so one bad entry rejects the whole object and leaves colors_ as
        // it was. Keys that are not given keep their current values.
        ColorBlock c = colors_;
        for (auto [key, out] : {std::pair<const char*, Color*>{"normalColor", &c.normalColor},
                                {"highlightedColor", &c.highlightedColor},
                                {"pressedColor", &c.pressedColor},
                                {"disabledColor", &c.disabledColor}}) {
            // The contains test has to come first: operator[] on a const json object is undefined
            // for a missing key.
            if (value.contains(key) && !fields::Colour(value[key], *out)) return false;
        }
        for (auto [key, out] : {std::pair<const char*, float*>{"colorMultiplier", &c.colorMultiplier},
                                {"fadeDuration", &c.fadeDuration}}) {
            if (!value.contains(key)) continue;
            // The value may already be written to the copy when a negative number is refused, but
            // the copy is then dropped.
            if (!fields::Float(value[key], *out) || *out < 0) return false;
        }
        colors_ = c;
        return true;
    }
    if (name == "animationTriggers") {
        if (!value.is_object()) return false;
        // Works on a copy for the same reason as the colours: either all the given names are taken
        // or none.
        AnimationTriggers t = triggers_;
        for (auto [key, out] : {std::pair<const char*, std::string*>{"normalTrigger", &t.normalTrigger},
                                {"highlightedTrigger", &t.highlightedTrigger},
                                {"pressedTrigger", &t.pressedTrigger},
                                {"disabledTrigger", &t.disabledTrigger}}) {
            if (!value.contains(key)) continue;
            if (!value[key].is_string()) return false;
            *out = value[key].get<std::string>();
        }
        triggers_ = t;
        return true;
    }
    return UIBehaviour::SetField(name, value);
}

bool Selectable::SetObjectField(std::string_view name, SceneObject& target) {
    if (name != "targetGraphic") return UIBehaviour::SetObjectField(name, target);
    Graphic* g = target.GetComponent<Graphic>();
    // A target without a graphic is refused and the previous one stays.
    if (g == nullptr) return false;
    targetGraphic_ = Ref<Graphic>(g);
    return true;
}

Button::Button() : onClick_(std::make_shared<ButtonClickedEvent>()) {}

void Button::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button() != InputButton::Left) return;
    Press();
}

void Button::Press() {
    // Checked here rather than in OnPointerClick, so direct calls to Press obey the same rule as
    // clicks.
    if (!IsActive() || !IsInteractable()) return;
    auto keep = onClick_;  // a listener may destroy the button
    keep->Invoke();
}

}  // namespace engine
