// Script wrappers of the engine's standard controls, into module Engine.UI: Selectable (with its
// Transition enumeration), Button, Toggle, ToggleGroup, Slider, InputField and ScrollRect. Each
// control's event class lives in the control's own class table (Engine.UI.Button.ButtonClickedEvent,
// ...): AddListener(fn), RemoveListener(fn) (the same function), RemoveAllListeners() (scene
// listeners stay), Invoke(...) and GetPersistentEventCount().
#pragma once

#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "lunex/LuaState.h"
#include "lunex/Stack.h"

LUNEX_ENUM(engine::Selectable::Transition, "Engine.UI.Selectable.Transition");
LUNEX_ENUM(engine::Toggle::ToggleTransition, "Engine.UI.Toggle.ToggleTransition");
LUNEX_ENUM(engine::Slider::Direction, "Engine.UI.Slider.Direction");
LUNEX_ENUM(engine::ScrollRect::MovementType, "Engine.UI.ScrollRect.MovementType");

struct Engine_UI_SelectableWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_ButtonWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_ToggleWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_ToggleGroupWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_SliderWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_InputFieldWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_ScrollRectWrap {
    static void Register(lunex::LuaState& L);
};
