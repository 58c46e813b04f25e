/*
 * Exposes PanelManager to the scripts as a class of static functions and constants. Functions with
 * plain arguments are bound directly; those that report a result go through small adapters, which
 * turn the script's delegate into a ResultCallback.
 */
#include "activity/PanelManagerWrap.h"

#include "activity/PanelManager.h"
#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"

namespace {

using com::quorrel::tessaly::PanelManager;
using P = PanelManager;
// The game's result callbacks: a script function taking the code.
using ResultDelegate = Delegates::System_Action_int;

PanelManager::ResultCallback Callback(ResultDelegate d) {
    // An empty delegate must become an empty callback, which PanelManager skips when it answers.
    // Wrapped in the lambda it would look callable, and the empty delegate would be called.
    if (!d) return {};
    return [d = std::move(d)](std::int32_t code) { d(code); };
}

void CreatePanel(const std::string& name, ResultDelegate d) { P::CreatePanel(name, Callback(std::move(d))); }
void OnGetSceneNode(engine::SceneObject* node, ResultDelegate d) { P::OnGetSceneNode(node, Callback(std::move(d))); }
void ShowImage(const std::string& panelName, const std::string& url, engine::SceneObject* target, bool isCacheInMemory,
               ResultDelegate d) {
    P::ShowImage(panelName, url, target, isCacheInMemory, Callback(std::move(d)));
}
void ShowPortrait(const std::string& panelName, const std::string& url, engine::SceneObject* target,
                  bool isCacheInMemory, ResultDelegate d) {
    P::ShowPortrait(panelName, url, target, isCacheInMemory, Callback(std::move(d)));
}
// PanelManager::Destroy is overloaded, so its address alone would be ambiguous as a template
// argument. This picks the version taking a name, which also releases the template and unregisters
// the panel.
void Destroy(const std::string& name) { P::Destroy(name); }

}  // namespace

void com_quorrel_tessaly_PanelManagerWrap::Register(lunex::LuaState& L) {
    // The functions and constants below belong to the class opened here, so they must stay between
    // OpenClass and CloseClass.
    L.OpenClass(P::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("Initialize", lunex::Fn<&P::Initialize>);
    L.AddFunction("SetPanelParent", lunex::Fn<&P::SetPanelParent>);
    L.AddFunction("GetPanel", lunex::Fn<&P::GetPanel>);
    // Unqualified names such as this one are the adapters above, not the PanelManager functions.
    L.AddFunction("CreatePanel", lunex::Fn<&CreatePanel>);
    L.AddFunction("OnGetSceneNode", lunex::Fn<&OnGetSceneNode>);
    L.AddFunction("ShowPortrait", lunex::Fn<&ShowPortrait>);
    L.AddFunction("ShowImage", lunex::Fn<&ShowImage>);
    L.AddFunction("Hide", lunex::Fn<&P::Hide>);
    L.AddFunction("HideAll", lunex::Fn<&P::HideAll>);
    L.AddFunction("Destroy", lunex::Fn<&Destroy>);
    L.AddFunction("DestroyAll", lunex::Fn<&P::DestroyAll>);
    L.AddFunction("New", lunex::Ctor<P>);
    L.AddFunction("__tostring", lunex::ToString);
    // Taken from the C++ constants, so scripts compare against the same values that the callbacks
    // receive.
    L.AddConstant("SUCCESS", P::SUCCESS);
    L.AddConstant("ERROR_ASSET_NOT_EXISTS", P::ERROR_ASSET_NOT_EXISTS);
    L.AddConstant("ERROR_NO_PARENT", P::ERROR_NO_PARENT);
    L.AddConstant("ERROR_ALREADY_EXISTS", P::ERROR_ALREADY_EXISTS);
    L.CloseClass();
}
