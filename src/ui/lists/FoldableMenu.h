// A two-level menu in a vertical scroll view: a column of parent rows, each unfolding a column of
// child rows beneath it. Unfolding slides a parent's children out of the place of its first child
// while they fade in, moves the rows below down to make room and can scroll a chosen row to the
// top; folding does the reverse. Rows are made once per build, not recycled. Script tables carry
// 0-based indices, callbacks report 1-based ones, returned arrays are 0-based.
//
// Scene setup: the scroll view on the menu's object, its content at "Viewport/Content" with its
// pivot at the top-left corner, anchored at the viewport's top edge and stretched across its width.
// Main thread only.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "lunex/LuaRef.h"
#include "lunex/Stack.h"

namespace engine {
class CanvasGroup;
class RectTransform;
class ScrollRect;
}  // namespace engine

namespace Kiv {

// A script function with its optional table, called with the table first (nil when none).
struct MenuHandler {
    lunex::LuaFunctionPtr function;
    lunex::LuaTablePtr target;
    // Throws std::runtime_error naming `what` when no function is bound.
    template <class... A>
    void Call(const char* what, const A&... args) const;
};

// One parent row: its child rows, their fold animation and the parent's selected children.
class ParentFoldableMenu : public engine::Component {
    KIV_TYPE(ParentFoldableMenu, engine::Component, "Kiv.ParentFoldableMenu")

    void Init(int count, float childHeight, float childSpaceHeight, MenuHandler childBuild, MenuHandler childSelect,
              MenuHandler unfold, int index, float animDuration);
    // Folds (inverse) or unfolds; a parent already in that state is left alone unless forced.
    void UnFold(bool inverse, bool animated) { unFold(inverse, animated, false); }
    void unFold(bool inverse, bool animated, bool force);
    // The selected children become exactly those in the set, reporting each change in child order.
    void SelectChildren(const std::vector<int>& selected);

    bool Unfolded() const { return unfolded_; }
    bool IsSelected = false;
    int Index() const { return index_; }
    int Count() const { return count_; }
    bool HasInit() const { return hasInit_; }
    bool Animating() const { return animating_; }
    const std::vector<int>& SelectedChildren() const { return selected_; }
    engine::RectTransform* ChildRect(int i) const;
    engine::CanvasGroup* ChildGroup(int i) const;
    engine::RectTransform* ChildMenu() const { return childMenu_.Get(); }

    void Update() override;

private:
    engine::Vector3 ChildTarget(int i, bool unfolded) const;

    bool unfolded_ = false;
    int index_ = 0;
    std::vector<int> selected_;
    engine::Ref<engine::RectTransform> childMenu_;
    std::vector<engine::Ref<engine::RectTransform>> childRects_;
    std::vector<engine::Ref<engine::CanvasGroup>> childCanvasGroups_;
    engine::Vector3 childOffset_{};
    int count_ = 0;
    bool hasInit_ = false;
    MenuHandler childSelect_;
    MenuHandler unfold_;
    std::vector<engine::Vector3> childTargetPositions_;
    std::vector<engine::Vector3> childOriginPositions_;
    float childTargetAlpha_ = 0;
    float childOriginAlpha_ = 0;
    double timeStartAnim_ = 0;
    float animDuration_ = 0;
    bool animating_ = false;
};

class FoldableMenu : public engine::Component {
    KIV_TYPE(FoldableMenu, engine::Component, "Kiv.FoldableMenu")

    // The object's menu, added when missing; null for no object.
    static FoldableMenu* Get(engine::SceneObject* go);

    // Texts of script array elements as 32-bit integers; throws std::invalid_argument naming the
    // first element that is not one (and, with `distinct`, the first repeated one).
    static std::vector<int> ParseIndexTexts(const std::vector<std::optional<std::string>>& texts, bool distinct);

    // Builds the rows (clearing a menu built before). Throws std::invalid_argument for a negative
    // child count; a missing build or unfold function fails at its first call, rows made so far kept.
    void BuildMenu(float parentHeight, float parentSpaceHeight, float childHeight, float childSpaceHeight,
                   MenuHandler parentBuild, MenuHandler childBuild, MenuHandler parentSelect, MenuHandler childSelect,
                   MenuHandler unfold, const std::vector<int>& childCounts, float animDuration, bool autoScroll = true);
    // Unfolds exactly the listed parents (folding the others); relays out only for a valid scrollTo.
    void UnfoldMenu(const std::vector<int>& parentIndexes, int parentIndexScrollTo = -1, bool animated = true);
    void UnfoldMenu(int parentIndex, bool inverse = false, bool animated = true, bool updateScroll = true);
    void SelectParent(const std::vector<int>& parentIndexes);
    void SelectChild(int parentIndex, const std::vector<int>& childIndexes);
    std::vector<int> GetUnfoldedParentIndexes() const;
    std::vector<int> GetSelectedParentIndexes() const;
    std::vector<int> GetSelectedChildIndexes(int parentIndex) const;
    void ClearMenu();

    bool AutoScroll = true;
    float animDuration = 0;
    bool HasInit() const { return hasInit_; }
    bool Animating() const { return animating_; }

    engine::RectTransform* ParentRect(int j) const;
    ParentFoldableMenu* Parent(int j) const;
    int ParentCount() const { return static_cast<int>(parentRects_.size()); }
    engine::RectTransform* contentRect() const { return contentRect_.Get(); }

    void Awake() override;
    void Update() override;

private:
    bool Valid(int parentIndex) const { return hasInit_ && parentIndex >= 0 && parentIndex < ParentCount(); }
    void UpdateScroll(int scrollToIndex, bool animated);
    float Progress() const;

    bool hasInit_ = false;
    bool animating_ = false;
    float parentHeight_ = 0;
    engine::Ref<engine::RectTransform> contentRect_;
    std::vector<engine::Ref<engine::RectTransform>> parentRects_;
    engine::Vector3 parentOffset_{};
    engine::Vector3 childOffset_{};
    std::vector<int> childCounts_;
    std::vector<engine::Ref<ParentFoldableMenu>> parentMenus_;
    engine::Ref<engine::ScrollRect> scrollRect_;
    MenuHandler parentSelect_;
    std::vector<engine::Vector3> parentTargetPositions_;
    std::vector<engine::Vector3> parentOriginPositions_;
    float scrollTarget_ = 0;
    float scrollOrigin_ = 0;
    double timeStartAnim_ = 0;
};

template <class... A>
void MenuHandler::Call(const char* what, const A&... args) const {
    if (!function || !function->IsAlive()) throw std::runtime_error(std::string("FoldableMenu: no ") + what + " function");
    function->Invoke<void>(target, args...);
}

}  // namespace Kiv
