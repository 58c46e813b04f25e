/*
 * Shows a list of roots with collapsible children inside a scroll view, using cells only for the
 * nodes in sight. The roots are flattened into one list, each record gets its rectangle in content
 * coordinates, and a visible pass binds a cell to each record that overlaps the view and then runs
 * the update callbacks. Scrolling repeats only the visible pass, while opening or closing a root
 * changes its ratio and repeats the layout too. Cells are keyed by flat index, so a new root list
 * must be flattened, and the old cells pooled, before the next pass.
 */
#include "ui/lists/TreeLoop.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/CLogger.h"
#include "core/GeometryUtil.h"
#include "core/SceneNodeUtil.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "lunex/Stack.h"
#include "middleware/tween/Tweens.h"
#include "ui/lists/ListMath.h"

namespace Framework {

using namespace lists;

namespace {

// A reference that is missing and one that is no longer alive both count as not set, so the
// callers skip the call.
bool Set(const lunex::LuaBaseRef* ref) { return ref != nullptr && ref->IsAlive(); }

// A rectangle from its corner and size along the scroll axis m and the cross axis.
engine::Rect AxisRect(int m, float cornerM, float cornerC, float sizeM, float sizeC) {
    return m == 0 ? engine::Rect{cornerM, cornerC, sizeM, sizeC} : engine::Rect{cornerC, cornerM, sizeC, sizeM};
}

// How much of a child's line its root shows: 1 or more in full, below 1 that share of it.
float VisibleFraction(const TreeNodeInfo& node, const TreeRootInfo& root) {
    const float rows = static_cast<float>(root.Rows());
    const float q = root.ChildMaskRatio;
    const float line = static_cast<float>(node.index / root.EachLine());
    return q >= 0 ? q * rows - line : std::fabs(q) * rows - (rows - 1 - line);
}

// Layout and flattening dereference each root without a test, so callers run this before they
// replace infoList_.
void RequireRoots(const TreeRootInfoList& roots) {
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (!roots[i]) throw std::invalid_argument("TreeLoop: root " + std::to_string(i) + " of the list is empty");
    }
}

}  // namespace

// --- TreeCell -----------------------------------------------------------------------------------

void TreeLoop::TreeCell::UpdateCell(const TreeNodeInfoPtr& node, const TreeRootInfo& root, ScrollDir direction) {
    // Stored before the early return, because RunCallbacks reads the record from the cell even
    // when the rectangle is gone.
    info = node;
    engine::RectTransform* rt = cellRect.Get();
    if (rt == nullptr) return;
    const engine::Rect& r = node->rect;
    engine::Vector2 size{r.width, r.height};
    // The record holds the top-left corner and y grows upwards, so the centre lies below the
    // corner: a corner at (0, -100) with size 200 by 40 gives (100, -120).
    engine::Vector2 centre{r.x + r.width * 0.5f, r.y - r.height * 0.5f};
    if (node->IsRoot()) {
        rt->sceneObject().SetName("Root" + std::to_string(node->index));
    } else {
        rt->sceneObject().SetName("Node_" + std::to_string(node->rootIndex) + "_" + std::to_string(node->index));
        const float f = std::max(0.0f, VisibleFraction(*node, root));
        const bool clipped = f < 1;
        // Cells are reused, so a mask left from an earlier clipped node has to be switched off
        // again when this node shows in full.
        if (auto* m = mask.Get()) {
            m->SetEnabled(clipped);
            if (auto* image = maskImage.Get()) image->SetEnabled(clipped);
        }
        if (clipped) {
            // The mask is made only when a cell is first clipped; cells that are never clipped do
            // without one.
            if (!mask) {
                maskImage = engine::Ref<engine::Image>(SceneNodeUtil::AddComponentOnce<engine::Image>(&rt->sceneObject()));
                auto* m = SceneNodeUtil::AddComponentOnce<engine::Mask>(&rt->sceneObject());
                // The image only gives the mask its shape and must not be drawn itself.
                m->SetShowMaskGraphic(false);
                mask = engine::Ref<engine::Mask>(m);
            }
            // Keep the edge nearest the root and lose the far part.
            const int a = AxisOf(direction);
            const float sizeM = a == 0 ? size.x : size.y;
            // Half of the lost length, so that the near edge stays put. For length 40 and f = 0.25
            // the size becomes 10 and the shift 15: a vertical cell from 0 to -40, centred at -20,
            // moves to -5 and covers 0 to -10.
            const float shift = (1 - f) * sizeM * 0.5f;
            if (a == 0) {
                centre.x -= shift;
                size.x = f * static_cast<float>(node->length);
            } else {
                centre.y += shift;
                size.y = f * static_cast<float>(node->length);
            }
        }
    }
    GeometryUtil::SetWidth(*rt, size.x);
    GeometryUtil::SetHeight(*rt, size.y);
    // This places the pivot, so a cell has to have its pivot in the middle to cover the record's
    // rectangle.
    rt->SetLocalPosition({centre.x, centre.y, 0});
}

// --- Set-up -------------------------------------------------------------------------------------

TreeLoop* TreeLoop::Get(engine::SceneObject* go) { return SceneNodeUtil::AddComponentOnce<TreeLoop>(go); }

void TreeLoop::Awake() { view_.Find(*this); }

engine::ScrollRect& TreeLoop::RequireScrollRect() { return view_.Require(*this, "TreeLoop"); }

// The arguments are checked before hasInit_ is set, so a call that throws on a bad direction or an
// empty root can be repeated with correct values. After a success, further calls are refused until
// Clear.
bool TreeLoop::InitCore(int direction, TreeRootInfoList infoList) {
    RequireScrollRect();
    if (hasInit_) {
        CLogger::LogError("TreeLoop can only Initialize once!");
        return false;
    }
    if (direction != 0 && direction != 1) {
        throw std::invalid_argument("TreeLoop: direction must be 0 (horizontal) or 1 (vertical), not " +
                                    std::to_string(direction));
    }
    RequireRoots(infoList);
    hasInit_ = true;
    view_.Find(*this);  // read again: the scroll view may have a new content by now
    RequireScrollRect();
    direction_ = static_cast<ScrollDir>(direction);
    const int c = CrossAxisOf(direction_);
    // The content takes the view's size across the scroll axis, since the layout divides that size
    // into columns.
    GeometryUtil::SetSize(*view_.content(), c, GeometryUtil::GetSize(*view_.rect(), c));
    infoList_ = std::move(infoList);
    InfoDimensionReduceToList();
    cells_.PoolAll();
    CalculateAllCellsPosition();
    UpdateVisualCells(true);
    // Subscribing comes last, so that the size changes made during set-up do not start scroll
    // updates of their own. The listener holds a Ref, not the bare pointer, and ignores events
    // once the list is gone.
    engine::Ref<TreeLoop> self(this);
    view_.Subscribe([self](engine::Vector2 p) {
        if (auto* loop = self.Get()) loop->OnScrollRectValueChange(p);
    });
    return true;
}

// Starts without roots; UpdateTreeInfoList supplies them. The handlers are stored only after
// InitCore succeeds, so a refused second call leaves the present ones in place.
bool TreeLoop::Init(int direction, lunex::LuaFunctionPtr cellUpdateHandler, lunex::LuaTablePtr cellUpdateTarget,
                    lunex::LuaFunctionPtr cellSelectHandler, lunex::LuaTablePtr cellSelectTarget) {
    if (!InitCore(direction, {})) return false;
    cellUpdateHandler_ = std::move(cellUpdateHandler);
    cellUpdateHanderTarget_ = std::move(cellUpdateTarget);
    cellSelectHandler_ = std::move(cellSelectHandler);
    cellSelectHandlerTarget_ = std::move(cellSelectTarget);
    return true;
}

bool TreeLoop::Init(ScrollDir direction, TreeRootInfoList infoList, TreeRootUpdateDelegate rootUpdate,
                    TreeNodeUpdateDelegate nodeUpdate) {
    if (!InitCore(static_cast<int>(direction), std::move(infoList))) return false;
    rootUpdateDelegate_ = std::move(rootUpdate);
    nodeUpdateDelegate_ = std::move(nodeUpdate);
    return true;
}

// --- Roots, flattening, layout ------------------------------------------------------------------

void TreeLoop::UpdateTreeInfoList(TreeRootInfoList infoList) {
    RequireRoots(infoList);
    RequireScrollRect();
    infoList_ = std::move(infoList);
    InfoDimensionReduceToList();
    // The flat indices now name other nodes, so cells bound under the old ones go back before
    // anything is looked up by index.
    cells_.PoolAll();
    Refresh();
}

// Each root is followed directly by its children, the order FlatIndexOf counts on. Children of
// closed roots stay in the list, so opening or closing does not shift any index. The records are
// shared with the roots, so a rectangle written through a root is seen here as well.
void TreeLoop::InfoDimensionReduceToList() {
    allNodeInfoList_.clear();
    for (const TreeRootInfoPtr& root : infoList_) {
        allNodeInfoList_.push_back(root);
        if (root->childNodeInfoList) {
            for (const TreeNodeInfoPtr& child : *root->childNodeInfoList) allNodeInfoList_.push_back(child);
        }
    }
}

// Pass forceUpdate after changing lengths or ratios in the records, because the rectangles are
// calculated again only then.
void TreeLoop::UpdateCells(bool forceUpdate, bool removeOldCell) {
    RequireScrollRect();
    if (removeOldCell) cells_.PoolAll();
    if (forceUpdate) CalculateAllCellsPosition();
    UpdateVisualCells(forceUpdate);
}

// The layout has to come first, since the visible pass tests the rectangles it writes.
void TreeLoop::Refresh() {
    CalculateAllCellsPosition();
    UpdateVisualCells(true);
}

void TreeLoop::CalculateAllCellsPosition() {
    RequireScrollRect();
    const int m = AxisOf(direction_);
    const int c = CrossAxisOf(direction_);
    // Signs of the scroll and cross directions: a vertical list runs down (negative y) with
    // columns to the right, a horizontal one runs right with columns going down.
    const float s = m == 0 ? 1.0f : -1.0f;
    const float t = m == 0 ? -1.0f : 1.0f;
    engine::RectTransform& content = *view_.content();
    const float w = GeometryUtil::GetSize(content, c);
    float offset = 0;
    for (const TreeRootInfoPtr& root : infoList_) {
        const float q = root->ChildMaskRatio;
        root->rect = AxisRect(m, s * offset, 0, static_cast<float>(root->length), w);
        const float base = offset + static_cast<float>(root->length);
        const int e = root->EachLine();
        const int rows = root->Rows();
        const long long lineLength = root->childNodeLength;
        const long long full = rows * lineLength;
        const float cw = w / static_cast<float>(e);
        const int n = root->ChildCount();
        for (int j = 0; j < n; ++j) {
            TreeNodeInfo& child = *(*root->childNodeInfoList)[static_cast<std::size_t>(j)];
            const int line = j / e;
            const int column = j % e;
            const float along = static_cast<float>(line * lineLength);
            float cornerM;
            if (q >= 0) {
                cornerM = s * (base + along);
            } else if (static_cast<float>(line) < static_cast<float>(rows) * (1 + q)) {
                cornerM = s * base;  // waits at the root's end until its line slides out
            } else {
                cornerM = s * (base + along - static_cast<float>(full) * (1 + q));
            }
            child.rect = AxisRect(m, cornerM, t * cw * static_cast<float>(column), static_cast<float>(lineLength), cw);
        }
        // Only the open share of the children pushes the next root along, whichever way they open.
        offset = base + static_cast<float>(full) * std::fabs(q);
    }
    content.SetSizeDelta(GeometryUtil::ChangeVector2(content.sizeDelta(), m, offset));
}

// --- The visible set ----------------------------------------------------------------------------

const TreeRootInfo& TreeLoop::RootOf(const TreeNodeInfo& node) const {
    // A record's rootIndex is used as a position in infoList_, so roots must be numbered in list
    // order from 0; otherwise a child would be clipped by another root's ratio, or this throws.
    if (node.rootIndex < 0 || static_cast<std::size_t>(node.rootIndex) >= infoList_.size()) {
        throw std::out_of_range("TreeLoop: a node names root " + std::to_string(node.rootIndex) + " of " +
                                std::to_string(infoList_.size()) + " roots");
    }
    return *infoList_[static_cast<std::size_t>(node.rootIndex)];
}

bool TreeLoop::LineShown(const TreeNodeInfo& node) const {
    const TreeRootInfo& root = RootOf(node);
    const int rows = root.Rows();
    const float q = root.ChildMaskRatio;
    const int k = CeilDiv(static_cast<double>(rows) * std::fabs(q), 1.0);
    const int line = node.index / root.EachLine();
    return q >= 0 ? line < k : line >= rows - k;
}

void TreeLoop::UpdateVisualCells(bool forceUpdate) {
    pass_.Run(forceUpdate, [this](bool force) { VisiblePass(force); }, "TreeLoop");
}

void TreeLoop::VisiblePass(bool forceUpdate) {
    engine::ScrollRect& scroll = RequireScrollRect();
    const engine::Rect v = VisibleRect(scroll, *view_.content(), *view_.rect());
    const int count = static_cast<int>(allNodeInfoList_.size());
    // The two searches narrow the range to the first and last overlapping record. If none
    // overlaps, the range stays the whole list and the test in the main loop turns each record
    // down. An empty list gives to = -1, so the loop does not run.
    int from = 0;
    for (int i = 0; i < count; ++i) {
        if (CheckOverlays(v, allNodeInfoList_[static_cast<std::size_t>(i)]->rect)) {
            from = i;
            break;
        }
    }
    int to = count - 1;
    for (int i = count - 1; i >= from; --i) {
        if (CheckOverlays(v, allNodeInfoList_[static_cast<std::size_t>(i)]->rect)) {
            to = i;
            break;
        }
    }
    const auto bind = [this](int i) { UpdateCell(i); };
    cells_.Begin();
    // A callback may replace the roots while this runs: every index is checked again.
    for (int i = from; i <= to && i < static_cast<int>(allNodeInfoList_.size()); ++i) {
        // A copy of the shared pointer keeps the record alive even if a callback replaces the root
        // list during this step.
        const TreeNodeInfoPtr node = allNodeInfoList_[static_cast<std::size_t>(i)];
        // Records between the two ends may still lie outside the view, so each is tested again.
        if (!CheckOverlays(v, node->rect)) continue;
        if (!node->IsRoot() && !LineShown(*node)) continue;
        cells_.Consider(i, forceUpdate, bind);
    }
    cells_.End(bind);
}

// The index is checked again because a callback may have shortened the list since it was chosen.
// The cell gets its place, size and mask before the callbacks run, so handlers see it in its final
// form.
void TreeLoop::UpdateCell(int flatIndex) {
    if (flatIndex < 0 || static_cast<std::size_t>(flatIndex) >= allNodeInfoList_.size()) return;
    const TreeNodeInfoPtr node = allNodeInfoList_[static_cast<std::size_t>(flatIndex)];
    const TreeRootInfo& root = RootOf(*node);
    TreeCellPtr cell = cells_.Acquire(flatIndex, node->type, *view_.content());
    cell->UpdateCell(node, root, direction_);
    RunCallbacks(*cell, root);
}

// The native delegate runs before the script handler. One script handler serves both kinds of
// node: a root passes -1 as its node index, a child passes its own. If a target table is set, it
// goes in front as the first argument, as a Lua method expects its self.
void TreeLoop::RunCallbacks(const TreeCell& cell, const TreeRootInfo& root) {
    engine::RectTransform* rt = cell.cellRect.Get();
    const TreeNodeInfo& node = *cell.info;
    const bool withTarget = Set(cellUpdateHanderTarget_.get());
    if (node.IsRoot()) {
        if (rootUpdateDelegate_) rootUpdateDelegate_(rt, node.rootType, node.index);
        if (Set(cellUpdateHandler_.get())) {
            if (withTarget) {
                cellUpdateHandler_->Invoke<void>(cellUpdateHanderTarget_, rt, node.rootType, node.index, -1);
            } else {
                cellUpdateHandler_->Invoke<void>(rt, node.rootType, node.index, -1);
            }
        }
        return;
    }
    const int type = root.childNodeType;
    if (nodeUpdateDelegate_) nodeUpdateDelegate_(rt, type, node.rootIndex, node.index);
    if (Set(cellUpdateHandler_.get())) {
        if (withTarget) {
            cellUpdateHandler_->Invoke<void>(cellUpdateHanderTarget_, rt, type, node.rootIndex, node.index);
        } else {
            cellUpdateHandler_->Invoke<void>(rt, type, node.rootIndex, node.index);
        }
    }
}

// --- Queries and selection ----------------------------------------------------------------------

int TreeLoop::FlatIndexOf(int rootIndex, int nodeIndex) const {
    // With roots of 3 and 2 children, (1, 0) gives 4 + 0 + 1 = 5: root 0 is at 0, its children at
    // 1 to 3 and root 1 at 4. A nodeIndex of -1 names the root itself. It must stay below the
    // root's child count, or the result names a later node. The sum is wide so that a result
    // outside int becomes -1 instead of wrapping.
    long long flat = 0;
    for (int i = 0; i < rootIndex && static_cast<std::size_t>(i) < infoList_.size(); ++i) {
        flat += 1 + infoList_[static_cast<std::size_t>(i)]->ChildCount();
    }
    flat += static_cast<long long>(nodeIndex) + 1;
    return flat < INT_MIN || flat > INT_MAX ? -1 : static_cast<int>(flat);
}

engine::RectTransform* TreeLoop::GetRenderCellRect(int flatIndex) const { return cells_.Rect(flatIndex); }

engine::RectTransform* TreeLoop::GetRenderCellRect(int rootIndex, int nodeIndex) const {
    return GetRenderCellRect(FlatIndexOf(rootIndex, nodeIndex));
}

// A negative index is a caller's error and throws; one past the end gives null, so callers must
// test the result. GetNodeInfo follows the same rule for both of its indices.
TreeRootInfoPtr TreeLoop::GetRootInfo(int rootIndex) const {
    if (rootIndex < 0) throw std::out_of_range("TreeLoop.GetRootInfo: root index " + std::to_string(rootIndex) + " is negative");
    if (static_cast<std::size_t>(rootIndex) >= infoList_.size()) return nullptr;
    return infoList_[static_cast<std::size_t>(rootIndex)];
}

TreeNodeInfoPtr TreeLoop::GetNodeInfo(int rootIndex, int nodeIndex) const {
    if (rootIndex < 0 || nodeIndex < 0) {
        throw std::out_of_range("TreeLoop.GetNodeInfo: index " + std::to_string(rootIndex < 0 ? rootIndex : nodeIndex) +
                                " is negative");
    }
    if (static_cast<std::size_t>(rootIndex) >= infoList_.size()) return nullptr;
    const TreeRootInfo& root = *infoList_[static_cast<std::size_t>(rootIndex)];
    if (!root.childNodeInfoList || nodeIndex >= root.ChildCount()) return nullptr;
    return (*root.childNodeInfoList)[static_cast<std::size_t>(nodeIndex)];
}

bool TreeLoop::isExpand(int rootIndex) const {
    if (rootIndex < 0 || static_cast<std::size_t>(rootIndex) >= infoList_.size()) return false;
    // The absolute value counts roots opened in reverse as well, and the small margin treats a
    // ratio almost at 0 as closed. A root that is still moving counts as expanded.
    return std::fabs(infoList_[static_cast<std::size_t>(rootIndex)]->ChildMaskRatio) > 0.001f;
}

// Reaches only a node that has a cell at the moment, and a subIndex of -1 selects the root. The
// selection is not stored here, so a cell bound later has to get its selected look from the update
// handler.
void TreeLoop::SelectCell(int rootIndex, int subIndex, bool isSelected) {
    engine::RectTransform* rt = GetRenderCellRect(rootIndex, subIndex);
    if (rt == nullptr || !Set(cellSelectHandler_.get())) return;
    if (Set(cellSelectHandlerTarget_.get())) {
        cellSelectHandler_->Invoke<void>(cellSelectHandlerTarget_, rt, isSelected);
    } else {
        cellSelectHandler_->Invoke<void>(rt, isSelected);
    }
}

// --- Opening and closing ------------------------------------------------------------------------

TreeRootInfoPtr TreeLoop::RequireRoot(int index, const char* operation) const {
    if (index < 0 || static_cast<std::size_t>(index) >= infoList_.size()) {
        throw std::out_of_range(std::string("TreeLoop.") + operation + ": root index " + std::to_string(index) +
                                " is outside the " + std::to_string(infoList_.size()) + " roots");
    }
    return infoList_[static_cast<std::size_t>(index)];
}

// Callers check the index and stop the root's earlier tween first, since two tweens would write
// the same ratio in turn. The move starts from the present ratio, so reversing halfway does not
// jump.
void TreeLoop::TweenRatio(int index, float end, float duration, CompleteCallback onComplete) {
    TreeRootInfoPtr root = infoList_[static_cast<std::size_t>(index)];
    engine::Ref<TreeLoop> self(this);
    // The tween belongs to the record: a new root list does not stop it. It refreshes the list
    // while the list lives and is killed with it.
    auto tween = mw::tween::Tweens::To<float>(
        [root] { return root->ChildMaskRatio; },
        [root, self](float value) {
            root->ChildMaskRatio = value;
            if (auto* loop = self.Get()) loop->Refresh();
        },
        end, duration);
    tween->SetTarget(engine::Ref<engine::Object>(this));
    // Used only for comparison. Capturing the shared pointer in the tween's own callback would
    // make the tween keep itself alive.
    const mw::tween::Tween* raw = tween.get();
    tween->OnComplete([self, index, raw, onComplete] {
        if (auto* loop = self.Get()) {
            auto it = loop->rootTweenerDict_.find(index);
            // The entry is removed only if it still belongs to this tween; a newer one for the
            // same root must stay registered so that it can be stopped.
            if (it != loop->rootTweenerDict_.end() && it->second.get() == raw) loop->rootTweenerDict_.erase(it);
        }
        // Runs after the entry is gone, so the callback may start a new move of the same root.
        if (onComplete) onComplete();
    });
    rootTweenerDict_[index] = std::move(tween);
}

void TreeLoop::Expand(int index, bool bHasTransition, float expandTime, CompleteCallback onExpandComplete) {
    // Stopped even when no transition follows, or the old tween would overwrite the ratio set
    // below.
    KillTween(index);
    TreeRootInfoPtr root = RequireRoot(index, "Expand");
    if (bHasTransition) {
        TweenRatio(index, 1, expandTime, std::move(onExpandComplete));
        return;
    }
    root->ChildMaskRatio = 1;
    Refresh();
}

// A root opened in reverse goes from -1 up to 0, so its lines leave the way they came.
void TreeLoop::Shrink(int index, bool bHasTransition, float shrinkTime, CompleteCallback onShrinkComplete) {
    KillTween(index);
    TreeRootInfoPtr root = RequireRoot(index, "Shrink");
    if (bHasTransition) {
        TweenRatio(index, 0, shrinkTime, std::move(onShrinkComplete));
        return;
    }
    root->ChildMaskRatio = 0;
    Refresh();
}

void TreeLoop::ExpandReverse(int index, float expandTime, CompleteCallback onExpandComplete) {
    KillTween(index);
    RequireRoot(index, "ExpandReverse");
    // From a normally open root the ratio passes through 0: the children first close, then open
    // again from the last line.
    TweenRatio(index, -1, expandTime, std::move(onExpandComplete));
}

// Sets each root, closing those not named, and refreshes once at the end. Numbers that match no
// root are ignored, unlike in Expand and Shrink, which throw.
void TreeLoop::ExpandOnly(bool bReverse, const std::vector<int>& rootIndexs) {
    for (std::size_t i = 0; i < infoList_.size(); ++i) {
        const bool open = std::find(rootIndexs.begin(), rootIndexs.end(), static_cast<int>(i)) != rootIndexs.end();
        infoList_[i]->ChildMaskRatio = open ? (bReverse ? -1.0f : 1.0f) : 0.0f;
    }
    Refresh();
}

void TreeLoop::KillTween(int rootIndex) {
    auto it = rootTweenerDict_.find(rootIndex);
    if (it == rootTweenerDict_.end()) return;
    // Taken out of the map before Kill, so the map no longer lists the tween if stopping it leads
    // back here, while the local pointer keeps it alive for the call.
    std::shared_ptr<mw::tween::Tween> tween = std::move(it->second);
    rootTweenerDict_.erase(it);
    tween->Kill(false);
}

void TreeLoop::KillAllTween() {
    std::map<int, std::shared_ptr<mw::tween::Tween>> running;
    // Swapped into a local map so that nothing set off by Kill can change the map being walked.
    running.swap(rootTweenerDict_);
    for (auto& [index, tween] : running) tween->Kill(false);
}

// --- Scrolling, clearing, life cycle ------------------------------------------------------------

void TreeLoop::OnScrollRectValueChange(engine::Vector2 /*position*/) {
    // Scrolling leaves the rectangles as they are, so an unforced pass without a new layout is
    // enough.
    if (view_.Ready()) UpdateVisualCells(false);
}

engine::Vector2 TreeLoop::NormalizedScrollPos() const { return view_.Normalized(); }
void TreeLoop::SetNormalizedScrollPos(engine::Vector2 v) { RequireScrollRect().SetNormalizedPosition(v); }
float TreeLoop::HorizontalScrollPixel() const { return view_.Pixel(0); }
void TreeLoop::SetHorizontalScrollPixel(float v) { view_.SetPixel(*this, "TreeLoop", 0, v); }
float TreeLoop::VerticalScrollPixel() const { return view_.Pixel(1); }
void TreeLoop::SetVerticalScrollPixel(float v) { view_.SetPixel(*this, "TreeLoop", 1, v); }

// The records and the initialised state stay, so a forced UpdateCells can fill the list again. The
// cells go after the scroll reset, because a scroll event raised by it could bind some anew.
void TreeLoop::ClearCells() {
    if (auto* s = view_.scroll()) s->SetNormalizedPosition(DefaultScrollPos);
    cells_.DestroyAll();
    KillAllTween();
}

void TreeLoop::Clear() {
    ClearCells();
    allNodeInfoList_.clear();
    // Allows another Init. Unsubscribing belongs with it, since InitCore subscribes again and one
    // scroll would otherwise be handled twice.
    hasInit_ = false;
    view_.Unsubscribe();
    rootUpdateDelegate_ = {};
    nodeUpdateDelegate_ = {};
}

void TreeLoop::OnDestroy() {
    // A running tween must not reach a destroyed list.
    KillAllTween();
    view_.Forget();
}

}  // namespace Framework
