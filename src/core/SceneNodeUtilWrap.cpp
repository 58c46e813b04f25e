/*
 * Registers the scene-node, transform and layer helpers with Lua as three static libraries. Each
 * Register opens its library, adds functions under their script names and closes it again. Helpers
 * whose C++ signature suits a script are bound directly. The rest go through the small adapters in
 * the unnamed namespace, which turn a type name into a TypeInfo, split a default argument into
 * separate overloads, pass out values by reference or gather a variable number of arguments.
 */
#include "core/SceneNodeUtilWrap.h"

#include <optional>
#include <string>

#include "core/LayerUtil.h"
#include "core/SceneNodeUtil.h"
#include "core/TransformUtil.h"
#include "lunex/Wrap.h"

namespace {

using Framework::SceneNodeUtil;
using Framework::TransformUtil;
using engine::Component;
using engine::SceneObject;
using engine::Transform;
using Name = std::optional<std::string>;

// Scripts name component types by their full (or unambiguous simple) type name.
const engine::TypeInfo& ComponentType(const std::string& name) {
    // An unknown name and a type not derived from Component end in the same exception, so callers
    // can use the returned reference without a check.
    const engine::TypeInfo* type = engine::TypeRegistry::Instance().Find(name);
    // The null test has to stay first, since IsA is called through the pointer.
    if (type == nullptr || !type->IsA(Component::StaticType())) throw std::invalid_argument(name + " is no component type");
    return *type;
}

// The type name is resolved before the helper looks at go, so a bad name raises even when go is
// null.
Component* AddComponentOnce(SceneObject* go, std::string type) { return SceneNodeUtil::AddComponentOnce(go, ComponentType(type)); }
// A bad type name raises here, unlike a failed search, which is logged and gives null.
Component* FindOffspringComponent(SceneObject* root, std::string type, Name name) {
    return SceneNodeUtil::FindOffspringComponent(root, ComponentType(type), name);
}
// A default argument is not part of a function's type, so the two-argument form needs a function
// of its own. Here the child keeps its name.
SceneObject* AddChild2(SceneObject* parent, SceneObject* child) { return SceneNodeUtil::AddChildToParent(parent, child); }
SceneObject* AddChild3(SceneObject* parent, SceneObject* child, Name name) {
    return SceneNodeUtil::AddChildToParent(parent, child, name);
}
SceneObject* AddNew1(SceneObject* parent) { return SceneNodeUtil::AddNewChildToParent(parent); }
SceneObject* AddNew2(SceneObject* parent, Name name) { return SceneNodeUtil::AddNewChildToParent(parent, name); }

// Get is a template argument, so each getter yields a separate plain function whose address can be
// bound. The getter writes straight into the three out slots through its float references.
template <void (*Get)(Transform*, float&, float&, float&), class T = Transform>
void Get3(T* trs, lunex::Out<float> x, lunex::Out<float> y, lunex::Out<float> z) {
    Get(trs, x.Get(), y.Get(), z.Get());
}
// Takes a RectTransform and gives two values, so Get3 does not fit.
void GetAnchored(engine::RectTransform* rect, lunex::Out<float> x, lunex::Out<float> y) {
    TransformUtil::GetAnchoredPos(rect, x.Get(), y.Get());
}

// Leaves complete at its default, false: the tweens stop without jumping to their end state.
void ClearAllTween1(SceneObject* go) { SceneNodeUtil::ClearAllTween(go); }
void ClearAllTween2(SceneObject* go, bool complete) { SceneNodeUtil::ClearAllTween(go, complete); }

// The script passes the layers as separate arguments; they reach the helper as one collection.
int LayerMask(lunex::VarArgs<int> layers) { return Framework::LayerUtil::GetLayerMask(layers.values); }
int LayerMaskUnion(lunex::VarArgs<int> masks) { return Framework::LayerUtil::GetLayerMaskUnion(masks.values); }

}  // namespace

void Framework_SceneNodeUtilWrap::Register(lunex::LuaState& L) {
    using T = SceneNodeUtil;
    L.OpenStaticLibrary("SceneNodeUtil");
    // Both adapters share one script name and differ in their number of arguments, two or three.
    L.AddFunction("AddChildToParent", lunex::Overloads<T, "AddChildToParent", &AddChild2, &AddChild3>);
    L.AddFunction("AddNewChildToParent", lunex::Overloads<T, "AddNewChildToParent", &AddNew1, &AddNew2>);
    L.AddFunction("ClearChildren", lunex::Fn<&T::ClearChildren>);
    L.AddFunction("Destroy", lunex::Fn<&T::Destroy>);
    L.AddFunction("Reset", lunex::Fn<&T::Reset>);
    // The unqualified name picks the adapter above, which takes a string; T::AddComponentOnce
    // wants a TypeInfo.
    L.AddFunction("AddComponentOnce", lunex::Fn<&AddComponentOnce>);
    L.AddFunction("FindChild", lunex::Fn<&T::FindChild>);
    L.AddFunction("FindOffspring", lunex::Fn<&T::FindOffspring>);
    L.AddFunction("FindOffspringComponent", lunex::Fn<&FindOffspringComponent>);
    L.AddFunction("SetLayerRecursively", lunex::Fn<&T::SetLayerRecursively>);
    L.AddFunction("SetTagRecursively", lunex::Fn<&T::SetTagRecursively>);
    L.AddFunction("GetChildren", lunex::Fn<&T::GetChildren>);
    L.AddFunction("ClearAllTween", lunex::Overloads<T, "ClearAllTween", &ClearAllTween1, &ClearAllTween2>);
    L.CloseStaticLibrary();
}

void Framework_TransformUtilWrap::Register(lunex::LuaState& L) {
    using T = TransformUtil;
    L.OpenStaticLibrary("TransformUtil");
    L.AddFunction("SetPos", lunex::Fn<&T::SetPos>);
    // Get3 is instantiated once per getter, with T left at Transform.
    L.AddFunction("GetPos", lunex::Fn<&Get3<&T::GetPos>>);
    L.AddFunction("SetLocalPos", lunex::Fn<&T::SetLocalPos>);
    L.AddFunction("GetLocalPos", lunex::Fn<&Get3<&T::GetLocalPos>>);
    L.AddFunction("SetAnchoredPos", lunex::Fn<&T::SetAnchoredPos>);
    L.AddFunction("GetAnchoredPos", lunex::Fn<&GetAnchored>);
    L.AddFunction("SetLocalScale", lunex::Fn<&T::SetLocalScale>);
    L.AddFunction("GetLocalScale", lunex::Fn<&Get3<&T::GetLocalScale>>);
    L.AddFunction("SetLocalRotation", lunex::Fn<&T::SetLocalRotation>);
    L.AddFunction("GetLocalRotation", lunex::Fn<&Get3<&T::GetLocalRotation>>);
    L.AddFunction("SetRotation", lunex::Fn<&T::SetRotation>);
    L.CloseStaticLibrary();
}

void Framework_LayerUtilWrap::Register(lunex::LuaState& L) {
    L.OpenStaticLibrary("LayerUtil");
    L.AddFunction("GetLayerMask", lunex::Fn<&LayerMask>);
    L.AddFunction("GetLayerMaskUnion", lunex::Fn<&LayerMaskUnion>);
    L.CloseStaticLibrary();
}
