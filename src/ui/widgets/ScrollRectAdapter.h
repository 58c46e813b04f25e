// Forwards the position changes of the scroll view on its object to one script function, called
// with the normalised scroll position. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "lunex/LuaRef.h"
#include "ui/widgets/ControlAdapters.h"

namespace Framework {

class ScrollRectAdapter : public engine::Component {
    KIV_TYPE(ScrollRectAdapter, engine::Component, "Framework.ScrollRectAdapter")

    // The adapter of an object with a scroll view (added when missing); null without one.
    static ScrollRectAdapter* Get(engine::SceneObject* go);
    static ScrollRectAdapter* GetFrom(engine::SceneObject* root, const std::optional<std::string>& path);

    // Replaces the script function and table; the forwarder is attached once.
    void AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    // Forgets the function; with the scroll view looked up, detaches every run-time listener of
    // its position change.
    void RemoveOnValueChanged();

    engine::ScrollRect* scrollRect();

    void OnDestroy() override;

private:
    engine::Ref<engine::ScrollRect> scrollRect_;
    adapter::ScriptSlot changed_;
};

}  // namespace Framework
