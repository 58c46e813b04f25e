/*
 * Publishes the engine's core types to Lua: objects, components, transforms, cameras, time,
 * layers, routines, asynchronous operations, rectangles and matrices. Each Register opens one
 * class or enum on the state, adds functions and variables to whatever is open, and closes it, so
 * additions must stay between the two calls. Small functions in the unnamed namespace adapt engine
 * calls that cannot be bound as they stand, because they have several forms, need a nil check or
 * read the Lua stack directly. Object classes name a base when opened, while records such as Rect
 * do not. A variable given nullptr as its last argument has no setter.
 */
#include "bindings/EngineWrap.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "bindings/EngineRenderWrap.h"
#include "engine/Camera.h"
#include "engine/RenderTexture.h"
#include "engine/AsyncOperation.h"
#include "engine/Component.h"
#include "engine/LayerMask.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "lunex/ValueTypes.h"
#include "lunex/Wrap.h"

namespace {

using engine::Component;
using engine::Object;
using engine::SceneObject;
using engine::Transform;

// The engine's Time has only class-wide members; scripts reach them as variables of its class.
const engine::TypeInfo& TimeType() {
    // Built on the first call and shared by later ones, so the reference stays valid until the
    // program ends. Building it on demand also means the base type is not needed while other
    // files' globals are still being initialised.
    static const engine::TypeInfo info("Engine.Time", &engine::Typed::StaticType(), nullptr);
    return info;
}

// New() or New(name).
int NewObject(lua_State* L) {
    // The test uses lua_type because lua_isstring also accepts numbers: New(5) is refused, and so
    // is New(nil), which counts as one argument. The code below relies on Throw not returning.
    const int n = lua_gettop(L);
    if (n > 1 || (n == 1 && lua_type(L, 1) != LUA_TSTRING)) {
        lunex::Throw(L, "invalid arguments to method: Engine.SceneObject.New");
    }
    // The string stays on the Lua stack during Create, which keeps its pointer valid. No length is
    // passed along, so a name with an embedded zero byte ends there.
    SceneObject* object = n == 0 ? SceneObject::Create() : SceneObject::Create(lua_tostring(L, 1));
    lunex::PushObject(L, object);
    return 1;
}

// The engine's copies (scene-object trees, components, templates, materials) for scripts that
// build objects from templates.
Object* Instantiate1(Object* original) { return Object::Instantiate(original); }
// Two plain functions with one signature each, because Overloads takes function addresses as
// template arguments and an address carries no default arguments.
Object* Instantiate2(Object* original, Transform* parent) { return Object::Instantiate(original, parent); }

// The component type is chosen by name, since a script has no C++ type to hand over.
Component* ComponentOf(Component& self, std::string_view typeName) { return self.GetComponent(typeName); }

// Routine objects handed to scripts run once, on the component; the same object stops them.
using RoutinePtr = std::shared_ptr<engine::ScriptRoutine>;
// Take hands the body to the component, and the handle that comes back is stored in the same
// shared object. The script gets that object back and can later pass it to StopRoutine. The handle
// is set only after StartRoutine has returned, so code running inside that call cannot see it yet.
RoutinePtr StartRoutineOn(Component& self, RoutinePtr routine) {
    // Tested before anything is taken or started, so a nil argument leaves the component as it
    // was.
    if (!routine) throw std::invalid_argument("Engine.Component.StartRoutine: the routine is nil");
    routine->SetHandle(self.StartRoutine(routine->Take()));
    return routine;
}
// Unlike starting, stopping forgives a wrong argument: nil is ignored, and so is a routine owned
// by another component. If A started r, then B:StopRoutine(r) does nothing and r goes on under A.
void StopRoutineOn(Component& self, RoutinePtr routine) {
    if (routine && routine->handle().Owner() == &self) self.StopRoutine(routine->handle());
}
Component* ComponentOn(SceneObject& self, std::string_view typeName) { return self.GetComponent(typeName); }
Component* AddComponentTo(SceneObject& self, std::string_view typeName) { return self.AddComponent(typeName); }

// The digit in these names counts the script arguments after self: Translate2 takes a vector and a
// space, RotateAxis3 an axis, an angle and a space. Each form needs its own function so that it
// has an address of its own to bind.
void Translate1(Transform& self, engine::Vector3 v) { self.Translate(v); }
void Translate2(Transform& self, engine::Vector3 v, engine::Space space) { self.Translate(v, space); }
void RotateEuler1(Transform& self, engine::Vector3 eulers) { self.Rotate(eulers); }
void RotateEuler2(Transform& self, engine::Vector3 eulers, engine::Space space) { self.Rotate(eulers, space); }
void RotateAxis2(Transform& self, engine::Vector3 axis, float angle) { self.Rotate(axis, angle); }
void RotateAxis3(Transform& self, engine::Vector3 axis, float angle, engine::Space space) { self.Rotate(axis, angle, space); }

// Serves both the one-argument SetParent and assignment to the parent variable, so the two behave
// alike and leave the world position choice to the engine's default.
void SetParent(Transform& self, Transform* parent) { self.SetParent(parent); }
void SetParentKeeping(Transform& self, Transform* parent, bool worldPositionStays) {
    self.SetParent(parent, worldPositionStays);
}

// The script side supplies a pointer that may be null while the engine wants a reference, so nil
// has to be caught before the dereference.
void CopyCamera(engine::Camera& self, engine::Camera* other) {
    if (other == nullptr) throw std::invalid_argument("Engine.Camera.CopyFrom: the camera is nil");
    self.CopyFrom(*other);
}

// VarArgs gathers the script's arguments into one collection, so names can be written one after
// another in the call without building a table. There is no self parameter.
int LayerMaskOf(lunex::VarArgs<std::string> names) { return engine::LayerMask::GetMask(names.values); }
const engine::TypeInfo& LayerMaskType() {
    static const engine::TypeInfo info("Engine.LayerMask", &engine::Typed::StaticType(), nullptr);
    return info;
}

// --- Matrix4x4: a boxed copy; element setters and SetRow/SetColumn change that copy.
using engine::Matrix4x4;

// Row and column are template parameters because Getter takes a function as a template argument
// and leaves no room for a run-time index. Each of the sixteen elements thus gets a function of
// its own.
template <int Row, int Col>
float Element(const Matrix4x4& m) {
    return m(Row, Col);
}
template <int Row, int Col>
void SetElement(Matrix4x4& m, float v) {
    m(Row, Col) = v;
}
// The order is row by row and must match the index arithmetic in AddElements: entry 6 is "m12",
// and 6 / 4 = 1 gives the row, 6 % 4 = 2 the column. Reordering the names alone would bind them to
// the wrong elements.
constexpr const char* kElementNames[16] = {"m00", "m01", "m02", "m03", "m10", "m11", "m12", "m13",
                                           "m20", "m21", "m22", "m23", "m30", "m31", "m32", "m33"};
// The fold over the comma operator turns the index sequence into one AddVariable call per index,
// run from left to right. The class must already be open on L.
template <int... I>
void AddElements(lunex::LuaState& L, std::integer_sequence<int, I...>) {
    (L.AddVariable(kElementNames[I], lunex::Getter<&Element<I / 4, I % 4>>, lunex::Setter<&SetElement<I / 4, I % 4>>),
     ...);
}

// Operand order is kept as the script wrote it, since a matrix product is not commutative: a * b
// applies b first to a column vector.
Matrix4x4 Multiply(const Matrix4x4& a, const Matrix4x4& b) { return a * b; }

// A matrix equals only another matrix: comparing with any other value is false, not an error.
int MatrixEq(lua_State* L) {
    using S = lunex::Stack<Matrix4x4>;
    // The argument count is checked first, then both types, and && stops at the first failure.
    const bool both = lua_gettop(L) == 2 && S::Test(L, 1) && S::Test(L, 2);
    // Get runs only when both values have passed Test, so a foreign value is never read as a
    // matrix.
    lua_pushboolean(L, both && S::Get(L, 1) == S::Get(L, 2) ? 1 : 0);
    return 1;
}

// Four rows of four, tab-separated, five decimals each.
std::string MatrixText(const Matrix4x4& m) {
    // The result has 12 tabs and 3 line breaks: three tabs in each row, and a break between rows
    // but none after the last.
    std::string out;
    // The largest float, about 3.4e38, has 39 digits before the point. With a sign, the point,
    // five decimals and the terminating zero that makes 47 bytes, which fits in 64. More decimals
    // would use up the spare room.
    char cell[64];  // room for the largest float in fixed notation
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The decimal point follows the C locale in force, so under some locales this text has
            // commas.
            std::snprintf(cell, sizeof cell, "%.5f", static_cast<double>(m(r, c)));
            out += cell;
            out += c < 3 ? '\t' : '\n';
        }
    }
    // Drops the line break written after the fourth row. The loops have always added text by now,
    // so the string cannot be empty.
    out.pop_back();
    return out;
}

}  // namespace

// Root of the scene types registered below; its own base is the engine's common Typed.
void Engine_ObjectWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Object::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("GetInstanceID", lunex::Fn<&Object::GetInstanceID>);
    L.AddFunction("Destroy", lunex::Fn<&Object::Destroy>);
    L.AddFunction("DestroyImmediate", lunex::Fn<&Object::DestroyImmediate>);
    L.AddFunction("Instantiate", lunex::Overloads<Object, "Instantiate", &Instantiate1, &Instantiate2>);
    // Lua looks for metamethods in a value's own metatable and does not follow inheritance to find
    // them. That is why the derived object classes register __eq and __tostring again.
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("name", lunex::Getter<&Object::GetName>, lunex::Setter<&Object::SetName>);
    L.AddVariable("hideFlags", lunex::Getter<&Object::hideFlags>, lunex::Setter<&Object::SetHideFlags>);
    L.CloseClass();
}

// Object is given as the base, so name, hideFlags and Destroy are not registered a second time.
void Engine_ComponentWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Component::StaticType(), &Object::StaticType());
    L.AddFunction("GetComponent", lunex::Fn<&ComponentOf>);
    // Start and stop go through the adapters, which tie the script's routine object to an engine
    // handle. StopAllRoutines needs no such object and is bound directly.
    L.AddFunction("StartRoutine", lunex::Fn<&StartRoutineOn>);
    L.AddFunction("StopRoutine", lunex::Fn<&StopRoutineOn>);
    L.AddFunction("StopAllRoutines", lunex::Fn<&Component::StopAllRoutines>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("sceneObject", lunex::Getter<&Component::sceneObject>, nullptr);
    L.AddVariable("transform", lunex::Getter<&Component::transform>, nullptr);
    L.AddVariable("enabled", lunex::Getter<&Component::enabled>, lunex::Setter<&Component::SetEnabled>);
    L.AddVariable("isActiveAndEnabled", lunex::Getter<&Component::isActiveAndEnabled>, nullptr);
    L.CloseClass();
}

void Engine_TransformWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Transform::StaticType(), &Component::StaticType());
    L.AddFunction("SetParent", lunex::Overloads<Transform, "SetParent", &SetParent, &SetParentKeeping>);
    L.AddFunction("GetChild", lunex::Fn<&Transform::GetChild>);
    L.AddFunction("Find", lunex::Fn<&Transform::Find>);
    L.AddFunction("GetSiblingIndex", lunex::Fn<&Transform::GetSiblingIndex>);
    L.AddFunction("SetSiblingIndex", lunex::Fn<&Transform::SetSiblingIndex>);
    L.AddFunction("SetAsFirstSibling", lunex::Fn<&Transform::SetAsFirstSibling>);
    L.AddFunction("SetAsLastSibling", lunex::Fn<&Transform::SetAsLastSibling>);
    L.AddFunction("IsChildOf", lunex::Fn<&Transform::IsChildOf>);
    L.AddFunction("DetachChildren", lunex::Fn<&Transform::DetachChildren>);
    L.AddFunction("TransformPoint", lunex::Fn<&Transform::TransformPoint>);
    L.AddFunction("InverseTransformPoint", lunex::Fn<&Transform::InverseTransformPoint>);
    L.AddFunction("TransformDirection", lunex::Fn<&Transform::TransformDirection>);
    L.AddFunction("Translate", lunex::Overloads<Transform, "Translate", &Translate1, &Translate2>);
    // Two of the four forms take two arguments, (eulers, space) and (axis, angle), so the count
    // alone does not decide; the type of the second argument does.
    L.AddFunction("Rotate",
                  lunex::Overloads<Transform, "Rotate", &RotateEuler1, &RotateEuler2, &RotateAxis2, &RotateAxis3>);
    L.AddFunction("RotateAround", lunex::Fn<&Transform::RotateAround>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // A second way to the one-argument SetParent. To state whether the world position stays, a
    // script has to call the function with two arguments.
    L.AddVariable("parent", lunex::Getter<&Transform::parent>, lunex::Setter<&SetParent>);
    L.AddVariable("childCount", lunex::Getter<&Transform::childCount>, nullptr);
    L.AddVariable("localPosition", lunex::Getter<&Transform::localPosition>, lunex::Setter<&Transform::SetLocalPosition>);
    L.AddVariable("localRotation", lunex::Getter<&Transform::localRotation>, lunex::Setter<&Transform::SetLocalRotation>);
    L.AddVariable("localScale", lunex::Getter<&Transform::localScale>, lunex::Setter<&Transform::SetLocalScale>);
    L.AddVariable("localEulerAngles", lunex::Getter<&Transform::localEulerAngles>,
                  lunex::Setter<&Transform::SetLocalEulerAngles>);
    L.AddVariable("position", lunex::Getter<&Transform::position>, lunex::Setter<&Transform::SetPosition>);
    L.AddVariable("rotation", lunex::Getter<&Transform::rotation>, lunex::Setter<&Transform::SetRotation>);
    L.AddVariable("eulerAngles", lunex::Getter<&Transform::eulerAngles>, lunex::Setter<&Transform::SetEulerAngles>);
    // Position and rotation can be written in both local and world terms, but scale only through
    // localScale.
    L.AddVariable("lossyScale", lunex::Getter<&Transform::lossyScale>, nullptr);
    L.CloseClass();
}

// Supplies the values that the longer Translate and Rotate forms expect as their last argument.
// The entries have no setter, so they are registered as constants.
void Engine_SpaceWrap::Register(lunex::LuaState& L) {
    using E = engine::Space;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("World", lunex::EnumValue<E::World>, nullptr);
    L.AddVariable("Self", lunex::EnumValue<E::Self>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    // Takes no state and works from the C++ type alone, so it can follow CloseEnum.
    lunex::RegisterEnumTraits<E>();
}

void Engine_SceneObjectWrap::Register(lunex::LuaState& L) {
    L.OpenClass(SceneObject::StaticType(), &Object::StaticType());
    // Bound raw because NewObject counts and checks its arguments on the Lua stack itself, which a
    // fixed C++ signature could not express.
    L.AddFunction("New", lunex::RawFn<&NewObject>);
    L.AddFunction("SetActive", lunex::Fn<&SceneObject::SetActive>);
    L.AddFunction("CompareTag", lunex::Fn<&SceneObject::CompareTag>);
    L.AddFunction("GetComponent", lunex::Fn<&ComponentOn>);
    L.AddFunction("AddComponent", lunex::Fn<&AddComponentTo>);
    L.AddFunction("Find", lunex::Fn<&SceneObject::Find>);
    L.AddFunction("DontDestroyOnLoad", lunex::Fn<&SceneObject::DontDestroyOnLoad>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("transform", lunex::Getter<&SceneObject::transform>, nullptr);
    // Neither active flag has a setter; a script changes the state through SetActive and reads the
    // outcome from these two.
    L.AddVariable("activeSelf", lunex::Getter<&SceneObject::activeSelf>, nullptr);
    L.AddVariable("activeInHierarchy", lunex::Getter<&SceneObject::activeInHierarchy>, nullptr);
    L.AddVariable("layer", lunex::Getter<&SceneObject::layer>, lunex::Setter<&SceneObject::SetLayer>);
    L.AddVariable("tag", lunex::Getter<&SceneObject::tag>, lunex::Setter<&SceneObject::SetTag>);
    L.AddVariable("componentCount", lunex::Getter<&SceneObject::componentCount>, nullptr);
    L.CloseClass();
}

void Engine_RectWrap::Register(lunex::LuaState& L) {
    using R = engine::Rect;
    L.OpenClass(lunex::RecordInfo<R>::Type());
    L.AddFunction("New", lunex::Ctor<R, lunex::Args<float, float, float, float>>);
    L.AddFunction("Contains", lunex::Fn<&R::Contains>);
    L.AddFunction("Overlaps", lunex::Fn<&R::Overlaps>);
    L.AddFunction("__tostring", lunex::ToString);
    // These four are bound through one member pointer used for both reading and writing. The
    // edges, center and size further down have no setter, so a script moves or resizes a rectangle
    // through these fields.
    L.AddVariable("x", lunex::Getter<&R::x>, lunex::Setter<&R::x>);
    L.AddVariable("y", lunex::Getter<&R::y>, lunex::Setter<&R::y>);
    L.AddVariable("width", lunex::Getter<&R::width>, lunex::Setter<&R::width>);
    L.AddVariable("height", lunex::Getter<&R::height>, lunex::Setter<&R::height>);
    L.AddVariable("xMin", lunex::Getter<&R::xMin>, nullptr);
    L.AddVariable("yMin", lunex::Getter<&R::yMin>, nullptr);
    L.AddVariable("xMax", lunex::Getter<&R::xMax>, nullptr);
    L.AddVariable("yMax", lunex::Getter<&R::yMax>, nullptr);
    L.AddVariable("center", lunex::Getter<&R::center>, nullptr);
    L.AddVariable("size", lunex::Getter<&R::size>, nullptr);
    L.CloseClass();
}

void Engine_Matrix4x4Wrap::Register(lunex::LuaState& L) {
    using M = Matrix4x4;
    L.OpenClass(lunex::RecordInfo<M>::Type());
    // New is bound to the same function as the zero variable, so a fresh matrix starts with zeros
    // and not as an identity. A script that wants a neutral transform should begin with identity.
    L.AddFunction("New", lunex::Fn<&M::Zero>);
    L.AddFunction("TRS", lunex::Fn<&M::TRS>);
    L.AddFunction("GetColumn", lunex::Fn<&M::GetColumn>);
    L.AddFunction("SetColumn", lunex::Fn<&M::SetColumn>);
    L.AddFunction("GetRow", lunex::Fn<&M::GetRow>);
    L.AddFunction("SetRow", lunex::Fn<&M::SetRow>);
    L.AddFunction("MultiplyPoint", lunex::Fn<&M::MultiplyPoint>);
    L.AddFunction("MultiplyPoint3x4", lunex::Fn<&M::MultiplyPoint3x4>);
    L.AddFunction("MultiplyVector", lunex::Fn<&M::MultiplyVector>);
    L.AddFunction("__mul", lunex::Fn<&Multiply>);
    // Raw so that MatrixEq sees the values before any conversion; a typed binding would have to
    // convert both arguments to matrices first.
    L.AddFunction("__eq", lunex::RawFn<&MatrixEq>);
    L.AddFunction("__tostring", lunex::Fn<&MatrixText>);
    L.AddVariable("identity", lunex::Getter<&M::Identity>, nullptr);
    L.AddVariable("zero", lunex::Getter<&M::Zero>, nullptr);
    // Adds m00 to m33, sixteen variables with both a getter and a setter.
    AddElements(L, std::make_integer_sequence<int, 16>{});
    // Reads like a field but runs a function on each access, as does inverse. A script that uses
    // the result repeatedly does better to keep it in a local.
    L.AddVariable("transpose", lunex::Getter<&M::Transpose>, nullptr);
    L.AddVariable("inverse", lunex::Getter<&M::Inverse>, nullptr);
    L.CloseClass();
}

void Engine_TimeWrap::Register(lunex::LuaState& L) {
    using T = engine::Time;
    // TimeType supplies the class description because Time has no instances to describe; the base
    // is already part of that description.
    L.OpenClass(TimeType());
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("deltaTime", lunex::Getter<&T::deltaTime>, nullptr);
    L.AddVariable("unscaledDeltaTime", lunex::Getter<&T::unscaledDeltaTime>, nullptr);
    L.AddVariable("time", lunex::Getter<&T::time>, nullptr);
    L.AddVariable("unscaledTime", lunex::Getter<&T::unscaledTime>, nullptr);
    L.AddVariable("fixedTime", lunex::Getter<&T::fixedTime>, nullptr);
    // Along with timeScale, the only value of this class that a script can write; the clocks and
    // the frame count are read only.
    L.AddVariable("fixedDeltaTime", lunex::Getter<&T::fixedDeltaTime>, lunex::Setter<&T::SetFixedDeltaTime>);
    L.AddVariable("timeScale", lunex::Getter<&T::timeScale>, lunex::Setter<&T::SetTimeScale>);
    L.AddVariable("frameCount", lunex::Getter<&T::frameCount>, nullptr);
    L.AddVariable("realtimeSinceStartup", lunex::Getter<&T::realtimeSinceStartup>, nullptr);
    L.CloseClass();
}

void Engine_CameraWrap::Register(lunex::LuaState& L) {
    using C = engine::Camera;
    L.OpenClass(C::StaticType(), &Component::StaticType());
    L.AddFunction("WorldToScreenPoint", lunex::Fn<&C::WorldToScreenPoint>);
    L.AddFunction("ScreenToWorldPoint", lunex::Fn<&C::ScreenToWorldPoint>);
    L.AddFunction("WorldToViewportPoint", lunex::Fn<&C::WorldToViewportPoint>);
    L.AddFunction("Render", lunex::Fn<&C::Render>);
    // Goes through CopyCamera for the nil check, which a direct binding of the engine's method
    // would not have.
    L.AddFunction("CopyFrom", lunex::Fn<&CopyCamera>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("fieldOfView", lunex::Getter<&C::fieldOfView>, lunex::Setter<&C::SetFieldOfView>);
    L.AddVariable("nearClipPlane", lunex::Getter<&C::nearClipPlane>, lunex::Setter<&C::SetNearClipPlane>);
    L.AddVariable("farClipPlane", lunex::Getter<&C::farClipPlane>, lunex::Setter<&C::SetFarClipPlane>);
    L.AddVariable("orthographic", lunex::Getter<&C::orthographic>, lunex::Setter<&C::SetOrthographic>);
    L.AddVariable("orthographicSize", lunex::Getter<&C::orthographicSize>, lunex::Setter<&C::SetOrthographicSize>);
    L.AddVariable("pixelRect", lunex::Getter<&C::pixelRect>, lunex::Setter<&C::SetPixelRect>);
    // Pixel width, height and aspect have no setter, unlike pixelRect and rect, which are the
    // writable ways to the camera's area.
    L.AddVariable("pixelWidth", lunex::Getter<&C::pixelWidth>, nullptr);
    L.AddVariable("pixelHeight", lunex::Getter<&C::pixelHeight>, nullptr);
    L.AddVariable("aspect", lunex::Getter<&C::aspect>, nullptr);
    L.AddVariable("main", lunex::Getter<&C::main>, nullptr);
    L.AddVariable("current", lunex::Getter<&C::current>, nullptr);
    L.AddVariable("cullingMask", lunex::Getter<&C::cullingMask>, lunex::Setter<&C::SetCullingMask>);
    L.AddVariable("clearFlags", lunex::Getter<&C::clearFlags>, lunex::Setter<&C::SetClearFlags>);
    L.AddVariable("backgroundColor", lunex::Getter<&C::backgroundColor>, lunex::Setter<&C::SetBackgroundColor>);
    L.AddVariable("depth", lunex::Getter<&C::depth>, lunex::Setter<&C::SetDepth>);
    L.AddVariable("depthTextureMode", lunex::Getter<&C::depthTextureMode>, lunex::Setter<&C::SetDepthTextureMode>);
    L.AddVariable("allowHDR", lunex::Getter<&C::allowHDR>, lunex::Setter<&C::SetAllowHDR>);
    L.AddVariable("targetTexture", lunex::Getter<&C::targetTexture>, lunex::Setter<&C::SetTargetTexture>);
    L.AddVariable("useOcclusionCulling", lunex::Getter<&C::useOcclusionCulling>, lunex::Setter<&C::SetUseOcclusionCulling>);
    L.AddVariable("rect", lunex::Getter<&C::rect>, lunex::Setter<&C::SetRect>);
    L.CloseClass();
}

void Engine_LayerMaskWrap::Register(lunex::LuaState& L) {
    using M = engine::LayerMask;
    // The class offers functions only: no New, no variables. GetMask returns a plain integer and
    // not an object of this class.
    L.OpenClass(LayerMaskType());
    L.AddFunction("NameToLayer", lunex::Fn<&M::NameToLayer>);
    L.AddFunction("LayerToName", lunex::Fn<&M::LayerToName>);
    L.AddFunction("GetMask", lunex::Fn<&LayerMaskOf>);
    L.CloseClass();
}

void Engine_RoutineWrap::Register(lunex::LuaState& L) {
    using R = engine::ScriptRoutine;
    // Offers only state to read. Starting and stopping belong to Component, whose StartRoutine
    // stores the handle in this object and whose StopRoutine uses it to find the running routine.
    L.OpenClass(R::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("started", lunex::Getter<&R::started>, nullptr);
    L.AddVariable("isRunning", lunex::Getter<&R::isRunning>, nullptr);
    L.CloseClass();
}

void Engine_AsyncOperationWrap::Register(lunex::LuaState& L) {
    using A = engine::AsyncOperation;
    L.OpenClass(A::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("__tostring", lunex::ToString);
    // Completion and progress are for polling and cannot be set; a script influences the operation
    // through priority and allowSceneActivation.
    L.AddVariable("isDone", lunex::Getter<&A::isDone>, nullptr);
    L.AddVariable("progress", lunex::Getter<&A::progress>, nullptr);
    L.AddVariable("priority", lunex::Getter<&A::priority>, lunex::Setter<&A::SetPriority>);
    L.AddVariable("allowSceneActivation", lunex::Getter<&A::allowSceneActivation>,
                  lunex::Setter<&A::SetAllowSceneActivation>);
    L.CloseClass();
}
