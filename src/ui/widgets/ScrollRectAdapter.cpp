/*
 * Connects a scroll view's position event to a single script slot. The scroll view is looked up
 * through a cached reference, and the slot holds the function and table that the forwarder calls.
 */
#include "ui/widgets/ScrollRectAdapter.h"

#include <utility>

#include "core/UIEventUtil.h"
#include "engine/RectTransform.h"
#include "lunex/ValueTypes.h"
#include "ui/widgets/ControlAdapters.h"

namespace Framework {

ScrollRectAdapter* ScrollRectAdapter::Get(engine::SceneObject* go) {
    return adapter::Get<ScrollRectAdapter, engine::ScrollRect>(go);
}

ScrollRectAdapter* ScrollRectAdapter::GetFrom(engine::SceneObject* root, const std::optional<std::string>& path) {
    return adapter::GetFrom<ScrollRectAdapter>(root, path);
}

engine::ScrollRect* ScrollRectAdapter::scrollRect() { return adapter::Cached(*this, scrollRect_); }

void ScrollRectAdapter::AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    engine::ScrollRect* c = scrollRect();
    changed_.Add(*this, &ScrollRectAdapter::changed_, c != nullptr ? &c->onValueChanged() : nullptr, std::move(fn), std::move(table),
                 [](ScrollRectAdapter&, const adapter::ScriptSlot& slot, engine::Vector2 pos) { slot.Call(pos); });
}

// Uses the cached reference without looking the scroll view up, so a null event is passed when
// nothing has fetched it yet.
void ScrollRectAdapter::RemoveOnValueChanged() { changed_.Remove(scrollRect_ ? &scrollRect_->onValueChanged() : nullptr); }

void ScrollRectAdapter::OnDestroy() {
    // Only reports the object whose script listener was still bound at destruction; it detaches
    // nothing.
    if (changed_.bound()) UIEventUtil::LogErrorGOPath("ScrollRectAdapter", &sceneObject());
}

}  // namespace Framework
