// Script wrappers of the engine's input and pointer events, each into the module that is open.
// Module Engine: Input, Touch, TouchPhase, KeyCode, TestInput (registered only while
// engine::InputInjector::testInputEnabled()), Animator, RuntimeAnimatorController and the
// animator's state and clip records. Module Engine.EventSystems: EventSystem, PointerEventData
// (with its InputButton enumeration) and RaycastResult. Module Engine.UI: GraphicRaycaster.
#pragma once

#include "engine/Animator.h"
#include "engine/EventSystem.h"
#include "engine/Input.h"
#include "lunex/LuaState.h"
#include "lunex/Stack.h"
#include "lunex/ValueTypes.h"

LUNEX_ENUM(engine::TouchPhase, "Engine.TouchPhase");
LUNEX_ENUM(engine::KeyCode, "Engine.KeyCode");
LUNEX_ENUM(engine::InputButton, "Engine.EventSystems.PointerEventData.InputButton");
LUNEX_RECORD(engine::Touch, "Engine.Touch");
LUNEX_RECORD(engine::RaycastResult, "Engine.EventSystems.RaycastResult");
LUNEX_RECORD(engine::AnimatorStateInfo, "Engine.AnimatorStateInfo");
LUNEX_RECORD(engine::AnimatorClipInfo, "Engine.AnimatorClipInfo");

struct Engine_InputWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_TouchWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_TouchPhaseWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_KeyCodeWrap {
    static void Register(lunex::LuaState& L);
};
// Test-only: queues input for the next frames (engine::InputInjector).
struct Engine_TestInputWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_AnimatorWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_RuntimeAnimatorControllerWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_AnimatorStateInfoWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_AnimatorClipInfoWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_EventSystems_EventSystemWrap {
    static void Register(lunex::LuaState& L);
};
// Opens the class table again for InputButton.
struct Engine_EventSystems_PointerEventDataWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_EventSystems_RaycastResultWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_UI_GraphicRaycasterWrap {
    static void Register(lunex::LuaState& L);
};
