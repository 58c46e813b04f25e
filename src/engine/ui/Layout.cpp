/*
 * Computes and applies the sizes and positions of rectangles in a tree, one axis at a time. A
 * rebuild runs four passes from a root: horizontal inputs are gathered from the children up,
 * horizontal sizes are applied from the root down, and then the same happens vertically. Elements
 * report minimum, preferred and flexible sizes, which LayoutUtility merges per object; groups
 * total those of their children and later share out their own size among them. Setters store a
 * value and queue the topmost affected rectangle, while the SetField overrides store without
 * queueing.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/SceneObject.h"
#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/FieldValues.h"

namespace engine {

namespace {

// max is the last valid value, inclusive. The number is compared as long long before it is
// narrowed, and out stays untouched on failure, so callers must check the result before using it.
bool ReadEnum(const nlohmann::json& v, int max, int& out) {
    if (!v.is_number_integer()) return false;
    const long long n = v.get<long long>();
    if (n < 0 || n > max) return false;
    out = static_cast<int>(n);
    return true;
}

bool Active(const Component* c) { return c != nullptr && c->isActiveAndEnabled(); }

// The value that the elements of highest priority on the object give (negative: none).
template <class Get>
float LayoutProperty(const RectTransform& rect, Get get, float fallback) {
    float value = fallback;
    int priority = std::numeric_limits<int>::min();
    const SceneObject& o = rect.sceneObject();
    for (int i = 0; i < o.componentCount(); ++i) {
        Component* c = o.GetComponentAtIndex(i);
        auto* e = dynamic_cast<ILayoutElement*>(c);
        if (e == nullptr || !Active(c)) continue;
        const float v = get(*e);
        // A negative value drops out before priorities are compared, so an element that sets
        // nothing cannot hide a lower one. With priority 0 giving 80 and 120 and priority 1 giving
        // -1, the result is 120. If priority 1 gave 50, the result would be 50, since a higher
        // priority wins even with a smaller value.
        if (v < 0) continue;
        const int p = e->layoutPriority();
        if (p > priority) {
            priority = p;
            value = v;
        } else if (p == priority && v > value) {
            value = v;
        }
    }
    return value;
}

bool HasActive(const SceneObject& o, auto pred) {
    for (int i = 0; i < o.componentCount(); ++i) {
        Component* c = o.GetComponentAtIndex(i);
        if (Active(c) && pred(c)) return true;
    }
    return false;
}

// MarkLayoutForRebuild climbs through parents that pass IsGroup, and uses IsController to tell
// whether a lone rectangle has layout work at all.
bool IsGroup(Component* c) { return dynamic_cast<ILayoutGroup*>(c) != nullptr; }
bool IsController(Component* c) { return dynamic_cast<ILayoutController*>(c) != nullptr; }

// One active LayoutElement with the flag is enough; a disabled one does not count.
bool IgnoresLayout(const SceneObject& o) {
    for (LayoutElement* e : o.GetComponents<LayoutElement>()) {
        if (Active(e) && e->ignoreLayout()) return true;
    }
    return false;
}

// Visits children before the object itself, since a group's totals are built from sizes its
// children must already have computed. Inactive objects are skipped with their whole subtree, and
// so is anything below a child that is not a RectTransform.
template <class F>
void CalculateInputs(RectTransform& rect, F&& fn) {
    if (!rect.sceneObject().activeInHierarchy()) return;
    for (int i = 0; i < rect.childCount(); ++i) {
        if (auto* child = dynamic_cast<RectTransform*>(rect.GetChild(i))) CalculateInputs(*child, fn);
    }
    const SceneObject& o = rect.sceneObject();
    for (int i = 0; i < o.componentCount(); ++i) {
        Component* c = o.GetComponentAtIndex(i);
        if (auto* e = dynamic_cast<ILayoutElement*>(c); e != nullptr && Active(c)) fn(*e);
    }
}

// Visits the object before its children, the reverse of CalculateInputs, because a child's
// controllers need the size that the parent has just given it.
template <class F>
void ControlLayout(RectTransform& rect, F&& fn) {
    if (!rect.sceneObject().activeInHierarchy()) return;
    const SceneObject& o = rect.sceneObject();
    std::vector<ILayoutController*> self, others;
    for (int i = 0; i < o.componentCount(); ++i) {
        Component* c = o.GetComponentAtIndex(i);
        auto* ctrl = dynamic_cast<ILayoutController*>(c);
        if (ctrl == nullptr || !Active(c)) continue;
        (dynamic_cast<ILayoutSelfController*>(c) != nullptr ? self : others).push_back(ctrl);
    }
    // Without controllers here, the rectangles below are roots of layouts of their own.
    if (self.empty() && others.empty()) return;
    // Self controllers go first, so that the other controllers on the object work with the size
    // those have set.
    for (ILayoutController* c : self) fn(*c);
    for (ILayoutController* c : others) fn(*c);
    for (int i = 0; i < rect.childCount(); ++i) {
        if (auto* child = dynamic_cast<RectTransform*>(rect.GetChild(i))) ControlLayout(*child, fn);
    }
}

// Queues the rebuild of the layout that the component's rectangle takes part in.
void MarkOwnLayout(const UIBehaviour& ui) {
    if (RectTransform* rt = ui.rectTransform(); rt != nullptr && ui.IsActive()) LayoutRebuilder::MarkLayoutForRebuild(*rt);
}

// Stores a layout setting and marks the layout.
template <class T, class V>
void Store(const UIBehaviour& ui, T& slot, V value) {
    // There is no comparison with the old value, so storing an equal one marks the layout as well.
    slot = static_cast<T>(value);
    MarkOwnLayout(ui);
}

}  // namespace

// --- LayoutUtility -----------------------------------------------------------------------------

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
    return axis == 0 ? LayoutProperty(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0)
                     : LayoutProperty(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
    const float pref = axis == 0 ? LayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0)
                                 : LayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0);
    // The result never falls below the minimum: a minimum of 100 and a preferred size of 60 give
    // 100. SetChildrenAlongAxis relies on this when it interpolates from one to the other.
    return std::max(GetMinSize(rect, axis), pref);
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
    return axis == 0 ? LayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0)
                     : LayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

// --- LayoutRebuilder ---------------------------------------------------------------------------

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform& rect) {
    // The passes themselves move and resize rectangles; marks that arrive from that are dropped,
    // or a rebuild could queue further ones.
    if (CanvasUpdate::IsRebuildingLayout()) return;
    RectTransform* root = &rect;
    // Climbs while the parent has an active group, since a changed child can change the size of
    // the groups in that unbroken chain. If A has no group, B inside it and C inside B do, and D
    // lies in C, marking D queues B.
    for (auto* parent = dynamic_cast<RectTransform*>(rect.parent()); parent != nullptr;
         parent = dynamic_cast<RectTransform*>(parent->parent())) {
        if (!HasActive(parent->sceneObject(), IsGroup)) break;
        root = parent;
    }
    // Nothing above lays this rectangle out and nothing on it controls a layout, so there is no
    // work to queue.
    if (root == &rect && !HasActive(rect.sceneObject(), IsController)) return;
    CanvasUpdate::QueueLayoutRebuild(*root);
}

// The order matters: the horizontal input pass fills each group's child list, and vertical inputs
// may depend on final widths, as a grid without a fixed count derives its rows from its width.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& root) {
    CalculateInputs(root, [](ILayoutElement& e) { e.CalculateLayoutInputHorizontal(); });
    ControlLayout(root, [](ILayoutController& c) { c.SetLayoutHorizontal(); });
    CalculateInputs(root, [](ILayoutElement& e) { e.CalculateLayoutInputVertical(); });
    ControlLayout(root, [](ILayoutController& c) { c.SetLayoutVertical(); });
}

// --- LayoutElement -----------------------------------------------------------------------------

void LayoutElement::SetDirty() { MarkOwnLayout(*this); }
void LayoutElement::SetIgnoreLayout(bool v) { Store(*this, ignoreLayout_, v); }
void LayoutElement::SetMinWidth(float v) { Store(*this, min_.x, v); }
void LayoutElement::SetMinHeight(float v) { Store(*this, min_.y, v); }
void LayoutElement::SetPreferredWidth(float v) { Store(*this, preferred_.x, v); }
void LayoutElement::SetPreferredHeight(float v) { Store(*this, preferred_.y, v); }
void LayoutElement::SetFlexibleWidth(float v) { Store(*this, flexible_.x, v); }
void LayoutElement::SetFlexibleHeight(float v) { Store(*this, flexible_.y, v); }
void LayoutElement::SetLayoutPriority(int v) { Store(*this, priority_, v); }

bool LayoutElement::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "ignoreLayout") {
        if (!value.is_boolean()) return false;
        ignoreLayout_ = value.get<bool>();
        return true;
    }
    if (name == "layoutPriority") {
        if (!value.is_number_integer()) return false;
        priority_ = value.get<int>();
        return true;
    }
    // Picks the member the name stands for, so the six sizes share one parse; another name leaves
    // null and goes to the base class. A stored negative counts as not set in LayoutProperty.
    float* slot = name == "minWidth"          ? &min_.x
                  : name == "minHeight"       ? &min_.y
                  : name == "preferredWidth"  ? &preferred_.x
                  : name == "preferredHeight" ? &preferred_.y
                  : name == "flexibleWidth"   ? &flexible_.x
                  : name == "flexibleHeight"  ? &flexible_.y
                                              : nullptr;
    if (slot != nullptr) {
        return fields::Float(value, *slot);
    }
    return UIBehaviour::SetField(name, value);
}

// --- LayoutGroup -------------------------------------------------------------------------------

void LayoutGroup::SetDirty() { MarkOwnLayout(*this); }
void LayoutGroup::SetPadding(RectOffset p) { Store(*this, padding_, p); }
void LayoutGroup::SetChildAlignment(TextAnchor a) { Store(*this, childAlignment_, a); }

// Refills the child list that the following passes reuse, so this must run first in a rebuild. The
// list keeps sibling order and leaves out inactive children, those that ignore the layout and
// those without a RectTransform.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    rectChildren_.clear();
    RectTransform* rt = rectTransform();
    if (rt == nullptr) return;
    for (int i = 0; i < rt->childCount(); ++i) {
        auto* child = dynamic_cast<RectTransform*>(rt->GetChild(i));
        if (child == nullptr || !child->sceneObject().activeInHierarchy() || IgnoresLayout(child->sceneObject())) continue;
        rectChildren_.push_back(child);
    }
}

void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
    (axis == 0 ? totalMin_.x : totalMin_.y) = min;
    (axis == 0 ? totalPreferred_.x : totalPreferred_.y) = preferred;
    (axis == 0 ? totalFlexible_.x : totalFlexible_.y) = flexible;
}

float LayoutGroup::RectSize(int axis) const {
    const RectTransform* rt = rectTransform();
    if (rt == nullptr) return 0;
    const Rect r = rt->rect();
    return axis == 0 ? r.width : r.height;
}

// The nine alignment values run row by row, so the remainder by 3 is the column and the quotient
// is the row, each mapped to 0, 0.5 or 1. Value 5 gives 1 horizontally and 0.5 vertically.
float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    const int a = static_cast<int>(childAlignment_);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float required = requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
    const float surplus = RectSize(axis) - required;
    return static_cast<float>(axis == 0 ? padding_.left : padding_.top) + surplus * GetAlignmentOnAxis(axis);
}

// Keeps the child's size by passing its sizeDelta on as the size.
void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos) const {
    const Vector2 sd = child.sizeDelta();
    SetChildAlongAxis(child, axis, pos, axis == 0 ? sd.x : sd.y);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) const {
    // Positions are insets from the left or the top edge, so a vertical position grows downward.
    child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

bool LayoutGroup::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "padding") {
        if (!value.is_array() || value.size() != 4) return false;
        // Read into a local array first, so one bad entry leaves the old padding whole.
        int p[4];
        for (int i = 0; i < 4; ++i) {
            if (!value[i].is_number_integer()) return false;
            p[i] = value[i].get<int>();
        }
        padding_ = {p[0], p[1], p[2], p[3]};
        return true;
    }
    if (name == "childAlignment") {
        int a;
        if (!ReadEnum(value, 8, a)) return false;
        childAlignment_ = static_cast<TextAnchor>(a);
        return true;
    }
    return UIBehaviour::SetField(name, value);
}

// --- HorizontalOrVerticalLayoutGroup ---------------------------------------------------------

void HorizontalOrVerticalLayoutGroup::SetSpacing(float v) { Store(*this, spacing_, v); }
// Index 0 of forceExpand_ and control_ is the width and 1 the height, matching the axis argument
// of the passes.
void HorizontalOrVerticalLayoutGroup::SetChildForceExpandWidth(bool v) { Store(*this, forceExpand_[0], v); }
void HorizontalOrVerticalLayoutGroup::SetChildForceExpandHeight(bool v) { Store(*this, forceExpand_[1], v); }
void HorizontalOrVerticalLayoutGroup::SetChildControlWidth(bool v) { Store(*this, control_[0], v); }
void HorizontalOrVerticalLayoutGroup::SetChildControlHeight(bool v) { Store(*this, control_[1], v); }

// A child whose size is not controlled reports its current size as both minimum and preferred,
// with no flexibility. Force expand is applied after either case, so even such a child takes a
// flexible share: its cell grows while the child keeps its own size.
void HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectTransform& child, int axis, float& min, float& preferred,
                                                     float& flexible) const {
    if (!control_[axis]) {
        const Vector2 sd = child.sizeDelta();
        min = axis == 0 ? sd.x : sd.y;
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    if (forceExpand_[axis]) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float combinedPadding = static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
    // True when the axis runs across the group's direction: axis 0 in a vertical group, axis 1 in
    // a horizontal one. Across, the largest child decides the totals; along the direction the
    // children add up.
    const bool alongOtherAxis = isVertical != (axis == 1);
    for (RectTransform* child : rectChildren()) {
        float min, preferred, flexible;
        GetChildSizes(*child, axis, min, preferred, flexible);
        if (alongOtherAxis) {
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + spacing_;
            totalPreferred += preferred + spacing_;
            totalFlexible += flexible;
        }
    }
    // Each child added a spacing, one more than there are gaps. With padding 10, spacing 5 and
    // minimums 30, 40 and 50 the sum is 145, and 140 remains. An empty group has added none, so
    // nothing is taken off.
    if (!alongOtherAxis && !rectChildren().empty()) {
        totalMin -= spacing_;
        totalPreferred -= spacing_;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    const float size = RectSize(axis);
    const bool alongOtherAxis = isVertical != (axis == 1);
    const float alignment = GetAlignmentOnAxis(axis);
    if (alongOtherAxis) {
        const float inner = size - static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
        for (RectTransform* child : rectChildren()) {
            float min, preferred, flexible;
            GetChildSizes(*child, axis, min, preferred, flexible);
            // With size 200, padding 20 in all, minimum 50 and preferred 120, inner is 180: a
            // child without flexibility gets 120, a flexible one fills 180.
            const float required = std::clamp(inner, min, flexible > 0 ? size : std::max(min, preferred));
            const float start = GetStartOffset(axis, required);
            if (control_[axis]) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                const Vector2 sd = child->sizeDelta();
                // The child keeps its size and is aligned inside its cell: a cell of 180 and a
                // child of 100 at alignment 0.5 move it by 40.
                const float offsetInCell = (required - (axis == 0 ? sd.x : sd.y)) * alignment;
                SetChildAlongAxis(*child, axis, start + offsetInCell);
            }
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? padding_.left : padding_.top);
    float itemFlexibleMultiplier = 0;
    // Space beyond the preferred total goes to flexible children; when there are none it stays
    // free and the whole block is placed by alignment.
    const float surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0) {
        if (GetTotalFlexibleSize(axis) == 0) {
            // The total already contains the padding and GetStartOffset adds it again, so it is
            // taken off here.
            pos = GetStartOffset(axis, GetTotalPreferredSize(axis) -
                                           static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical()));
        } else if (GetTotalFlexibleSize(axis) > 0) {
            // Space per unit of flexibility: a surplus of 60 over a total of 3 gives 20, so a
            // child with flexibility 2 grows by 40.
            itemFlexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
        }
    }
    // How far children grow from minimum to preferred. Size 250 between totals of 200 and 300
    // gives 0.5, so a child with 40 and 80 gets 60. The clamp holds children at their minimum in a
    // smaller group, where they overflow, and at preferred plus their flexible share in a larger
    // one. Equal totals would divide by zero, and 0 serves then because no child has a difference
    // to cover.
    float minMaxLerp = 0;
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis)) {
        minMaxLerp = std::clamp((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)),
                                0.0f, 1.0f);
    }
    for (RectTransform* child : rectChildren()) {
        float min, preferred, flexible;
        GetChildSizes(*child, axis, min, preferred, flexible);
        const float childSize = min + (preferred - min) * minMaxLerp + flexible * itemFlexibleMultiplier;
        if (control_[axis]) {
            SetChildAlongAxis(*child, axis, pos, childSize);
        } else {
            const Vector2 sd = child->sizeDelta();
            const float offsetInCell = (childSize - (axis == 0 ? sd.x : sd.y)) * alignment;
            SetChildAlongAxis(*child, axis, pos + offsetInCell);
        }
        // Advances by the cell, not by the child's own size, so an uncontrolled child does not
        // shift its neighbours.
        pos += childSize + spacing_;
    }
}

bool HorizontalOrVerticalLayoutGroup::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "spacing") {
        return fields::Float(value, spacing_);
    }
    bool* flag = name == "childForceExpandWidth"    ? &forceExpand_[0]
                 : name == "childForceExpandHeight" ? &forceExpand_[1]
                 : name == "childControlWidth"      ? &control_[0]
                 : name == "childControlHeight"     ? &control_[1]
                                                    : nullptr;
    if (flag != nullptr) {
        if (!value.is_boolean()) return false;
        *flag = value.get<bool>();
        return true;
    }
    return LayoutGroup::SetField(name, value);
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    // The base call must come first: it refills the child list that CalcAlongAxis walks here and
    // again in the vertical pass.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void HorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, false); }

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    // Passing true turns the roles of the axes round: widths take the largest child, and heights
    // add up.
    CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
void VerticalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, true); }

// --- GridLayoutGroup ---------------------------------------------------------------------------

void GridLayoutGroup::SetCellSize(Vector2 v) { Store(*this, cellSize_, v); }
void GridLayoutGroup::SetSpacing(Vector2 v) { Store(*this, spacing_, v); }
void GridLayoutGroup::SetStartCorner(Corner v) { Store(*this, startCorner_, v); }
void GridLayoutGroup::SetStartAxis(Axis v) { Store(*this, startAxis_, v); }
void GridLayoutGroup::SetConstraint(Constraint v) { Store(*this, constraint_, v); }
// At least 1, because the count serves as a divisor in CeilDiv and as the number of cells in a
// line.
void GridLayoutGroup::SetConstraintCount(int v) { Store(*this, constraintCount_, std::max(1, v)); }

namespace {
// Division rounded up: 7 children in lines of 3 need (7 + 2) / 3 = 3 lines.
int CeilDiv(int a, int b) { return b <= 0 ? 0 : (a + b - 1) / b; }
int CellsThatFit(float space, float cell, float spacing) {
    if (cell + spacing <= 0) return std::numeric_limits<int>::max();
    // A line of n cells has n - 1 gaps, so one spacing is added to the space before dividing: 320
    // with cells of 100 and spacing 10 gives 330 / 110 = 3. The 0.001 keeps an exact fit from
    // being lost to rounding, and the clamp gives at least one cell and a number that fits an int.
    const double n = std::floor((space + spacing + 0.001) / (cell + spacing));
    return static_cast<int>(std::clamp(n, 1.0, 1e9));
}
}  // namespace

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int n = static_cast<int>(rectChildren().size());
    int minColumns = 0, preferredColumns = 0;
    if (constraint_ == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = constraintCount_;
    } else if (constraint_ == Constraint::FixedRowCount) {
        minColumns = preferredColumns = CeilDiv(n, constraintCount_);
    } else {
        // Without a fixed count one column is the least, and the preferred number makes the grid
        // about as many cells wide as high: 7 children prefer 3 columns.
        minColumns = 1;
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    }
    const float pad = static_cast<float>(padding_.horizontal());
    // Each column brings a spacing and the last one is taken off: padding 20 and 3 columns of 100
    // with spacing 10 give 20 + 330 - 10 = 340. The -1 stands for no flexible size, as
    // LayoutProperty skips negatives.
    SetLayoutInputForAxis(pad + (cellSize_.x + spacing_.x) * minColumns - spacing_.x,
                          pad + (cellSize_.x + spacing_.x) * preferredColumns - spacing_.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int n = static_cast<int>(rectChildren().size());
    int minRows = 0;
    if (constraint_ == Constraint::FixedColumnCount) {
        minRows = CeilDiv(n, constraintCount_);
    } else if (constraint_ == Constraint::FixedRowCount) {
        minRows = constraintCount_;
    } else {
        // Uses the width that the horizontal control pass has set, so that pass must come first.
        // Width 340 less padding 20 fits 3 columns of 100 with spacing 10, and 7 children then
        // need 3 rows.
        const int columns = CellsThatFit(RectSize(0) - static_cast<float>(padding_.horizontal()), cellSize_.x, spacing_.x);
        minRows = CeilDiv(n, columns);
    }
    const float space = static_cast<float>(padding_.vertical()) + (cellSize_.y + spacing_.y) * minRows - spacing_.y;
    SetLayoutInputForAxis(space, space, -1, 1);
}

void GridLayoutGroup::SetLayoutHorizontal() { SetCellsAlongAxis(0); }
void GridLayoutGroup::SetLayoutVertical() { SetCellsAlongAxis(1); }

// The vertical pass places the children on both axes, so the group's width and height must be
// final by then.
void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const auto& children = rectChildren();
    const int n = static_cast<int>(children.size());
    if (axis == 0) {
        // Sizes only; positions need both axes and come in the vertical pass.
        for (RectTransform* child : children) {
            child->SetAnchorMin({0, 1});
            child->SetAnchorMax({0, 1});
            child->SetSizeDelta(cellSize_);
        }
        return;
    }
    // Also protects the clamps below, whose upper bounds must not fall under 1.
    if (n == 0) return;
    int cellsX = 1, cellsY = 1;
    if (constraint_ == Constraint::FixedColumnCount) {
        cellsX = constraintCount_;
        cellsY = std::max(1, CeilDiv(n, cellsX));
    } else if (constraint_ == Constraint::FixedRowCount) {
        cellsY = constraintCount_;
        cellsX = std::max(1, CeilDiv(n, cellsY));
    } else {
        cellsX = CellsThatFit(RectSize(0) - static_cast<float>(padding_.horizontal()), cellSize_.x, spacing_.x);
        cellsY = CellsThatFit(RectSize(1) - static_cast<float>(padding_.vertical()), cellSize_.y, spacing_.y);
    }
    // The corner value splits into a horizontal part and a vertical part; a 1 mirrors that axis
    // when the cells are placed.
    const int cornerX = static_cast<int>(startCorner_) % 2;
    const int cornerY = static_cast<int>(startCorner_) / 2;
    int perMainAxis, actualX, actualY;
    // actualX and actualY describe the occupied block rather than the cells that would fit, so
    // alignment applies to what is filled. With 7 children, 3 cells across and 5 down, filling
    // along rows, the block is 3 by CeilDiv(7, 3) = 3.
    if (startAxis_ == Axis::Horizontal) {
        perMainAxis = cellsX;
        actualX = std::clamp(cellsX, 1, n);
        actualY = std::clamp(cellsY, 1, CeilDiv(n, perMainAxis));
    } else {
        perMainAxis = cellsY;
        actualY = std::clamp(cellsY, 1, n);
        actualX = std::clamp(cellsX, 1, CeilDiv(n, perMainAxis));
    }
    const Vector2 required{actualX * cellSize_.x + (actualX - 1) * spacing_.x,
                           actualY * cellSize_.y + (actualY - 1) * spacing_.y};
    const Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    for (int i = 0; i < n; ++i) {
        // Child 5 with 3 per line lies at x 2, y 1 when rows fill first, and at x 1, y 2 when
        // columns do. Mirroring counts from the far side of the occupied block, so x 2 of 3
        // becomes 0.
        int x = startAxis_ == Axis::Horizontal ? i % perMainAxis : i / perMainAxis;
        int y = startAxis_ == Axis::Horizontal ? i / perMainAxis : i % perMainAxis;
        if (cornerX == 1) x = actualX - 1 - x;
        if (cornerY == 1) y = actualY - 1 - y;
        SetChildAlongAxis(*children[static_cast<std::size_t>(i)], 0, start.x + (cellSize_.x + spacing_.x) * x, cellSize_.x);
        SetChildAlongAxis(*children[static_cast<std::size_t>(i)], 1, start.y + (cellSize_.y + spacing_.y) * y, cellSize_.y);
    }
}

bool GridLayoutGroup::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "cellSize") return fields::Vec2(value, cellSize_);
    if (name == "spacing") return fields::Vec2(value, spacing_);
    int v;
    // The assignment runs only once ReadEnum has filled v, and the comma makes the result true
    // whatever value was assigned.
    if (name == "startCorner") return ReadEnum(value, 3, v) && (startCorner_ = static_cast<Corner>(v), true);
    if (name == "startAxis") return ReadEnum(value, 1, v) && (startAxis_ = static_cast<Axis>(v), true);
    if (name == "constraint") return ReadEnum(value, 2, v) && (constraint_ = static_cast<Constraint>(v), true);
    if (name == "constraintCount") {
        // The lower bound matches SetConstraintCount, but a value below it is refused here instead
        // of being raised to 1.
        if (!value.is_number_integer() || value.get<long long>() < 1 || value.get<long long>() > 1000000) return false;
        constraintCount_ = value.get<int>();
        return true;
    }
    return LayoutGroup::SetField(name, value);
}

// --- ContentSizeFitter -------------------------------------------------------------------------

void ContentSizeFitter::SetDirty() { MarkOwnLayout(*this); }
void ContentSizeFitter::SetHorizontalFit(FitMode m) { Store(*this, horizontal_, m); }
void ContentSizeFitter::SetVerticalFit(FitMode m) { Store(*this, vertical_, m); }

void ContentSizeFitter::Fit(int axis) {
    RectTransform* rt = rectTransform();
    if (rt == nullptr) return;
    const FitMode mode = axis == 0 ? horizontal_ : vertical_;
    if (mode == FitMode::Unconstrained) return;
    // Measures the elements on its own object, so the inputs for this axis must have been
    // calculated before. A mode other than MinSize takes the preferred size, since Unconstrained
    // has already returned.
    const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis) : LayoutUtility::GetPreferredSize(*rt, axis);
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

bool ContentSizeFitter::SetField(std::string_view name, const nlohmann::json& value) {
    int v;
    if (name == "horizontalFit") return ReadEnum(value, 2, v) && (horizontal_ = static_cast<FitMode>(v), true);
    if (name == "verticalFit") return ReadEnum(value, 2, v) && (vertical_ = static_cast<FitMode>(v), true);
    return UIBehaviour::SetField(name, value);
}

}  // namespace engine
