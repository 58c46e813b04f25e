/*
 * Lets scripts poll input, queue test input, drive animators and query pointer events. Small
 * functions in the unnamed namespace give the engine calls a fixed argument list, and the Register
 * methods at the end bind these or the engine members directly. Polling goes to Input, while the
 * test functions go to InputInjector, which queues events for later frames. Keys and actions may
 * be given as strings; these are turned into enumeration values first, and an unknown one throws
 * std::invalid_argument before anything is queued. Touches, raycast hits and animator infos are
 * bound as records without setters, so scripts can only read them.
 */
#include "bindings/EngineInputWrap.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Canvas.h"
#include "bindings/WrapHelpers.h"
#include "lunex/Wrap.h"

namespace {

using namespace engine;

// Input and InputInjector are used here through static calls, with no instance to bind. These tag
// types supply the StaticType that OpenClass needs and the class argument of Overloads.
KIV_STATIC_CLASS(InputClass, "Engine.Input")
KIV_STATIC_CLASS(TestInputClass, "Engine.TestInput")

using bindings::CommonObject;
using bindings::Enum;

// --- Input ---------------------------------------------------------------------------------------

int TouchCount() { return Input::touchCount(); }
// The Touch is returned by value, so the script gets a record of its own. The index is passed on
// as it is; no range is checked here.
Touch GetTouch(int index) { return Input::GetTouch(index); }
bool TouchSupported() { return Input::touchSupported(); }
bool PressureSupported() { return Input::touchPressureSupported(); }
bool MultiTouch() { return Input::multiTouchEnabled(); }
bool MousePresent() { return Input::mousePresent(); }
Vector3 MousePosition() { return Input::mousePosition(); }
std::string InputString() { return Input::inputString(); }
float GetAxis(const std::string& name) { return Input::GetAxis(name); }

// Key names or codes: scripts pass either an Engine.KeyCode or its name.
KeyCode KeyByName(const std::string& name) {
    // KeyCode::None doubles as the answer for an unknown name, so a name that maps to None cannot
    // be used through this path. The overloads that take a KeyCode skip the lookup and pass None
    // on.
    const KeyCode k = KeyCodeFromName(name);
    // Throwing makes a misspelt key visible; returning None would make it look like a key that is
    // simply not pressed.
    if (k == KeyCode::None) throw std::invalid_argument("unknown key \"" + name + "\"");
    return k;
}
bool GetKeyCode(KeyCode k) { return Input::GetKey(k); }
// The name is looked up again at each call, so a script that polls a key every frame does less
// work by passing the KeyCode.
bool GetKeyName(const std::string& k) { return Input::GetKey(KeyByName(k)); }
bool GetKeyDownCode(KeyCode k) { return Input::GetKeyDown(k); }
bool GetKeyDownName(const std::string& k) { return Input::GetKeyDown(KeyByName(k)); }
bool GetKeyUpCode(KeyCode k) { return Input::GetKeyUp(k); }
bool GetKeyUpName(const std::string& k) { return Input::GetKeyUp(KeyByName(k)); }

// --- TestInput -----------------------------------------------------------------------------------

long Tap1(Vector2 p) { return InputInjector::Tap(p); }
// The shorter overload leaves the finger out and so uses the injector's own choice; this one lets
// a script tap with a given finger, for instance while another is held down.
long Tap2(Vector2 p, int finger) { return InputInjector::Tap(p, finger); }
long Drag3(Vector2 from, Vector2 to, int frames) { return InputInjector::Drag(from, to, frames); }
long Drag4(Vector2 from, Vector2 to, int frames, int finger) { return InputInjector::Drag(from, to, frames, finger); }

// Matching is exact and case-sensitive: "down" gives TouchDown, but "Down" falls through to the
// throw.
InputEvent::Kind TouchAction(const std::string& a) {
    if (a == "down") return InputEvent::Kind::TouchDown;
    if (a == "move") return InputEvent::Kind::TouchMove;
    if (a == "up") return InputEvent::Kind::TouchUp;
    if (a == "cancel") return InputEvent::Kind::TouchCancel;
    throw std::invalid_argument("touch action must be \"down\", \"move\", \"up\" or \"cancel\", not \"" + a + "\"");
}
// Scripts give the finger first, the injector wants the kind first. Touch(0, "move", p) becomes
// InputInjector::Touch(TouchMove, 0, p). The action is converted before the call, so a bad one
// queues nothing.
long Touch3(int finger, const std::string& action, Vector2 p) { return InputInjector::Touch(TouchAction(action), finger, p); }
long Touch4(int finger, const std::string& action, Vector2 p, float pressure) {
    return InputInjector::Touch(TouchAction(action), finger, p, pressure);
}
long Mouse3(int button, const std::string& action, Vector2 p) {
    // Left without a value on purpose of the branches below: each one either assigns it or throws,
    // so it is set by the time it is used. A new branch must do the same.
    InputEvent::Kind kind;
    if (action == "down") kind = InputEvent::Kind::MouseDown;
    else if (action == "up") kind = InputEvent::Kind::MouseUp;
    else if (action == "move") kind = InputEvent::Kind::MouseMove;
    else throw std::invalid_argument("mouse action must be \"down\", \"move\" or \"up\", not \"" + action + "\"");
    // The button is passed on for "move" as well, so scripts have to supply one for that action
    // too.
    return InputInjector::Mouse(kind, button, p);
}
// Turns the action into the injector's pressed flag: true for "down", false for "up".
bool KeyDown(const std::string& action) {
    if (action == "down") return true;
    if (action == "up") return false;
    throw std::invalid_argument("key action must be \"down\" or \"up\", not \"" + action + "\"");
}
// Both strings are converted before Key is called, so an error in either leaves the queue
// untouched. If both are wrong, C++ does not fix which of the two errors is thrown.
long KeyName(const std::string& key, const std::string& action) { return InputInjector::Key(KeyByName(key), KeyDown(action)); }
// Takes the code as given; only the action can be rejected here.
long KeyCodeFn(KeyCode key, const std::string& action) { return InputInjector::Key(key, KeyDown(action)); }
long TypeText(const std::string& text) { return InputInjector::Type(text); }
long NextFrame() { return InputInjector::NextFrame(); }
int Pending() { return InputInjector::pendingCount(); }

// --- Animator ------------------------------------------------------------------------------------

bool Play1(Animator& a, const std::string& state) { return a.Play(state); }
// The three Play forms exist because a bound function has a fixed argument list. A shorter form
// leaves the layer or the time to the Animator's own handling.
bool Play2(Animator& a, const std::string& state, int layer) { return a.Play(state, layer); }
bool Play3(Animator& a, const std::string& state, int layer, float t) { return a.Play(state, layer, t); }
void UpdateBy(Animator& a, float dt) { a.Update(dt); }
// Returned by value, so a list a script has already fetched does not change when the animator
// records more calls or ClearCalls runs.
std::vector<std::string> Calls(Animator& a) { return a.calls(); }
std::vector<AnimatorClipInfo> ClipInfo(Animator& a, int layer) { return a.GetCurrentAnimatorClipInfo(layer); }
AnimatorStateInfo StateInfo(Animator& a, int layer) { return a.GetCurrentAnimatorStateInfo(layer); }
void SetController(Animator& a, RuntimeAnimatorController* c) { a.SetRuntimeAnimatorController(c); }

RuntimeAnimatorController* NewController() {
    // The store takes over the unique_ptr, and the script gets the plain pointer from Get(). The
    // controller therefore belongs to AssetStore, and this pointer gives the caller no ownership
    // of it.
    return AssetStore::Add(std::make_unique<RuntimeAnimatorController>()).Get();
}
void AddState2(RuntimeAnimatorController& c, const std::string& name, float length) { c.AddState(name, length); }
void AddState3(RuntimeAnimatorController& c, const std::string& name, float length, const std::string& clip) {
    // The clip name is passed as a third argument; AddState2 calls the engine without one.
    c.AddState(name, length, clip);
}
int StateCount(RuntimeAnimatorController& c) { return static_cast<int>(c.states().size()); }

// --- Event system --------------------------------------------------------------------------------

EventSystem* Current() { return EventSystem::current(); }
bool OverAny(EventSystem& es) { return es.IsPointerOverGameObject(); }
bool OverPointer(EventSystem& es, int id) { return es.IsPointerOverGameObject(id); }
// Created as a shared_ptr, so the event data has shared ownership, unlike the controller above.
// The event system goes in as a plain pointer, which this function does not keep alive.
std::shared_ptr<PointerEventData> NewPointerData(EventSystem* es) { return std::make_shared<PointerEventData>(es); }
// The hits at the event data's position, topmost first.
std::vector<RaycastResult> RaycastAll(EventSystem& es, const std::shared_ptr<PointerEventData>& data) {
    std::vector<RaycastResult> hits;
    // Nil data skips the raycast and yields an empty list, so callers can loop over the result
    // without testing for nil. The engine fills an output vector, which this function turns into a
    // return value.
    if (data) es.RaycastAll(*data, hits);
    return hits;
}
// The record stores a handle, and Get() resolves it at the time the script reads the property.
SceneObject* HitObject(RaycastResult& r) { return r.sceneObject.Get(); }
bool HitValid(RaycastResult& r) { return r.isValid(); }

}  // namespace

void Engine_InputWrap::Register(lunex::LuaState& L) {
    L.OpenClass(InputClass::StaticType());
    L.AddFunction("GetTouch", lunex::Fn<&GetTouch>);
    L.AddFunction("GetMouseButton", lunex::Fn<&Input::GetMouseButton>);
    L.AddFunction("GetMouseButtonDown", lunex::Fn<&Input::GetMouseButtonDown>);
    L.AddFunction("GetMouseButtonUp", lunex::Fn<&Input::GetMouseButtonUp>);
    // The same script name covers both forms: GetKey(KeyCode.Space) goes to GetKeyCode, and
    // GetKey("...") with a string goes to GetKeyName.
    L.AddFunction("GetKey", lunex::Overloads<InputClass, "GetKey", &GetKeyCode, &GetKeyName>);
    L.AddFunction("GetKeyDown", lunex::Overloads<InputClass, "GetKeyDown", &GetKeyDownCode, &GetKeyDownName>);
    L.AddFunction("GetKeyUp", lunex::Overloads<InputClass, "GetKeyUp", &GetKeyUpCode, &GetKeyUpName>);
    L.AddFunction("GetAxis", lunex::Fn<&GetAxis>);
    // Bound to the same function as GetAxis, so both names give a script the same value.
    L.AddFunction("GetAxisRaw", lunex::Fn<&GetAxis>);
    // These getters take no object, so scripts read them on the class itself, as Input.touchCount
    // without parentheses.
    L.AddVariable("touchCount", lunex::Getter<&TouchCount>, nullptr);
    L.AddVariable("touchSupported", lunex::Getter<&TouchSupported>, nullptr);
    L.AddVariable("touchPressureSupported", lunex::Getter<&PressureSupported>, nullptr);
    L.AddVariable("multiTouchEnabled", lunex::Getter<&MultiTouch>, nullptr);
    L.AddVariable("mousePresent", lunex::Getter<&MousePresent>, nullptr);
    L.AddVariable("mousePosition", lunex::Getter<&MousePosition>, nullptr);
    L.AddVariable("inputString", lunex::Getter<&InputString>, nullptr);
    L.CloseClass();
}

void Engine_TouchWrap::Register(lunex::LuaState& L) {
    using T = Touch;
    // The record type comes from the LUNEX_RECORD line in the header. No base is given, and
    // CommonObject is not used because a Touch is a plain value and not an engine object.
    L.OpenClass(lunex::RecordInfo<T>::Type());
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("fingerId", lunex::Getter<&T::fingerId>, nullptr);
    L.AddVariable("position", lunex::Getter<&T::position>, nullptr);
    L.AddVariable("rawPosition", lunex::Getter<&T::rawPosition>, nullptr);
    L.AddVariable("deltaPosition", lunex::Getter<&T::deltaPosition>, nullptr);
    L.AddVariable("deltaTime", lunex::Getter<&T::deltaTime>, nullptr);
    L.AddVariable("tapCount", lunex::Getter<&T::tapCount>, nullptr);
    L.AddVariable("phase", lunex::Getter<&T::phase>, nullptr);
    L.AddVariable("pressure", lunex::Getter<&T::pressure>, nullptr);
    L.AddVariable("maximumPossiblePressure", lunex::Getter<&T::maximumPossiblePressure>, nullptr);
    L.AddVariable("radius", lunex::Getter<&T::radius>, nullptr);
    L.CloseClass();
}

void Engine_TouchPhaseWrap::Register(lunex::LuaState& L) {
    // Values and strings are paired by position, so Stationary, the third value, needs the third
    // string. Insert a new phase at the same place in both lists.
    Enum<TouchPhase, TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary, TouchPhase::Ended,
         TouchPhase::Canceled>(L, {"Began", "Moved", "Stationary", "Ended", "Canceled"});
}

void Engine_KeyCodeWrap::Register(lunex::LuaState& L) {
    // Fifteen values and fifteen strings, paired by position. RightArrow stands before LeftArrow
    // and RightControl before LeftControl in both lists, so sorting just one of them would swap
    // keys. Only the codes listed here get a name in the script's KeyCode table.
    Enum<KeyCode, KeyCode::None, KeyCode::Backspace, KeyCode::Tab, KeyCode::Return, KeyCode::Escape, KeyCode::Space,
         KeyCode::Delete, KeyCode::UpArrow, KeyCode::DownArrow, KeyCode::RightArrow, KeyCode::LeftArrow,
         KeyCode::LeftShift, KeyCode::RightControl, KeyCode::LeftControl, KeyCode::LeftAlt>(
        L, {"None", "Backspace", "Tab", "Return", "Escape", "Space", "Delete", "UpArrow", "DownArrow", "RightArrow",
            "LeftArrow", "LeftShift", "RightControl", "LeftControl", "LeftAlt"});
}

void Engine_TestInputWrap::Register(lunex::LuaState& L) {
    L.OpenClass(TestInputClass::StaticType());
    // The forms differ in argument count: Tap(p) reaches Tap1 and Tap(p, 1) reaches Tap2. The same
    // holds for Drag with three or four arguments and for Touch, where the fourth is the pressure.
    L.AddFunction("Tap", lunex::Overloads<TestInputClass, "Tap", &Tap1, &Tap2>);
    L.AddFunction("Drag", lunex::Overloads<TestInputClass, "Drag", &Drag3, &Drag4>);
    L.AddFunction("Touch", lunex::Overloads<TestInputClass, "Touch", &Touch3, &Touch4>);
    L.AddFunction("Mouse", lunex::Fn<&Mouse3>);
    // Both forms take two arguments, so the type of the first decides: a KeyCode goes to
    // KeyCodeFn, a string to KeyName.
    L.AddFunction("Key", lunex::Overloads<TestInputClass, "Key", &KeyCodeFn, &KeyName>);
    L.AddFunction("Type", lunex::Fn<&TypeText>);
    // Bound as a property, so a script reads it without parentheses, and each read calls
    // InputInjector::NextFrame() again.
    L.AddVariable("nextFrame", lunex::Getter<&NextFrame>, nullptr);
    L.AddVariable("pendingCount", lunex::Getter<&Pending>, nullptr);
    L.CloseClass();
}

void Engine_AnimatorWrap::Register(lunex::LuaState& L) {
    using A = Animator;
    L.OpenClass(A::StaticType(), &Component::StaticType());
    // Chosen by argument count: Play("Idle") calls Play1, Play("Idle", 0) calls Play2 and
    // Play("Idle", 0, 0.5) calls Play3.
    L.AddFunction("Play", lunex::Overloads<A, "Play", &Play1, &Play2, &Play3>);
    L.AddFunction("Update", lunex::Fn<&UpdateBy>);
    L.AddFunction("SetTrigger", lunex::Fn<&A::SetTrigger>);
    L.AddFunction("ResetTrigger", lunex::Fn<&A::ResetTrigger>);
    L.AddFunction("GetTrigger", lunex::Fn<&A::GetTrigger>);
    L.AddFunction("GetCurrentAnimatorStateInfo", lunex::Fn<&StateInfo>);
    L.AddFunction("GetCurrentAnimatorClipInfo", lunex::Fn<&ClipInfo>);
    L.AddFunction("GetCalls", lunex::Fn<&Calls>);
    // A script that wants only the calls of one step can run this first and read GetCalls
    // afterwards.
    L.AddFunction("ClearCalls", lunex::Fn<&A::ClearCalls>);
    CommonObject(L);
    L.AddVariable("runtimeAnimatorController", lunex::Getter<&A::runtimeAnimatorController>, lunex::Setter<&SetController>);
    L.AddVariable("isInitialized", lunex::Getter<&A::isInitialized>, nullptr);
    L.AddVariable("speed", lunex::Getter<&A::speed>, lunex::Setter<&A::SetSpeed>);
    L.CloseClass();
}

void Engine_RuntimeAnimatorControllerWrap::Register(lunex::LuaState& L) {
    using C = RuntimeAnimatorController;
    L.OpenClass(C::StaticType(), &Object::StaticType());
    // New takes no object and is called on the class. It gives an empty-handed start: states are
    // added afterwards with AddState, with or without a clip name.
    L.AddFunction("New", lunex::Fn<&NewController>);
    L.AddFunction("AddState", lunex::Overloads<C, "AddState", &AddState2, &AddState3>);
    CommonObject(L);
    L.AddVariable("stateCount", lunex::Getter<&StateCount>, nullptr);
    L.CloseClass();
}

void Engine_AnimatorStateInfoWrap::Register(lunex::LuaState& L) {
    using S = AnimatorStateInfo;
    L.OpenClass(lunex::RecordInfo<S>::Type());
    L.AddFunction("__tostring", lunex::ToString);
    // No property here has a setter. Because StateInfo returns the record by value, a script has
    // to ask the animator again to see later progress.
    L.AddVariable("name", lunex::Getter<&S::name>, nullptr);
    L.AddVariable("normalizedTime", lunex::Getter<&S::normalizedTime>, nullptr);
    L.AddVariable("length", lunex::Getter<&S::length>, nullptr);
    L.CloseClass();
}

void Engine_AnimatorClipInfoWrap::Register(lunex::LuaState& L) {
    using S = AnimatorClipInfo;
    L.OpenClass(lunex::RecordInfo<S>::Type());
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("clipName", lunex::Getter<&S::clipName>, nullptr);
    L.AddVariable("weight", lunex::Getter<&S::weight>, nullptr);
    L.CloseClass();
}

void Engine_EventSystems_EventSystemWrap::Register(lunex::LuaState& L) {
    using E = EventSystem;
    L.OpenClass(E::StaticType(), &Component::StaticType());
    L.AddFunction("SetSelectedGameObject", lunex::Fn<&E::SetSelectedGameObject>);
    L.AddFunction("IsPointerOverGameObject", lunex::Overloads<E, "IsPointerOverGameObject", &OverAny, &OverPointer>);
    L.AddFunction("RaycastAll", lunex::Fn<&RaycastAll>);
    CommonObject(L);
    // Takes no object although the class has instances, so it is read on the class, as
    // EventSystem.current, while the properties below need an event system.
    L.AddVariable("current", lunex::Getter<&Current>, nullptr);
    L.AddVariable("currentSelectedGameObject", lunex::Getter<&E::currentSelectedGameObject>, nullptr);
    L.AddVariable("pixelDragThreshold", lunex::Getter<&E::pixelDragThreshold>, lunex::Setter<&E::SetPixelDragThreshold>);
    L.CloseClass();
}

void Engine_EventSystems_PointerEventDataWrap::Register(lunex::LuaState& L) {
    using P = PointerEventData;
    L.OpenClass(P::StaticType(), &Typed::StaticType());
    L.AddFunction("New", lunex::Fn<&NewPointerData>);
    L.AddFunction("IsPointerMoving", lunex::Fn<&P::IsPointerMoving>);
    L.AddFunction("Use", lunex::Fn<&P::Use>);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("pointerId", lunex::Getter<&P::pointerId>, lunex::Setter<&P::SetPointerId>);
    L.AddVariable("position", lunex::Getter<&P::position>, lunex::Setter<&P::SetPosition>);
    L.AddVariable("delta", lunex::Getter<&P::delta>, lunex::Setter<&P::SetDelta>);
    L.AddVariable("pressPosition", lunex::Getter<&P::pressPosition>, lunex::Setter<&P::SetPressPosition>);
    L.AddVariable("button", lunex::Getter<&P::button>, lunex::Setter<&P::SetButton>);
    L.AddVariable("pointerEnter", lunex::Getter<&P::pointerEnter>, lunex::Setter<&P::SetPointerEnter>);
    L.AddVariable("pointerPress", lunex::Getter<&P::pointerPress>, lunex::Setter<&P::SetPointerPress>);
    L.AddVariable("rawPointerPress", lunex::Getter<&P::rawPointerPress>, lunex::Setter<&P::SetRawPointerPress>);
    // No setter, so lastPress is read-only, whereas pointerPress and rawPointerPress can be
    // assigned by a script that builds its own event data.
    L.AddVariable("lastPress", lunex::Getter<&P::lastPress>, nullptr);
    L.AddVariable("pointerDrag", lunex::Getter<&P::pointerDrag>, lunex::Setter<&P::SetPointerDrag>);
    L.AddVariable("pressEventCamera", lunex::Getter<&P::pressEventCamera>, nullptr);
    L.AddVariable("enterEventCamera", lunex::Getter<&P::enterEventCamera>, nullptr);
    L.AddVariable("pointerCurrentRaycast", lunex::Getter<&P::pointerCurrentRaycast>, nullptr);
    L.AddVariable("pointerPressRaycast", lunex::Getter<&P::pointerPressRaycast>, nullptr);
    L.AddVariable("eligibleForClick", lunex::Getter<&P::eligibleForClick>, lunex::Setter<&P::SetEligibleForClick>);
    L.AddVariable("dragging", lunex::Getter<&P::dragging>, lunex::Setter<&P::SetDragging>);
    L.AddVariable("useDragThreshold", lunex::Getter<&P::useDragThreshold>, lunex::Setter<&P::SetUseDragThreshold>);
    L.AddVariable("clickCount", lunex::Getter<&P::clickCount>, lunex::Setter<&P::SetClickCount>);
    L.AddVariable("clickTime", lunex::Getter<&P::clickTime>, lunex::Setter<&P::SetClickTime>);
    L.AddVariable("pressure", lunex::Getter<&P::pressure>, nullptr);
    L.AddVariable("used", lunex::Getter<&P::used>, nullptr);
    L.AddVariable("eventSystem", lunex::Getter<&P::eventSystem>, nullptr);
    L.CloseClass();
    // Opened only after CloseClass, and under the class's name, so the enumeration's path matches
    // the Engine.EventSystems.PointerEventData.InputButton given to LUNEX_ENUM.
    L.OpenModule("PointerEventData");
    Enum<InputButton, InputButton::Left, InputButton::Right, InputButton::Middle>(L, {"Left", "Right", "Middle"});
    L.CloseModule();
}

void Engine_EventSystems_RaycastResultWrap::Register(lunex::LuaState& L) {
    using R = RaycastResult;
    L.OpenClass(lunex::RecordInfo<R>::Type());
    L.AddFunction("__tostring", lunex::ToString);
    // Goes through HitObject so that scripts get the scene object itself and not the handle stored
    // in the record.
    L.AddVariable("sceneObject", lunex::Getter<&HitObject>, nullptr);
    // A method in the engine but a property here, so scripts test hit.isValid without parentheses.
    L.AddVariable("isValid", lunex::Getter<&HitValid>, nullptr);
    L.AddVariable("distance", lunex::Getter<&R::distance>, nullptr);
    L.AddVariable("index", lunex::Getter<&R::index>, nullptr);
    L.AddVariable("depth", lunex::Getter<&R::depth>, nullptr);
    L.AddVariable("sortingOrder", lunex::Getter<&R::sortingOrder>, nullptr);
    L.AddVariable("screenPosition", lunex::Getter<&R::screenPosition>, nullptr);
    L.CloseClass();
}

void Engine_UI_GraphicRaycasterWrap::Register(lunex::LuaState& L) {
    using G = GraphicRaycaster;
    L.OpenClass(G::StaticType(), &Component::StaticType());
    CommonObject(L);
    // Both properties lack a setter, so a script can read how the raycaster is set up but not
    // change it here.
    L.AddVariable("eventCamera", lunex::Getter<&G::eventCamera>, nullptr);
    L.AddVariable("sortOrderPriority", lunex::Getter<&G::sortOrderPriority>, nullptr);
    L.CloseClass();
}
