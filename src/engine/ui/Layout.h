// Automatic layout. Layout elements report minimum, preferred and flexible sizes per axis;
// layout controllers (groups, size fitters) set the sizes and positions of rectangles from them.
// A rebuild, rooted at the topmost rectangle of a chain of layout groups, runs four passes:
// horizontal sizes are computed children first, then set parents first; then the same
// vertically (so heights may depend on widths, as wrapped text does). Main thread only.
#pragma once

#include <vector>

#include "engine/Math.h"
#include "engine/RectTransform.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

// Where content sits in a box: rows upper, middle, lower; columns left, centre, right.
enum class TextAnchor {
    UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
    MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
    LowerLeft = 6, LowerCenter = 7, LowerRight = 8
};

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    // A negative value means "no opinion".
    virtual float minWidth() const { return -1; }
    virtual float preferredWidth() const { return -1; }
    virtual float flexibleWidth() const { return -1; }
    virtual float minHeight() const { return -1; }
    virtual float preferredHeight() const { return -1; }
    virtual float flexibleHeight() const { return -1; }
    // Among the elements of one object, those of the highest priority decide.
    virtual int layoutPriority() const { return 0; }
};

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};
// A controller of its own rectangle (run before the groups of the same object).
class ILayoutSelfController : public ILayoutController {};
// A controller of its children's rectangles.
class ILayoutGroup : public ILayoutController {};

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

// Sizes of a rectangle as its layout elements give them. Axis 0 is horizontal, 1 vertical.
class LayoutUtility {
public:
    LayoutUtility() = delete;
    static float GetMinSize(const RectTransform& rect, int axis);
    // At least the minimum size.
    static float GetPreferredSize(const RectTransform& rect, int axis);
    static float GetFlexibleSize(const RectTransform& rect, int axis);
    static float GetMinWidth(const RectTransform& r) { return GetMinSize(r, 0); }
    static float GetPreferredWidth(const RectTransform& r) { return GetPreferredSize(r, 0); }
    static float GetFlexibleWidth(const RectTransform& r) { return GetFlexibleSize(r, 0); }
    static float GetMinHeight(const RectTransform& r) { return GetMinSize(r, 1); }
    static float GetPreferredHeight(const RectTransform& r) { return GetPreferredSize(r, 1); }
    static float GetFlexibleHeight(const RectTransform& r) { return GetFlexibleSize(r, 1); }
};

class LayoutRebuilder {
public:
    LayoutRebuilder() = delete;
    // Queues a rebuild of the layout that `rect` takes part in, rooted at the topmost rectangle of
    // the chain of layout groups above it, for the user-interface phase. Nothing when no layout
    // controls it. Requests made while layouts are being rebuilt are dropped.
    static void MarkLayoutForRebuild(RectTransform& rect);
    // Rebuilds the layout rooted at `root` now.
    static void ForceRebuildLayoutImmediate(RectTransform& root);
};

// Overrides the sizes that other elements of its object report, or takes its object out of its
// parent's layout.
class LayoutElement : public UIBehaviour, public ILayoutElement {
    KIV_TYPE(LayoutElement, UIBehaviour, "Engine.UI.LayoutElement")

    bool ignoreLayout() const { return ignoreLayout_; }
    void SetIgnoreLayout(bool v);
    float minWidth() const override { return min_.x; }
    float minHeight() const override { return min_.y; }
    float preferredWidth() const override { return preferred_.x; }
    float preferredHeight() const override { return preferred_.y; }
    float flexibleWidth() const override { return flexible_.x; }
    float flexibleHeight() const override { return flexible_.y; }
    int layoutPriority() const override { return priority_; }
    void SetMinWidth(float v);
    void SetMinHeight(float v);
    void SetPreferredWidth(float v);
    void SetPreferredHeight(float v);
    void SetFlexibleWidth(float v);
    void SetFlexibleHeight(float v);
    void SetLayoutPriority(int v);

    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }

    // "ignoreLayout" (boolean), "minWidth", "minHeight", "preferredWidth", "preferredHeight",
    // "flexibleWidth", "flexibleHeight" (numbers), "layoutPriority" (integer).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    void SetDirty();
    bool ignoreLayout_ = false;
    Vector2 min_{-1, -1}, preferred_{-1, -1}, flexible_{-1, -1};
    int priority_ = 1;
};

// Base of the layout groups: padding, child alignment, the children that take part and the
// totals per axis that the group reports as a layout element.
class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup {
    KIV_TYPE(LayoutGroup, UIBehaviour, "Engine.UI.LayoutGroup")

    RectOffset padding() const { return padding_; }
    void SetPadding(RectOffset p);
    TextAnchor childAlignment() const { return childAlignment_; }
    void SetChildAlignment(TextAnchor a);

    void CalculateLayoutInputHorizontal() override;
    float minWidth() const override { return totalMin_.x; }
    float preferredWidth() const override { return totalPreferred_.x; }
    float flexibleWidth() const override { return totalFlexible_.x; }
    float minHeight() const override { return totalMin_.y; }
    float preferredHeight() const override { return totalPreferred_.y; }
    float flexibleHeight() const override { return totalFlexible_.y; }
    void SetLayoutHorizontal() override {}
    void SetLayoutVertical() override {}

    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    void OnRectTransformDimensionsChange() override { SetDirty(); }

    // "padding" ([left, right, top, bottom]), "childAlignment" (0 to 8).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

protected:
    void SetDirty();
    // Children that take part, gathered by CalculateLayoutInputHorizontal.
    const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }
    void SetLayoutInputForAxis(float min, float preferred, float flexible, int axis);
    float GetTotalMinSize(int axis) const { return axis == 0 ? totalMin_.x : totalMin_.y; }
    float GetTotalPreferredSize(int axis) const { return axis == 0 ? totalPreferred_.x : totalPreferred_.y; }
    float GetTotalFlexibleSize(int axis) const { return axis == 0 ? totalFlexible_.x : totalFlexible_.y; }
    // Where content `required` long starts along the axis (padding and alignment included).
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float GetAlignmentOnAxis(int axis) const;
    // Places a child `pos` from the left (axis 0) or top (axis 1) edge, optionally with a size.
    void SetChildAlongAxis(RectTransform& child, int axis, float pos) const;
    void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) const;
    float RectSize(int axis) const;

    RectOffset padding_{};
    TextAnchor childAlignment_ = TextAnchor::UpperLeft;

private:
    std::vector<RectTransform*> rectChildren_;
    Vector2 totalMin_{}, totalPreferred_{}, totalFlexible_{};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
    KIV_TYPE(HorizontalOrVerticalLayoutGroup, LayoutGroup, "Engine.UI.HorizontalOrVerticalLayoutGroup")

    float spacing() const { return spacing_; }
    void SetSpacing(float v);
    bool childForceExpandWidth() const { return forceExpand_[0]; }
    void SetChildForceExpandWidth(bool v);
    bool childForceExpandHeight() const { return forceExpand_[1]; }
    void SetChildForceExpandHeight(bool v);
    bool childControlWidth() const { return control_[0]; }
    void SetChildControlWidth(bool v);
    bool childControlHeight() const { return control_[1]; }
    void SetChildControlHeight(bool v);

    // "spacing" (number), "childForceExpandWidth", "childForceExpandHeight", "childControlWidth",
    // "childControlHeight" (booleans).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void GetChildSizes(const RectTransform& child, int axis, float& min, float& preferred, float& flexible) const;
    float spacing_ = 0;
    bool forceExpand_[2] = {true, true};
    bool control_[2] = {true, true};
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    KIV_TYPE(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup, "Engine.UI.HorizontalLayoutGroup")
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    KIV_TYPE(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup, "Engine.UI.VerticalLayoutGroup")
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

class GridLayoutGroup : public LayoutGroup {
    KIV_TYPE(GridLayoutGroup, LayoutGroup, "Engine.UI.GridLayoutGroup")

    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Vector2 cellSize() const { return cellSize_; }
    void SetCellSize(Vector2 v);
    Vector2 spacing() const { return spacing_; }
    void SetSpacing(Vector2 v);
    Corner startCorner() const { return startCorner_; }
    void SetStartCorner(Corner v);
    Axis startAxis() const { return startAxis_; }
    void SetStartAxis(Axis v);
    Constraint constraint() const { return constraint_; }
    void SetConstraint(Constraint v);
    int constraintCount() const { return constraintCount_; }
    void SetConstraintCount(int v);  // at least 1

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    // "cellSize", "spacing" ([x, y]), "startCorner", "startAxis", "constraint", "constraintCount"
    // (integers).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    void SetCellsAlongAxis(int axis);
    Vector2 cellSize_{100, 100};
    Vector2 spacing_{};
    Corner startCorner_ = Corner::UpperLeft;
    Axis startAxis_ = Axis::Horizontal;
    Constraint constraint_ = Constraint::Flexible;
    int constraintCount_ = 2;
};

// Sizes its own rectangle to the minimum or preferred size of its object's layout elements.
class ContentSizeFitter : public UIBehaviour, public ILayoutSelfController {
    KIV_TYPE(ContentSizeFitter, UIBehaviour, "Engine.UI.ContentSizeFitter")

    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    FitMode horizontalFit() const { return horizontal_; }
    void SetHorizontalFit(FitMode m);
    FitMode verticalFit() const { return vertical_; }
    void SetVerticalFit(FitMode m);

    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    void OnRectTransformDimensionsChange() override { SetDirty(); }

    // "horizontalFit", "verticalFit" (0, 1 or 2).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    void Fit(int axis);
    void SetDirty();
    FitMode horizontal_ = FitMode::Unconstrained;
    FitMode vertical_ = FitMode::Unconstrained;
};

}  // namespace engine
