/*
 * Exposes the UI controls and their events to Lua scripts. Each Register method opens a class with
 * its base type, adds functions, the CommonObject members and properties, and closes it again. A
 * control with an enumeration or an event class then opens a module under its own name, so that
 * these land in the control's table. A script function given to an event serves as both the
 * callable and the key by which it is found for removal. The open and close calls must stay
 * paired, because the Add calls name no target and go to whatever is open on L.
 */
#include "bindings/EngineControlsWrap.h"

#include <memory>
#include <string>
#include <vector>

#include "bindings/DelegateCatalogue.h"
#include "engine/Animator.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "lunex/LuaRef.h"
#include "lunex/ValueTypes.h"
#include "bindings/WrapHelpers.h"
#include "lunex/Wrap.h"

namespace {

using namespace engine;

using bindings::CommonObject;
using bindings::Enum;

// --- events --------------------------------------------------------------------------------------

// A script function as a listener: the function is its key, so RemoveListener(fn) finds it.
template <class E, class... A>
void AddListener(E& self, lunex::LuaFunctionPtr fn) {
    // A nil function is dropped here without an error, so no listener is stored that would have
    // nothing to call.
    if (!fn) return;
    // The lambda and the key each hold a copy of fn, so the script function stays referenced for
    // as long as the event keeps the listener. Storing the key as a shared_ptr to const void lets
    // the event hold it without knowing about Lua.
    self.AddListener([fn](A... a) { fn->template Invoke<void>(a...); }, std::shared_ptr<const void>(fn));
}
// Returns false when fn is nil; otherwise the result is whatever the event reports for the key
// search.
template <class E>
bool RemoveListener(E& self, lunex::LuaFunctionPtr fn) {
    if (!fn) return false;
    // Keys are compared with RefEquals on the Lua references, not by pointer, so a second
    // LuaFunction object that refers to the same script function can still match the one stored by
    // AddListener.
    return self.RemoveListenerByKey([&fn](const std::shared_ptr<const void>& key) {
        // The key was erased from a LuaFunction pointer, so it must be cast back to LuaFunction
        // before going up to LuaBaseRef. A direct cast from void to the base would skip any
        // pointer adjustment between the two types.
        return lunex::RefEquals(static_cast<const lunex::LuaBaseRef*>(static_cast<const lunex::LuaFunction*>(key.get())),
                                fn.get());
    });
}
template <class E>
void RemoveAll(E& self) {
    self.RemoveAllListeners();
}
template <class E>
int PersistentCount(E& self) {
    return self.GetPersistentEventCount();
}
template <class E, class... A>
void InvokeEvent(E& self, A... a) {
    self.Invoke(a...);
}

// Registers one event type as a script class. The pack A has to match the event's own arguments,
// since AddListener passes it a lambda taking A... and Invoke forwards A... to it. An empty pack,
// as for ButtonClickedEvent, gives a script Invoke() with no arguments; ToggleEvent takes one
// bool.
template <class E, class... A>
void EventClass(lunex::LuaState& L) {
    L.OpenClass(E::StaticType(), &Typed::StaticType());
    L.AddFunction("AddListener", lunex::Fn<&AddListener<E, A...>>);
    L.AddFunction("RemoveListener", lunex::Fn<&RemoveListener<E>>);
    L.AddFunction("RemoveAllListeners", lunex::Fn<&RemoveAll<E>>);
    L.AddFunction("GetPersistentEventCount", lunex::Fn<&PersistentCount<E>>);
    L.AddFunction("Invoke", lunex::Fn<&InvokeEvent<E, A...>>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

// --- controls ------------------------------------------------------------------------------------

std::shared_ptr<ButtonClickedEvent> OnClick(Button& b) { return b.onClickShared(); }
// The event getters hand out a shared_ptr instead of a reference, so the value passed to the
// binding carries shared ownership of what the control returned.
std::shared_ptr<ToggleEvent> ToggleChanged(Toggle& t) { return t.onValueChangedShared(); }
std::shared_ptr<SliderEvent> SliderChanged(Slider& s) { return s.onValueChangedShared(); }
std::shared_ptr<ScrollRectEvent> ScrollChanged(ScrollRect& s) { return s.onValueChangedShared(); }
std::shared_ptr<InputFieldEvent> FieldChanged(InputField& f) { return f.onValueChangedShared(); }
std::shared_ptr<InputFieldEvent> FieldEnded(InputField& f) { return f.onEndEditShared(); }

void SetIsOn(Toggle& t, bool v) { t.SetIsOn(v); }
// The string arrives by value and is moved on, so the text converted from Lua is not copied a
// second time in this function.
void SetTextOf(InputField& f, std::string v) { f.SetText(std::move(v)); }
void SetTextWithoutNotify(InputField& f, std::string v) { f.SetTextWithoutNotify(std::move(v)); }
void SetAllOff(ToggleGroup& g) { g.SetAllTogglesOff(); }
// A nil toggle is ignored, so the group is not notified and the script gets no error from this
// function.
void NotifyOn(ToggleGroup& g, Toggle* t) {
    if (t != nullptr) g.NotifyToggleOn(t);
}
// The number is worked out from ActiveToggles() at each read of activeToggleCount; nothing is
// cached here.
int ActiveCount(ToggleGroup& g) { return static_cast<int>(g.ActiveToggles().size()); }

// The validator: (text so far, index, the UTF-16 unit added) -> the unit to add, 0 to drop it.
using ValidateHandler = Delegates::Engine_UI_InputField_ValidateHandler;
// Assigning nil from a script arrives as an empty handler and clears the validator. Without this
// branch the field would be given a lambda that calls an empty delegate.
void SetValidator(InputField& f, ValidateHandler handler) {
    if (!handler) {
        f.SetOnValidateInput(nullptr);
        return;
    }
    // The handler is captured by copy because the field calls it long after this setter has
    // returned. The index is passed on unconverted, so it is no byte offset into the UTF-8 text:
    // "é" is one UTF-16 unit but two bytes.
    f.SetOnValidateInput([handler](const std::u16string& text, int index, char16_t c) -> char16_t {
        // The converted text needs a named local, because the string_view passed to the handler
        // points into it and must stay valid for the whole call.
        const std::string utf8 = Utf16To8(text);
        return handler(std::string_view(utf8), index, c);
    });
}
// Backs the read side of onValidateInput, so a script that reads the property gets true or false
// and not the function it assigned.
bool HasValidator(InputField& f) { return f.hasValidator(); }

}  // namespace

void Engine_UI_SelectableWrap::Register(lunex::LuaState& L) {
    using S = Selectable;
    L.OpenClass(S::StaticType(), &UIBehaviour::StaticType());
    L.AddFunction("IsInteractable", lunex::Fn<&S::IsInteractable>);
    L.AddFunction("Select", lunex::Fn<&S::Select>);
    CommonObject(L);
    L.AddVariable("interactable", lunex::Getter<&S::interactable>, lunex::Setter<&S::SetInteractable>);
    L.AddVariable("transition", lunex::Getter<&S::transition>, lunex::Setter<&S::SetTransition>);
    L.AddVariable("targetGraphic", lunex::Getter<&S::targetGraphic>, lunex::Setter<&S::SetTargetGraphic>);
    // A null setter makes a property read-only for scripts; image and animator are exposed that
    // way here.
    L.AddVariable("image", lunex::Getter<&S::image>, nullptr);
    L.AddVariable("animator", lunex::Getter<&S::animator>, nullptr);
    L.CloseClass();
    // Opening a module with the class's name reaches the same table, so the enumeration ends up as
    // Engine.UI.Selectable.Transition, the name given to LUNEX_ENUM. The class has to be closed
    // first.
    L.OpenModule("Selectable");
    // Values and names are paired by position, so both lists must change together. The third
    // value, SpriteSwap, goes with the third string; swapping strings alone would give scripts the
    // wrong value under a name.
    Enum<S::Transition, S::Transition::None, S::Transition::ColorTint, S::Transition::SpriteSwap,
         S::Transition::Animation>(L, {"None", "ColorTint", "SpriteSwap", "Animation"});
    L.CloseModule();
}

void Engine_UI_ButtonWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Button::StaticType(), &Selectable::StaticType());
    CommonObject(L);
    L.AddVariable("onClick", lunex::Getter<&OnClick>, nullptr);
    L.CloseClass();
    L.OpenModule("Button");
    EventClass<ButtonClickedEvent>(L);
    L.CloseModule();
}

void Engine_UI_ToggleWrap::Register(lunex::LuaState& L) {
    using T = Toggle;
    L.OpenClass(T::StaticType(), &Selectable::StaticType());
    L.AddFunction("SetIsOnWithoutNotify", lunex::Fn<&T::SetIsOnWithoutNotify>);
    CommonObject(L);
    // Assigning isOn goes through Toggle::SetIsOn, while the function bound above goes through
    // SetIsOnWithoutNotify, so the two must not be pointed at the same method.
    L.AddVariable("isOn", lunex::Getter<&T::isOn>, lunex::Setter<&SetIsOn>);
    L.AddVariable("group", lunex::Getter<&T::group>, lunex::Setter<&T::SetGroup>);
    L.AddVariable("graphic", lunex::Getter<&T::graphic>, lunex::Setter<&T::SetGraphic>);
    L.AddVariable("toggleTransition", lunex::Getter<&T::toggleTransition>, lunex::Setter<&T::SetToggleTransition>);
    L.AddVariable("onValueChanged", lunex::Getter<&ToggleChanged>, nullptr);
    L.CloseClass();
    L.OpenModule("Toggle");
    Enum<T::ToggleTransition, T::ToggleTransition::None, T::ToggleTransition::Fade>(L, {"None", "Fade"});
    EventClass<ToggleEvent, bool>(L);
    L.CloseModule();
}

void Engine_UI_ToggleGroupWrap::Register(lunex::LuaState& L) {
    using G = ToggleGroup;
    L.OpenClass(G::StaticType(), &UIBehaviour::StaticType());
    L.AddFunction("AnyTogglesOn", lunex::Fn<&G::AnyTogglesOn>);
    L.AddFunction("SetAllTogglesOff", lunex::Fn<&SetAllOff>);
    // Bound through NotifyOn and not straight to the member, which is what lets a script pass nil.
    L.AddFunction("NotifyToggleOn", lunex::Fn<&NotifyOn>);
    L.AddFunction("EnsureValidState", lunex::Fn<&G::EnsureValidState>);
    CommonObject(L);
    L.AddVariable("allowSwitchOff", lunex::Getter<&G::allowSwitchOff>, lunex::Setter<&G::SetAllowSwitchOff>);
    L.AddVariable("activeToggleCount", lunex::Getter<&ActiveCount>, nullptr);
    L.CloseClass();
}

void Engine_UI_SliderWrap::Register(lunex::LuaState& L) {
    using S = Slider;
    L.OpenClass(S::StaticType(), &Selectable::StaticType());
    L.AddFunction("SetValueWithoutNotify", lunex::Fn<&S::SetValueWithoutNotify>);
    CommonObject(L);
    L.AddVariable("minValue", lunex::Getter<&S::minValue>, lunex::Setter<&S::SetMinValue>);
    L.AddVariable("maxValue", lunex::Getter<&S::maxValue>, lunex::Setter<&S::SetMaxValue>);
    L.AddVariable("wholeNumbers", lunex::Getter<&S::wholeNumbers>, lunex::Setter<&S::SetWholeNumbers>);
    L.AddVariable("value", lunex::Getter<&S::value>, lunex::Setter<&S::SetValue>);
    L.AddVariable("normalizedValue", lunex::Getter<&S::normalizedValue>, lunex::Setter<&S::SetNormalizedValue>);
    L.AddVariable("direction", lunex::Getter<&S::direction>, lunex::Setter<&S::SetDirection>);
    L.AddVariable("fillRect", lunex::Getter<&S::fillRect>, lunex::Setter<&S::SetFillRect>);
    L.AddVariable("handleRect", lunex::Getter<&S::handleRect>, lunex::Setter<&S::SetHandleRect>);
    L.AddVariable("onValueChanged", lunex::Getter<&SliderChanged>, nullptr);
    L.CloseClass();
    L.OpenModule("Slider");
    Enum<S::Direction, S::Direction::LeftToRight, S::Direction::RightToLeft, S::Direction::BottomToTop,
         S::Direction::TopToBottom>(L, {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"});
    // Listeners and Invoke take a single float, to match SliderEvent.
    EventClass<SliderEvent, float>(L);
    L.CloseModule();
}

void Engine_UI_InputFieldWrap::Register(lunex::LuaState& L) {
    using F = InputField;
    L.OpenClass(F::StaticType(), &Selectable::StaticType());
    L.AddFunction("SetTextWithoutNotify", lunex::Fn<&SetTextWithoutNotify>);
    L.AddFunction("ActivateInputField", lunex::Fn<&F::ActivateInputField>);
    L.AddFunction("DeactivateInputField", lunex::Fn<&F::DeactivateInputField>);
    CommonObject(L);
    L.AddVariable("text", lunex::Getter<&F::text>, lunex::Setter<&SetTextOf>);
    L.AddVariable("characterLimit", lunex::Getter<&F::characterLimit>, lunex::Setter<&F::SetCharacterLimit>);
    L.AddVariable("textComponent", lunex::Getter<&F::textComponent>, lunex::Setter<&F::SetTextComponent>);
    L.AddVariable("placeholder", lunex::Getter<&F::placeholder>, lunex::Setter<&F::SetPlaceholder>);
    L.AddVariable("isFocused", lunex::Getter<&F::isFocused>, nullptr);
    // The two sides differ in type: the setter takes a handler or nil, the getter returns a bool.
    // Saving the value read and assigning it back therefore does not restore a validator.
    L.AddVariable("onValidateInput", lunex::Getter<&HasValidator>, lunex::Setter<&SetValidator>);
    L.AddVariable("onValueChanged", lunex::Getter<&FieldChanged>, nullptr);
    L.AddVariable("onEndEdit", lunex::Getter<&FieldEnded>, nullptr);
    L.CloseClass();
    L.OpenModule("InputField");
    // onValueChanged and onEndEdit both return an InputFieldEvent, so one class registration
    // serves them both.
    EventClass<InputFieldEvent, std::string>(L);
    L.CloseModule();
}

void Engine_UI_ScrollRectWrap::Register(lunex::LuaState& L) {
    using S = ScrollRect;
    L.OpenClass(S::StaticType(), &UIBehaviour::StaticType());
    L.AddFunction("StopMovement", lunex::Fn<&S::StopMovement>);
    CommonObject(L);
    L.AddVariable("content", lunex::Getter<&S::content>, lunex::Setter<&S::SetContent>);
    L.AddVariable("viewport", lunex::Getter<&S::viewport>, lunex::Setter<&S::SetViewport>);
    L.AddVariable("horizontal", lunex::Getter<&S::horizontal>, lunex::Setter<&S::SetHorizontal>);
    L.AddVariable("vertical", lunex::Getter<&S::vertical>, lunex::Setter<&S::SetVertical>);
    L.AddVariable("movementType", lunex::Getter<&S::movementType>, lunex::Setter<&S::SetMovementType>);
    L.AddVariable("elasticity", lunex::Getter<&S::elasticity>, lunex::Setter<&S::SetElasticity>);
    L.AddVariable("inertia", lunex::Getter<&S::inertia>, lunex::Setter<&S::SetInertia>);
    L.AddVariable("decelerationRate", lunex::Getter<&S::decelerationRate>, lunex::Setter<&S::SetDecelerationRate>);
    L.AddVariable("velocity", lunex::Getter<&S::velocity>, lunex::Setter<&S::SetVelocity>);
    L.AddVariable("dragging", lunex::Getter<&S::dragging>, nullptr);
    L.AddVariable("normalizedPosition", lunex::Getter<&S::normalizedPosition>, lunex::Setter<&S::SetNormalizedPosition>);
    L.AddVariable("horizontalNormalizedPosition", lunex::Getter<&S::horizontalNormalizedPosition>,
                  lunex::Setter<&S::SetHorizontalNormalizedPosition>);
    L.AddVariable("verticalNormalizedPosition", lunex::Getter<&S::verticalNormalizedPosition>,
                  lunex::Setter<&S::SetVerticalNormalizedPosition>);
    L.AddVariable("onValueChanged", lunex::Getter<&ScrollChanged>, nullptr);
    L.CloseClass();
    L.OpenModule("ScrollRect");
    Enum<S::MovementType, S::MovementType::Unrestricted, S::MovementType::Elastic, S::MovementType::Clamped>(
        L, {"Unrestricted", "Elastic", "Clamped"});
    // Listeners receive one Vector2 and not two separate numbers, so a script's Invoke must pass a
    // Vector2 too.
    EventClass<ScrollRectEvent, Vector2>(L);
    L.CloseModule();
}
