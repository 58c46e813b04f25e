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

engine::ScrollRect* ScrollRectAdapter::scrollRect() {
    if (!scrollRect_) scrollRect_ = engine::Ref<engine::ScrollRect>(GetComponent<engine::ScrollRect>());
    return scrollRect_.Get();
}

void ScrollRectAdapter::AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    luaHandler_ = std::move(fn);
    luaHandlerTarget_ = std::move(table);
    engine::ScrollRect* s = scrollRect();
    if (s == nullptr) return;
    adapter::AttachOnce(s->onValueChanged(), forwarder_, [self = engine::Ref<ScrollRectAdapter>(this)](engine::Vector2 pos) {
        if (!self) return;
        const auto fn = self->luaHandler_;
        const auto table = self->luaHandlerTarget_;
        adapter::Call(fn, table, pos);
    });
}

void ScrollRectAdapter::RemoveOnValueChanged() {
    luaHandler_.reset();
    luaHandlerTarget_.reset();
    if (scrollRect_) scrollRect_->onValueChanged().RemoveAllListeners();
    forwarder_ = 0;
}

void ScrollRectAdapter::OnDestroy() {
    if (trigger::IsBound(luaHandler_)) UIEventUtil::LogErrorGOPath("ScrollRectAdapter", &sceneObject());
}

}  // namespace Framework
