#include "bindings/ModuleRegistries.h"

#include <initializer_list>

#include "activity/CSharpInterfaceWrap.h"
#include "activity/DraggableButtonWrap.h"
#include "activity/LuaDelegation.h"
#include "activity/ModuleCollectionsWrap.h"
#include "bindings/EngineAssetWrap.h"
#include "bindings/EngineControlsWrap.h"
#include "bindings/EngineRenderWrap.h"
#include "bindings/EngineServicesWrap.h"
#include "bindings/EngineUiWrap.h"
#include "bindings/EngineWrap.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "lunex/EventBridge.h"
#include "lunex/Wrap.h"

namespace com::quorrel::tessaly {

namespace {

using Register = void (*)(lunex::LuaState&);

// Runs a wrapper's Register inside the module path from the globals.
void Within(lua_State* L, std::initializer_list<const char*> path, Register reg) {
    lunex::LuaState& state = *lunex::LuaState::Get(L);
    state.OpenModule();
    for (const char* name : path) state.OpenModule(name);
    reg(state);
    for (std::size_t i = 0; i < path.size(); ++i) state.CloseModule();
    state.CloseModule();
}

template <Register R>
void Engine(lua_State* L) {
    Within(L, {"Engine"}, R);
}
template <Register R>
void EngineUI(lua_State* L) {
    Within(L, {"Engine", "UI"}, R);
}
template <Register R>
void System(lua_State* L) {
    Within(L, {"System"}, R);
}
template <Register R>
void SystemGeneric(lua_State* L) {
    Within(L, {"System", "Collections", "Generic"}, R);
}
template <Register R>
void Tessaly(lua_State* L) {
    Within(L, {"com", "quorrel", "tessaly"}, R);
}

// The controls' events as typed event bridges inside their control's class table (they replace
// the plain event classes that the control's own wrapper put there).
template <class E, class... A>
void TypedEvent(lua_State* L, const char* control) {
    lunex::LuaState& state = *lunex::LuaState::Get(L);
    state.OpenModule();
    state.OpenModule("Engine");
    state.OpenModule("UI");
    state.OpenModule(control);
    lunex::EventBridge<E, A...>::Register(state);
    for (int i = 0; i < 4; ++i) state.CloseModule();
}
void ButtonClickedEvent(lua_State* L) { TypedEvent<engine::ButtonClickedEvent>(L, "Button"); }
void InputFieldEvent(lua_State* L) { TypedEvent<engine::InputFieldEvent, std::string>(L, "InputField"); }
void ScrollRectEvent(lua_State* L) { TypedEvent<engine::ScrollRectEvent, engine::Vector2>(L, "ScrollRect"); }
void SliderEvent(lua_State* L) { TypedEvent<engine::SliderEvent, float>(L, "Slider"); }
void ToggleEvent(lua_State* L) { TypedEvent<engine::ToggleEvent, bool>(L, "Toggle"); }

// The input field's validator as the module's callback: a function or {"+=", f} sets it, a
// remove or nil clears it.
bool HasValidator(engine::InputField& f) { return f.hasValidator(); }
void SetValidator(engine::InputField& f, lunex::CheckedArg<LuaDelegation::OnValidateInput> arg) {
    if (!arg.callback || arg.op == lunex::DelegateOp::Remove) {
        f.SetOnValidateInput(nullptr);
        return;
    }
    LuaDelegation::OnValidateInput validate = arg.callback;
    f.SetOnValidateInput([validate](const std::u16string& text, int index, char16_t c) -> char16_t {
        return validate(engine::Utf16To8(text), index, c);
    });
}
void InputField(lunex::LuaState& L) {
    Engine_UI_InputFieldWrap::Register(L);
    L.OpenClass(engine::InputField::StaticType(), &engine::Selectable::StaticType());
    L.AddVariable("onValidateInput", lunex::Getter<&HasValidator>, lunex::Setter<&SetValidator>);
    L.CloseClass();
}

// The mask with the engine's mask base, which the list does not name, before it.
void Mask(lunex::LuaState& L) {
    Engine_UI_MaskBaseWrap::Register(L);
    Engine_UI_MaskWrap::Register(L);
}

// The base of the engine's user-interface events; the events' members sit on each event class.
void UIEventBaseRegister(lunex::LuaState& L) {
    L.OpenModule("Events");
    L.OpenClass(engine::UIEventBase::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
    L.CloseModule();
}

}  // namespace

lunex::ScriptServer::BindList BindVantor::GetBindList() {
    return {
        &Engine<&Engine_ApplicationWrap::Register>,
        &Engine<&Engine_ObjectWrap::Register>,
        &Engine<&Engine_AssetBundleWrap::Register>,
        &Engine<&Engine_SystemInfoWrap::Register>,
        &Engine<&Engine_ComponentWrap::Register>,
        // the behaviour: the engine has no class between the component and its subclasses
        &Engine<&Engine_SceneObjectWrap::Register>,
        // Vector3: a value type of the runtime's start script
        // Quaternion: a value type of the runtime's start script
        // the scripted component base: script components are the host's, not the engine's
        &Engine<&Engine_ResourcesWrap::Register>,
        &Engine<&Engine_SpriteWrap::Register>,
        &Engine<&Engine_TransformWrap::Register>,
        &Engine<&Engine_RectTransformWrap::Register>,
        &Engine<&Engine_RectTransform_EnumsWrap::Register>,  // Axis and Edge
        // RectTransform.Edge: registered with the axis, above
        // Color: a value type of the runtime's start script
        &Engine<&UIEventBaseRegister>,
        // the parameterless event: each control's event class carries its members
        // Vector2: a value type of the runtime's start script
        // Vector4: a value type of the runtime's start script
        // the immediate-mode interface event: no script class in the engine
        &Engine<&Engine_CanvasWrap::Register>,
        &Engine<&Engine_CanvasGroupWrap::Register>,
    };
}

lunex::ScriptServer::BindList BindVantorUI::GetBindList() {
    return {
        &Engine<&Engine_EventSystems_UIBehaviourWrap::Register>,
        &EngineUI<&Engine_UI_SelectableWrap::Register>,  // with Selectable.Transition
        &EngineUI<&Engine_UI_ButtonWrap::Register>,
        &ButtonClickedEvent,
        // Dropdown: not modelled by the engine
        // Dropdown.DropdownEvent: not modelled by the engine
        &EngineUI<&Engine_UI_GraphicWrap::Register>,
        &EngineUI<&Engine_UI_MaskableGraphicWrap::Register>,
        &EngineUI<&Engine_UI_ImageWrap::Register>,
        &EngineUI<&Engine_UI_Image_EnumsWrap::Register>,  // FillMethod and Type
        // Image.Type: registered with the fill method, above
        &EngineUI<&InputField>,
        &InputFieldEvent,  // the change and the submit event are one class here
        // InputField.SubmitEvent: the same class as the change event, above
        // InputField.LineType: not modelled by the engine
        // InputField.CharacterValidation: not modelled by the engine
        // InputField.InputType: not modelled by the engine
        // InputField.ContentType: not modelled by the engine
        &EngineUI<&Mask>,
        // MaskableGraphic.CullStateChangedEvent: not modelled by the engine
        &EngineUI<&Engine_UI_RawImageWrap::Register>,
        // Scrollbar: not modelled by the engine
        // Scrollbar.ScrollEvent: not modelled by the engine
        // Scrollbar.Direction: not modelled by the engine
        &EngineUI<&Engine_UI_ScrollRectWrap::Register>,  // with ScrollRect.MovementType
        &ScrollRectEvent,
        // ScrollRect.ScrollbarVisibility: not modelled by the engine
        // ScrollRect.MovementType: registered with the scroll view, above
        // Selectable.Transition: registered with the selectable, above
        &EngineUI<&Engine_UI_SliderWrap::Register>,  // with Slider.Direction
        &SliderEvent,
        // Slider.Direction: registered with the slider, above
        &EngineUI<&Engine_UI_TextWrap::Register>,
        &EngineUI<&Engine_UI_ToggleWrap::Register>,  // with Toggle.ToggleTransition
        &ToggleEvent,
        // Toggle.ToggleTransition: registered with the toggle, above
        &EngineUI<&Engine_UI_ToggleGroupWrap::Register>,
        &EngineUI<&Engine_UI_LayoutGroupWrap::Register>,
        &EngineUI<&Engine_UI_GridLayoutGroupWrap::Register>,
        // GridLayoutGroup.Constraint: not modelled by the engine
        // GridLayoutGroup.Axis: not modelled by the engine
        // GridLayoutGroup.Corner: not modelled by the engine
        &EngineUI<&Engine_UI_HorizontalOrVerticalLayoutGroupWrap::Register>,
        &EngineUI<&Engine_UI_HorizontalLayoutGroupWrap::Register>,
        &EngineUI<&Engine_UI_LayoutRebuilderWrap::Register>,
        &EngineUI<&Engine_UI_LayoutUtilityWrap::Register>,
        &EngineUI<&Engine_UI_VerticalLayoutGroupWrap::Register>,
        &EngineUI<&Engine_UI_BaseMeshEffectWrap::Register>,
        &EngineUI<&Engine_UI_ShadowWrap::Register>,
        &EngineUI<&Engine_UI_OutlineWrap::Register>,
    };
}

lunex::ScriptServer::BindList BindCustom::GetBindList() {
    return {
        &Tessaly<&com_quorrel_tessaly_DraggableButtonWrap::Register>,
        &Tessaly<&com_quorrel_tessaly_DraggableButton_DragEventWrap::Register>,
        &System<&Module_System_ObjectWrap::Register>,
        &SystemGeneric<&Module_System_Collections_Generic_Dictionary_string_stringWrap::Register>,
        &SystemGeneric<&Module_System_Collections_Generic_List_stringWrap::Register>,
        &Tessaly<&com_quorrel_tessaly_CSharpInterfaceWrap::Register>,
        &Tessaly<&com_quorrel_tessaly_LoggerWrap::Register>,
    };
}

}  // namespace com::quorrel::tessaly
