/*
 * Shows a long cyclic list on a ring with a fixed number of cells. The scroll content's position
 * is the source of the ring's angle: a scroll change places the cells at that angle, then binds
 * list items to cells entering the viewport and frees cells leaving it. After a drag, a slow
 * enough ring docks its nearest cell at firstDegree_. Init must succeed once after Awake, and
 * Refresh must supply an item count before anything is bound. Selection is remembered by list
 * index as well as by cell, because an item can return on another cell.
 */
#include "ui/lists/CircleLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "core/CLogger.h"
#include "core/GeometryUtil.h"
#include "core/SceneNodeUtil.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/ui/ScrollRect.h"
#include "ui/lists/CircleLoopTransition.h"

namespace Framework {

namespace {

// Brings k into 0..n-1 for negative values too, where % alone would stay negative: Wrap(-1, 5) is
// 4. n must be positive.
int Wrap(int k, int n) { return ((k % n) + n) % n; }

}  // namespace

// Spreads the cells evenly and links them into a closed ring. Of 6 cells, cell 2 sits at 120
// degrees, and cell 0 has cell 5 before it and cell 1 after it. totalCells must be positive, which
// Init checks.
CircleScrollCell::CircleScrollCell(int index, int totalCells)
    : cellIndex(index),
      degree(360.0f / static_cast<float>(totalCells) * static_cast<float>(index)),
      preCellIndex((index + totalCells - 1) % totalCells),
      nextCellIndex((index + 1) % totalCells) {
    auto* go = engine::SceneObject::Create("cell");
    go->SetLayer(5);
    auto* rt = go->AddComponent<engine::RectTransform>();
    // Pivot and anchors sit in the middle because PlaceCells and Offset take a cell's anchored
    // position as a vector from the ring's centre.
    rt->SetPivot({0.5f, 0.5f});
    rt->SetAnchorMin({0.5f, 0.5f});
    rt->SetAnchorMax({0.5f, 0.5f});
    rt->SetLocalScale({1, 1, 1});
    rt->SetLocalPosition({0, 0, 0});
    rectTransform = engine::Ref<engine::RectTransform>(rt);
}

// --- Set-up ---------------------------------------------------------------------------------------

void CircleLoop::Awake() {
    // A lookup that finds nothing is not reported here. Init refuses to run without the scroll
    // rect, circle or viewport, while a missing transition is accepted and makes docking jump
    // instead of glide.
    scrollRect_ = engine::Ref<engine::ScrollRect>(GetComponent<engine::ScrollRect>());
    circle_ = engine::Ref<engine::RectTransform>(
        SceneNodeUtil::FindOffspringComponent<engine::RectTransform>(&sceneObject(), "Circle"));
    if (auto* c = circle_.Get()) {
        viewPort_ = engine::Ref<engine::RectTransform>(
            SceneNodeUtil::FindOffspringComponent<engine::RectTransform>(&c->sceneObject(), "ViewPort"));
    }
    transition_ = engine::Ref<CircleLoopTransition>(GetComponent<CircleLoopTransition>());
}

// Returns false with an error in the log when it is refused. The callbacks may be empty, since
// each is tested before it is called.
bool CircleLoop::Init(ScrollDir direction, ScrollRotateDir rotateDir, int totalCells, float radius, float cellRadius,
                      CircleCellUpdate updateCallback, CircleCellSelect selectCallback,
                      CircleCellResetSelect resetSelectCallback) {
    // A second ring would double every cell and every report.
    if (hasInit_) {
        CLogger::LogError("CircleLoop can only Initialize once!");
        return false;
    }
    engine::ScrollRect* scroll = scrollRect_.Get();
    engine::RectTransform* circle = circle_.Get();
    if (scroll == nullptr || scroll->content() == nullptr || circle == nullptr || !viewPort_) {
        CLogger::LogError("CircleLoop needs a ScrollRect with a content, \"Circle\" and \"Circle/ViewPort\": " +
                          sceneObject().GetName());
        return false;
    }
    if (totalCells <= 0) {
        CLogger::LogError("CircleLoop needs at least one cell: " + std::to_string(totalCells));
        return false;
    }
    // Set after the checks, so a call refused for a missing node or a bad count can be repeated.
    hasInit_ = true;
    direction_ = direction;
    rotateDir_ = rotateDir;
    totalCells_ = totalCells;
    radius_ = radius;
    cellRadius_ = cellRadius;
    updateCallback_ = std::move(updateCallback);
    selectCallback_ = std::move(selectCallback);
    resetSelectCallback_ = std::move(resetSelectCallback);

    // The handlers hold a Ref instead of a bare pointer and do nothing when it no longer yields
    // the component.
    engine::Ref<CircleLoop> self(this);
    valueChangedListener_ = scroll->onValueChanged().AddListener([self](engine::Vector2) {
        if (auto* loop = self.Get()) loop->OnScrollRectValueChange();
    });
    if (auto* t = transition_.Get()) {
        t->OnTransition = CircleLoopTransition::OnTransitionHandler([self](float degree) {
            if (auto* loop = self.Get()) loop->OnTransition(degree);
        });
        t->OnFinish = CircleLoopTransition::OnFinishHandler([] {});
    }
    // Cells start at their own angle, as for rotation 0: with radius 100 and 4 cells, cell 1 lands
    // at (0, 100). No list item is bound until Refresh.
    for (int i = 0; i < totalCells; ++i) {
        auto cell = std::make_shared<CircleScrollCell>(i, totalCells);
        SceneNodeUtil::AddChildToParent(&circle->sceneObject(), &cell->rect()->sceneObject(),
                                        "cell_" + std::to_string(i));
        const float a = cell->degree * kDegToRad;
        cell->rect()->SetLocalPosition({radius * std::cos(a), radius * std::sin(a), 0});
        listCells_.push_back(std::move(cell));
    }
    return true;
}

// Handles the two tunable numbers and leaves other names to the base class. A value that is not a
// number is rejected and the field keeps its old value.
bool CircleLoop::SetField(std::string_view name, const nlohmann::json& value) {
    float* number = name == "sensitivity" ? &sensitivity : name == "dockMinSpeed" ? &dockMinSpeed : nullptr;
    if (number == nullptr) return Component::SetField(name, value);
    if (!value.is_number()) return false;
    *number = value.get<float>();
    return true;
}

// --- Rotation -------------------------------------------------------------------------------------

float CircleLoop::Rotation() const {
    // The angle is computed from the content position on demand and not stored. With sensitivity
    // 0.5 and a content x of 40, a horizontal ring is at 20 degrees, or -20 when the direction is
    // CCW. Without a content it is 0.
    const engine::ScrollRect* scroll = scrollRect_.Get();
    const engine::RectTransform* content = scroll != nullptr ? scroll->content() : nullptr;
    if (content == nullptr) return 0;
    const engine::Vector2 p = content->anchoredPosition();
    const float r = sensitivity * (direction_ == ScrollDir::Horizontal ? p.x : p.y);
    return rotateDir_ == ScrollRotateDir::CCW ? -r : r;
}

// The inverse of Rotation: 20 degrees at sensitivity 0.5 puts the content at 40, negated for CCW.
// The other axis is kept. A sensitivity of 0 would divide by zero, so the content then stays where
// it is.
void CircleLoop::SetRotation(float r) {
    engine::ScrollRect* scroll = scrollRect_.Get();
    engine::RectTransform* content = scroll != nullptr ? scroll->content() : nullptr;
    if (content == nullptr || sensitivity == 0) return;
    float p = r / sensitivity;
    if (rotateDir_ == ScrollRotateDir::CCW) p = -p;
    content->SetAnchoredPosition(GeometryUtil::ChangeVector2(content->anchoredPosition(), AxisOf(direction_), p));
}

// Moves the cells to angle r without binding or hiding any. A cell with base angle 90 and r = -90
// ends at (radius_, 0).
void CircleLoop::PlaceCells(float r) {
    for (const auto& cell : listCells_) {
        const float a = (cell->degree + r) * kDegToRad;
        if (auto* rt = cell->rect()) rt->SetAnchoredPosition({radius_ * std::cos(a), radius_ * std::sin(a)});
    }
}

// Degrees from the docking angle to the cell, counter-clockwise positive. With firstDegree_ 90 a
// cell at 100 gives 10, and turning the ring by -10 docks it.
float CircleLoop::Offset(const CircleScrollCell& cell) const {
    const engine::RectTransform* rt = cell.rect();
    if (rt == nullptr) return 0;
    const engine::Vector2 p = rt->anchoredPosition();
    return std::atan2(p.y, p.x) * kRadToDeg - firstDegree_;
}

// Accepts -1, the mark for "no cell", and answers null, so the selection reports can pass their
// indices straight in.
engine::RectTransform* CircleLoop::CellRect(int cellIndex) const {
    if (cellIndex < 0 || cellIndex >= static_cast<int>(listCells_.size())) return nullptr;
    return listCells_[static_cast<std::size_t>(cellIndex)]->rect();
}

// --- Refresh and the pass over the cells -----------------------------------------------------------

void CircleLoop::Refresh(int totalNum, float firstDegree, int defaultListIndex, bool needDock, bool dockComplete) {
    // A count of zero or less is ignored and the previous list stays.
    if (totalNum <= 0) return;
    // The cells are cleared before the pass below, because CheckAndUpdate skips a cell that has a
    // list index or is marked as showing.
    for (const auto& cell : listCells_) cell->Clear();
    totalNum_ = totalNum;
    firstDegree_ = firstDegree;
    defaultListIndex_ = defaultListIndex;
    needDock_ = needDock;
    dockComplete_ = dockComplete;
    canDock_ = false;
    // The selection is dropped without a report to the select callback.
    curSelectCellIndex_ = curSelectListIndex_ = preSelectCellIndex_ = preSelectListIndex_ = -1;
    // Turning by firstDegree brings cell 0, whose own angle is 0, to the docking angle. The pass
    // also begins with cell 0, so when it is in view it takes the default list index.
    SetRotation(firstDegree);
    UpdateRotate();
}

void CircleLoop::UpdateRotate() {
    if (totalNum_ <= 0) return;
    // Placing comes first, since the check that follows judges visibility by the cells' new
    // positions.
    PlaceCells(Rotation());
    CheckCellAndUpdate();
}

void CircleLoop::OnScrollRectValueChange() {
    // The ring is brought up to date before docking is considered, because CheckAndDock measures
    // from the cells' positions.
    UpdateRotate();
    CheckAndDock();
}

void CircleLoop::CheckCellAndUpdate() {
    if (listCells_.empty()) return;
    // Outwards from cell 0 in both senses, so each new index continues a neighbour's.
    CheckAndUpdate(*listCells_[0], ScrollRotateDir::CW);
    // With 6 cells the order is 1 and 5, 2 and 4, then 3 twice; the second visit finds that cell
    // already settled. With 5 cells it is 1 and 4, then 2 and 3.
    for (int i = 1, j = totalCells_ - 1; i <= j; ++i, --j) {
        CheckAndUpdate(*listCells_[static_cast<std::size_t>(i)], ScrollRotateDir::CW);
        CheckAndUpdate(*listCells_[static_cast<std::size_t>(j)], ScrollRotateDir::CCW);
    }
}

void CircleLoop::CheckAndUpdate(CircleScrollCell& cell, ScrollRotateDir walk) {
    if (!IsInShowArea(cell)) {
        HideCell(cell);
        return;
    }
    // A cell keeps its item while it stays in view. One that was given no item is also marked as
    // showing, so it is not tried again until it has left the view.
    if (cell.listIndex >= 0 || cell.isShowing) return;
    // Any negative index (a negative default included) means the cell shows nothing.
    cell.listIndex = std::max(GetListIndex(cell, walk), -1);
    if (auto* rt = cell.rect()) rt->sceneObject().SetActive(cell.listIndex >= 0);
    cell.isShowing = true;
    if (!updateCallback_ || cell.listIndex < 0) return;
    // SelectCellByListIndex measures its distances from this cell.
    lastShowCell_ = listCells_[static_cast<std::size_t>(cell.cellIndex)];
    updateCallback_(cell.rect(), cell.listIndex, cell.cellIndex);
    // The selected item has come back into view, perhaps on a different cell. The leading false
    // tells this report from a direct selection, which passes true.
    if (curSelectListIndex_ >= 0 && curSelectListIndex_ == cell.listIndex) {
        preSelectCellIndex_ = -1;
        curSelectCellIndex_ = cell.cellIndex;
        if (selectCallback_) {
            selectCallback_(false, cell.rect(), curSelectCellIndex_, curSelectListIndex_, nullptr, -1,
                            preSelectListIndex_);
        }
    }
}

void CircleLoop::HideCell(CircleScrollCell& cell) {
    // The cell index is tested as well because an empty cell's listIndex of -1 equals
    // curSelectListIndex_ when nothing is selected. The list index stays selected, so
    // CheckAndUpdate can restore the selection when the item returns.
    if (curSelectCellIndex_ >= 0 && curSelectListIndex_ == cell.listIndex) {
        preSelectCellIndex_ = curSelectCellIndex_;
        curSelectCellIndex_ = -1;
        if (selectCallback_) {
            selectCallback_(false, nullptr, -1, curSelectListIndex_, CellRect(preSelectCellIndex_),
                            preSelectCellIndex_, preSelectListIndex_);
        }
    }
    if (auto* rt = cell.rect()) rt->sceneObject().SetActive(false);
    cell.isShowing = false;
    cell.listIndex = -1;
}

bool CircleLoop::IsInShowArea(const CircleScrollCell& cell) const {
    const engine::RectTransform* rt = cell.rect();
    const engine::RectTransform* view = viewPort_.Get();
    if (rt == nullptr || view == nullptr) return false;
    const engine::Vector2 p = rt->anchoredPosition();
    const engine::Vector2 v = view->anchoredPosition();
    // The area grows by the cell radius so that a cell partly in view still counts. A viewport 200
    // wide centred at x = 0 with a cell radius of 30 accepts x strictly between -130 and 130.
    const float hw = GeometryUtil::GetWidth(*view) / 2 + cellRadius_;
    const float hh = GeometryUtil::GetHeight(*view) / 2 + cellRadius_;
    return v.x - hw < p.x && p.x < v.x + hw && v.y - hh < p.y && p.y < v.y + hh;
}

bool CircleLoop::AnyShows(int listIndex) const {
    for (const auto& cell : listCells_) {
        if (cell->listIndex == listIndex) return true;
    }
    return false;
}

// Derives the item from what the neighbours show. With 10 items, a previous cell showing 9 gives
// 0, and a next cell showing 0 gives 9; the previous cell has precedence. The walk direction
// matters when neither neighbour shows an item.
int CircleLoop::GetListIndex(const CircleScrollCell& cell, ScrollRotateDir walk) const {
    const int t = totalNum_;
    const auto at = [this](int i) -> const CircleScrollCell& { return *listCells_[static_cast<std::size_t>(i)]; };
    int result = -1;
    if (const int k = at(cell.preCellIndex).listIndex; k >= 0) {
        result = (k + 1) % t;
    } else if (const int n = at(cell.nextCellIndex).listIndex; n >= 0) {
        result = (n + t - 1) % t;
    } else {
        // Around the ring to the first cell that shows something; back at the start: the default.
        const bool forward = walk == ScrollRotateDir::CCW;
        int i = forward ? cell.nextCellIndex : cell.preCellIndex;
        while (i != cell.cellIndex && at(i).listIndex < 0) i = forward ? at(i).nextCellIndex : at(i).preCellIndex;
        if (i == cell.cellIndex) {
            if (defaultListIndex_ < 0) return defaultListIndex_;
            result = defaultListIndex_;
        } else {
            // Empty cells passed on the way do not count: the index moves by one, as for a direct
            // neighbour.
            const int k = at(i).listIndex;
            result = forward ? (k + t - 1) % t : (k + 1) % t;
        }
    }
    // With fewer items than cells the sequence would wrap onto an item already on the ring; such a
    // cell stays empty instead, so an item is not shown twice.
    return AnyShows(result) ? -1 : result;
}

// --- Docking --------------------------------------------------------------------------------------

void CircleLoop::CheckAndDock() {
    engine::ScrollRect* scroll = scrollRect_.Get();
    // canDock_ is set when a drag ends, so a ring that was just refreshed or is still held does
    // not dock.
    if (!needDock_ || !canDock_ || scroll == nullptr || listCells_.empty()) return;
    // Too fast to dock yet; the next scroll change tries again.
    if (scroll->velocity().Magnitude() >= dockMinSpeed) return;
    const CircleScrollCell* nearest = nullptr;
    float best = 0;
    for (const auto& cell : listCells_) {
        const float o = Offset(*cell);
        // Compares sizes but keeps the sign, which gives the turning direction. On a tie the
        // earlier cell stays chosen.
        if (nearest == nullptr || std::fabs(o) < std::fabs(best)) {
            nearest = cell.get();
            best = o;
        }
    }
    const float r = Rotation();
    // Turning back by the offset docks the cell: at rotation 50 with an offset of 12 the ring goes
    // to 38.
    Dock(r, r - best);
}

void CircleLoop::Dock(float begin, float end) {
    // Cleared first so that scroll changes during the turn do not start another dock; the velocity
    // is zeroed so that leftover scrolling does not pull against it.
    canDock_ = false;
    if (auto* scroll = scrollRect_.Get()) scroll->SetVelocity({0, 0});
    CircleLoopTransition* t = transition_.Get();
    // With docking off or no transition component, the ring jumps to the end angle.
    if (!needDock_ || t == nullptr) {
        PlaceCells(end);
        SetRotation(end);
        return;
    }
    StopDock();
    t->Transition(begin, end, kDockSeconds);
}

// Takes an offset as SelectCellByListIndex returns it, full turns included, and turns the ring by
// its negative.
void CircleLoop::DockOffsetDegreeToFirstDegree(float offsetDegree) {
    const float r = Rotation();
    Dock(r, r - offsetDegree);
}

void CircleLoop::StopDock() {
    if (auto* t = transition_.Get(); needDock_ && t != nullptr) t->Kill(dockComplete_);
}

void CircleLoop::OnTransition(float degree) {
    // Cells and content are both set, so a later Rotation() reads the angle the cells are really
    // at.
    PlaceCells(degree);
    SetRotation(degree);
}

void CircleLoop::OnBeginDrag(engine::PointerEventData&) {
    canDock_ = false;
    StopDock();
}

void CircleLoop::OnEndDrag(engine::PointerEventData&) {
    // A ring released at low speed docks at once; a fast one is left to the scroll changes that
    // follow.
    canDock_ = true;
    CheckAndDock();
}

// --- Selection ------------------------------------------------------------------------------------

float CircleLoop::SelectCellByListIndex(int listIndex) {
    // Selects the item and returns the angle to turn by, but does not turn the ring itself.
    // Selecting the current item again or an index past the end returns 0 and changes nothing; a
    // negative index clears the selection.
    const int t = totalNum_;
    const int n = totalCells_;
    if (listIndex == curSelectListIndex_ || listIndex >= t) return 0;
    if (listIndex < 0) {
        ClearSelectCell();
        return 0;
    }
    // Distances start from the last bound cell, so before any cell was bound there is nothing to
    // measure and no selection is made.
    std::shared_ptr<CircleScrollCell> last = lastShowCell_.lock();
    if (!last || n <= 0) return 0;
    const int l = last->listIndex;
    int a = std::abs(listIndex - l);
    // The list is cyclic, so the shorter way counts: from item 1 to item 9 of 10 is 8 steps up but
    // 2 down, and a becomes 2.
    if (std::abs(t - a) < a) a = std::abs(t - a);

    const CircleScrollCell* chosen = nullptr;
    float offset = 0;
    if (a == 0) {
        chosen = last.get();
    } else {
        for (const auto& cell : listCells_) {
            if (cell->listIndex == listIndex) {
                chosen = cell.get();
                break;
            }
        }
    }
    if (chosen != nullptr) {
        offset = Offset(*chosen);
    } else {
        // No cell shows it: the ring positions it would reach counting up or down from the last bound cell.
        const auto walk = [&](bool forward) {
            // Steps cell and list index together, so c ends on the cell that would carry the item.
            // With 6 cells, 20 items and cell 0 showing item 0, item 8 is 8 steps up, on cell 2,
            // or 12 steps down, on cell 0; up is chosen.
            const CircleScrollCell* c = last.get();
            int k = l;
            for (int steps = 0; steps <= t && k != listIndex; ++steps) {
                c = listCells_[static_cast<std::size_t>(forward ? c->nextCellIndex : c->preCellIndex)].get();
                k = Wrap(forward ? k + 1 : k - 1, t);
            }
            return c;
        };
        // The turn below assumes the cell a steps away, so the shorter walk wins; only walks of
        // the same length go by the smaller offset (backward on a tie).
        const CircleScrollCell* up = walk(true);
        const CircleScrollCell* down = walk(false);
        const float ou = Offset(*up);
        const float od = Offset(*down);
        const int upSteps = Wrap(listIndex - l, t);
        const int downSteps = Wrap(l - listIndex, t);
        if (upSteps != downSteps) {
            chosen = upSteps < downSteps ? up : down;
        } else {
            chosen = std::fabs(ou) < std::fabs(od) ? up : down;
        }
        offset = chosen == up ? ou : od;
    }
    // Offset knows just the cell's present place, so a cell over half a ring away looks nearer
    // from the other side. Five steps up on 6 cells reads as -60 degrees and becomes 300, which is
    // 5 times 60.
    if (static_cast<float>(a % n) > static_cast<float>(n) * 0.5f) offset += offset < 0 ? 360.0f : -360.0f;
    preSelectCellIndex_ = curSelectCellIndex_;
    preSelectListIndex_ = curSelectListIndex_;
    curSelectCellIndex_ = chosen->cellIndex;
    curSelectListIndex_ = listIndex;
    // Adds the whole turns that the cell's position cannot show: 8 steps on 6 cells are one full
    // turn and 2 cells, so 120 becomes 480 degrees.
    const float turns = static_cast<float>(a / n) * 360.0f;
    offset += offset < 0 ? -turns : turns;
    // Reported now if the cell already shows the item; otherwise CheckAndUpdate reports it when
    // the turning ring binds the item.
    if (chosen->listIndex == listIndex && selectCallback_) {
        selectCallback_(true, chosen->rect(), curSelectCellIndex_, curSelectListIndex_,
                        CellRect(preSelectCellIndex_), preSelectCellIndex_, preSelectListIndex_);
    }
    return offset;
}

void CircleLoop::ClearSelectCell() {
    preSelectCellIndex_ = curSelectCellIndex_;
    preSelectListIndex_ = curSelectListIndex_;
    curSelectCellIndex_ = curSelectListIndex_ = -1;
    if (selectCallback_) {
        // Reports like a direct selection, with -1 as the new indices and the former cell's rect,
        // or null if that item was out of view.
        selectCallback_(true, nullptr, -1, -1, CellRect(preSelectCellIndex_), preSelectCellIndex_,
                        preSelectListIndex_);
    }
}

void CircleLoop::UpdateCell(int listIndex) {
    if (listIndex < 0 || !updateCallback_) return;
    for (const auto& cell : listCells_) {
        // Binds an item again in place, for data that changed. An item out of view needs nothing,
        // since the callback runs when it is next bound.
        if (cell->listIndex == listIndex && cell->isShowing) {
            updateCallback_(cell->rect(), listIndex, cell->cellIndex);
            return;
        }
    }
}

void CircleLoop::ResetAllSelectCell() {
    if (listCells_.empty() || !resetSelectCallback_) return;
    // Goes over hidden cells too and leaves the selected indices as they are.
    for (const auto& cell : listCells_) resetSelectCallback_(cell->rect());
}

// --- Teardown -------------------------------------------------------------------------------------

void CircleLoop::Unsubscribe() {
    // Zero marks "no listener", which makes a repeated call harmless; it is set even when the
    // scroll rect is already gone.
    if (valueChangedListener_ != 0) {
        if (auto* s = scrollRect_.Get()) s->onValueChanged().RemoveListener(valueChangedListener_);
        valueChangedListener_ = 0;
    }
}

void CircleLoop::OnDestroy() {
    Unsubscribe();
    // Emptying the callbacks releases whatever they captured. The transition is a component of its
    // own, so its handlers are taken off as well.
    updateCallback_ = {};
    selectCallback_ = {};
    resetSelectCallback_ = {};
    if (auto* t = transition_.Get()) {
        t->OnTransition = {};
        t->OnFinish = {};
    }
    transition_ = {};
}

}  // namespace Framework
