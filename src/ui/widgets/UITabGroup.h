// A row of tabs: the toggles on the direct children of its object, taken in sibling order when it
// wakes. It tracks the selected tab and reports each selection to one listener (the typed callback
// first, then the script function with its table first when one is bound); scripts select a tab by
// writing CurSelectIndex. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/Toggle.h"
#include "lunex/LuaRef.h"

namespace Framework {

class UITabGroup : public engine::Component {
    KIV_TYPE(UITabGroup, engine::Component, "Framework.UITabGroup")

    using SelectHandler = std::function<void(int selectIndex)>;
    struct SelectHandlerEntry {
        SelectHandler handler;
        lunex::LuaFunctionPtr luaHandler;
        lunex::LuaTablePtr luaHandlerTarget;
    };

    // The object's tab group, added when missing; null for a missing object.
    static UITabGroup* Get(engine::SceneObject* go);
    static UITabGroup* GetFrom(engine::SceneObject* root, const std::optional<std::string>& path);

    // Each form clears the whole listener first.
    void AddOnSelectIndex(SelectHandler handler);
    void AddOnSelectIndex(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table);
    void RemoveOnSelect();

    int CurSelectIndex() const { return curSelect_; }
    // Selects the tab: nothing for the current index or one outside the tabs; otherwise the tab
    // is set on (its group's rules apply) and the listener hears the index selected afterwards.
    void SetCurSelectIndex(int value);

    const std::vector<engine::Ref<engine::Toggle>>& tabs() const { return tabs_; }

    void Awake() override;
    void OnDestroy() override;

private:
    void OnTabChanged();

    std::unique_ptr<SelectHandlerEntry> handlerEntry_ = std::make_unique<SelectHandlerEntry>();
    std::vector<engine::Ref<engine::Toggle>> tabs_;
    int curSelect_ = -1;
};

}  // namespace Framework
