/*
 * Treats the toggles on an object's direct children as tabs and reports the selected index to one
 * handler, native or script. Awake collects the toggles and listens to them; a toggle change leads
 * through OnTabChanged to SetCurSelectIndex, which callers may also use directly.
 */
#include "ui/widgets/UITabGroup.h"

#include <utility>

#include "core/SceneNodeUtil.h"
#include "ui/widgets/ControlAdapters.h"

namespace Framework {

UITabGroup* UITabGroup::Get(engine::SceneObject* go) {
    if (go == nullptr || go->IsDestroyed()) return nullptr;
    return SceneNodeUtil::AddComponentOnce<UITabGroup>(go);
}

UITabGroup* UITabGroup::GetFrom(engine::SceneObject* root, const std::optional<std::string>& path) {
    return adapter::GetFrom<UITabGroup>(root, path);
}

void UITabGroup::Awake() {
    for (engine::SceneObject* child : SceneNodeUtil::GetChildren(&sceneObject())) {
        auto* tab = child->GetComponent<engine::Toggle>();
        if (tab == nullptr) continue;
        // The size before the append is this tab's index. Children without a toggle are not
        // counted, so with [label, A, B] tab A is 0. If several are on, the last wins.
        if (tab->isOn()) curSelect_ = static_cast<int>(tabs_.size());
        tabs_.emplace_back(tab);
        tab->onValueChanged().AddListener([self = engine::Ref<UITabGroup>(this)](bool) {
            if (self) self->OnTabChanged();
        });
    }
}

void UITabGroup::AddOnSelectIndex(SelectHandler handler) {
    // The entry is gone after OnDestroy. Otherwise it is emptied first, so a native and a script
    // handler never coexist.
    if (!handlerEntry_) return;
    *handlerEntry_ = {};
    handlerEntry_->handler = std::move(handler);
}

void UITabGroup::AddOnSelectIndex(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    if (!handlerEntry_) return;
    *handlerEntry_ = {};
    handlerEntry_->luaHandler = std::move(fn);
    handlerEntry_->luaHandlerTarget = std::move(table);
}

void UITabGroup::RemoveOnSelect() {
    if (handlerEntry_) *handlerEntry_ = {};
}

void UITabGroup::SetCurSelectIndex(int value) {
    if (value == curSelect_) return;
    if (value < 0 || value >= static_cast<int>(tabs_.size())) return;
    // Stored before the toggle is switched, so the toggle's own listener coming back with this
    // index returns at once and the handler is not called twice.
    curSelect_ = value;
    engine::Ref<UITabGroup> self(this);
    if (engine::Toggle* tab = tabs_[static_cast<std::size_t>(value)].Get()) tab->SetIsOn(true);
    if (!self || !handlerEntry_) return;  // a listener of the tab may have destroyed the group
    // A copy: the listener may replace or remove itself.
    const SelectHandlerEntry entry = *handlerEntry_;
    // Read again, since a listener may have selected another tab meanwhile.
    const int selected = curSelect_;
    if (entry.handler) entry.handler(selected);
    adapter::Call(entry.luaHandler, entry.luaHandlerTarget, selected);
}

void UITabGroup::OnTabChanged() {
    for (int i = static_cast<int>(tabs_.size()) - 1; i >= 0; --i) {
        const engine::Toggle* tab = tabs_[static_cast<std::size_t>(i)].Get();
        if (tab != nullptr && tab->isOn()) {
            SetCurSelectIndex(i);
            return;
        }
    }
}

void UITabGroup::OnDestroy() {
    if (handlerEntry_) *handlerEntry_ = {};
    handlerEntry_.reset();
}

}  // namespace Framework
