/*
 * Keeps one slot per callback in a single static struct and forwards each call to its slot. The
 * setters fill the slots, and the forwarders go through Installed, which throws std::logic_error
 * for an empty slot. The result is passed back as the callback gave it.
 */
#include "activity/DelegateAggregator.h"

#include <stdexcept>

namespace com::quorrel::tessaly {

namespace {

// All slots start empty. A new callback needs a slot here, a setter and a forwarder that names
// itself to Installed.
struct Delegates {
    DelegateAggregator::ReportDelegate report;
    DelegateAggregator::GetUserDataDelegate getUserData;
    DelegateAggregator::GetRemoteConfigDelegate getRemoteConfig;
    DelegateAggregator::GetSceneNodeDelegate getSceneNode;
    DelegateAggregator::GetPanelRootDelegate getPanelRoot;
    DelegateAggregator::ApplyPanelTextureDelegate applyTexture;
    DelegateAggregator::GetUIMaterialListDelegate getUIMaterialList;
    DelegateAggregator::ExecuteLuaCallbackDelegate executeLua;
};

// Built on first use, so a setter may run even during static initialisation of another source
// file.
Delegates& D() {
    static Delegates d;
    return d;
}

// The installed callback, or the misuse error naming the forwarder.
template <class F>
const F& Installed(const F& f, const char* name) {
    // Without this test an empty std::function would throw std::bad_function_call, which does not
    // tell which callback is missing.
    if (!f) {
        throw std::logic_error(std::string("DelegateAggregator.") + name +
                               " was called before the activity module's start-up installed its callback");
    }
    return f;
}

}  // namespace

// Setting again replaces the earlier callback; nothing is chained. Passing an empty function
// clears the slot, after which its forwarder throws again.
void DelegateAggregator::SetReportDelegate(ReportDelegate d) { D().report = std::move(d); }
void DelegateAggregator::SetGetUserDataDelegate(GetUserDataDelegate d) { D().getUserData = std::move(d); }
void DelegateAggregator::SetGetRemoteConfigDelegate(GetRemoteConfigDelegate d) { D().getRemoteConfig = std::move(d); }
void DelegateAggregator::SetGetSceneNodeDelegate(GetSceneNodeDelegate d) { D().getSceneNode = std::move(d); }
void DelegateAggregator::SetGetPanelRootDelegate(GetPanelRootDelegate d) { D().getPanelRoot = std::move(d); }
void DelegateAggregator::SetApplyPanelTextureDelegate(ApplyPanelTextureDelegate d) { D().applyTexture = std::move(d); }
void DelegateAggregator::SetGetUIMaterialListDelegate(GetUIMaterialListDelegate d) {
    D().getUIMaterialList = std::move(d);
}
void DelegateAggregator::SetExecuteLuaCallbackDelegate(ExecuteLuaCallbackDelegate d) { D().executeLua = std::move(d); }

// ReportError ends here too, with type 0, so error handling elsewhere also depends on this
// callback being installed.
void DelegateAggregator::Report(const std::string& content, int id, int type) {
    Installed(D().report, "Report")(content, id, type);
}
// Asks the callback anew on every call and caches nothing, so a replaced record is seen at once.
std::shared_ptr<UserData> DelegateAggregator::GetUserData() { return Installed(D().getUserData, "GetUserData")(); }
std::shared_ptr<RemoteConfig> DelegateAggregator::GetRemoteConfig() {
    return Installed(D().getRemoteConfig, "GetRemoteConfig")();
}
engine::SceneObject* DelegateAggregator::GetSceneNode() { return Installed(D().getSceneNode, "GetSceneNode")(); }
engine::SceneObject* DelegateAggregator::GetPanelRoot() { return Installed(D().getPanelRoot, "GetPanelRoot")(); }
bool DelegateAggregator::ApplyPanelTexture(engine::SceneObject* go, engine::Texture2D* texture) {
    return Installed(D().applyTexture, "ApplyPanelTexture")(go, texture);
}
std::vector<engine::Ref<engine::Material>> DelegateAggregator::GetUIMaterialList(engine::SceneObject* go) {
    return Installed(D().getUIMaterialList, "GetUIMaterialList")(go);
}
void DelegateAggregator::ExecuteLuaCallback(std::uint32_t callId, const std::string& message) {
    Installed(D().executeLua, "ExecuteLuaCallback")(callId, message);
}

// Assigning a fresh struct empties every slot together, including slots added later.
void DelegateAggregator::ResetForTesting() { D() = Delegates{}; }

}  // namespace com::quorrel::tessaly
