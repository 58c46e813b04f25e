// Selectable controls and the button.
//
// A selectable shows its state through its target graphic: normal (0), highlighted (1, the
// pointer is over it), pressed (2, pressed and still over it) or disabled (3, not interactable,
// or a canvas group above it is not). How the state shows is its transition: none, a colour tint
// of the target graphic (colour block: each state's colour times the multiplier, faded over the
// fade duration), a sprite swap on the target graphic (an image; the normal state shows its own
// sprite) or an animation trigger on the animator of its object. Subclasses may override
// DoStateTransition. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/EventSystem.h"
#include "engine/Math.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Animator;
class Graphic;
class Image;
class Sprite;

struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color pressedColor{0.7843f, 0.7843f, 0.7843f, 1};
    Color disabledColor{0.7843f, 0.7843f, 0.7843f, 0.5020f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};

struct SpriteState {
    Ref<Sprite> highlightedSprite;
    Ref<Sprite> pressedSprite;
    Ref<Sprite> disabledSprite;
};

struct AnimationTriggers {
    std::string normalTrigger = "Normal";
    std::string highlightedTrigger = "Highlighted";
    std::string pressedTrigger = "Pressed";
    std::string disabledTrigger = "Disabled";
};

class Selectable : public UIBehaviour,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
    KIV_TYPE(Selectable, UIBehaviour, "Engine.UI.Selectable")

    enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
    enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Disabled = 3 };

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    // Interactable, and every canvas group above allows interaction.
    bool IsInteractable() const;

    Transition transition() const { return transition_; }
    void SetTransition(Transition t);
    const ColorBlock& colors() const { return colors_; }
    void SetColors(const ColorBlock& c);
    const SpriteState& spriteState() const { return spriteState_; }
    void SetSpriteState(const SpriteState& s);
    const AnimationTriggers& animationTriggers() const { return triggers_; }
    void SetAnimationTriggers(const AnimationTriggers& t);
    Graphic* targetGraphic() const { return targetGraphic_.Get(); }
    void SetTargetGraphic(Graphic* g);
    // The target graphic as an image, or null.
    Image* image() const;
    // The animator of the object, or null.
    Animator* animator() const;

    SelectionState currentSelectionState() const { return state_; }
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }

    // Makes it the event system's selected object.
    void Select();

    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnSelect() override {}
    void OnDeselect() override {}

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCanvasGroupChanged() override;

    // "interactable" (boolean), "transition" (0..3), "colors" ({"normalColor": [r,g,b,a], ...,
    // "colorMultiplier", "fadeDuration"}), "animationTriggers" ({"normalTrigger": name, ...});
    // the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    // "targetGraphic": the graphic on the named object.
    bool SetObjectField(std::string_view name, SceneObject& target) override;

protected:
    // Shows the state through the transition; `instant` skips the fade.
    virtual void DoStateTransition(SelectionState state, bool instant);
    // Works the state out again and shows it.
    void EvaluateAndTransition(bool instant);
    SelectionState ComputeState() const;

private:
    bool interactable_ = true;
    Transition transition_ = Transition::ColorTint;
    ColorBlock colors_;
    SpriteState spriteState_;
    AnimationTriggers triggers_;
    Ref<Graphic> targetGraphic_;
    SelectionState state_ = SelectionState::Normal;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
};

// A button: a click with the left pointer on an interactable button raises onClick.
class Button : public Selectable, public IPointerClickHandler {
    KIV_TYPE(Button, Selectable, "Engine.UI.Button")

    Button();
    ButtonClickedEvent& onClick() { return *onClick_; }
    const std::shared_ptr<ButtonClickedEvent>& onClickShared() const { return onClick_; }

    void OnPointerClick(PointerEventData& eventData) override;
    // Clicks the button from code (as an accepted click would).
    void Press();

private:
    std::shared_ptr<ButtonClickedEvent> onClick_;
};

}  // namespace engine
