/*
 * Shows a long grid of items with only as many cell objects as the view needs. Init fixes the
 * axis, pitch and callbacks, then SetTotalCellNum sizes the content and forces the first pass;
 * scroll events later run unforced passes. A pass computes the visible range, releases cells that
 * left it, reuses them for indices that entered, and positions them. First bindings wait in
 * renderQueue_, which Update drains over frames, while later ones run at once. Cells move between
 * renderCells_, keyed by item index, and the spare queue unshowCells_.
 */
#include "ui/lists/ScrollRectLoop.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "core/CLogger.h"
#include "core/GeometryUtil.h"
#include "core/SceneNodeUtil.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/ui/ScrollRect.h"
#include "lunex/Stack.h"
#include "ui/lists/ListMath.h"

namespace Framework {

using namespace lists;

namespace {

// Tells a usable script reference from a null or disposed one; it guards the script callbacks and
// their optional target tables.
bool Set(const lunex::LuaBaseRef* ref) { return ref != nullptr && ref->IsAlive(); }

}  // namespace

// --- ScrollCell ---------------------------------------------------------------------------------

ScrollCell::ScrollCell(engine::Vector2 size) {
    // Anchors and pivot all sit at the centre, so the position given to a cell is that of its
    // middle. PositionCell adds half the cell size for that reason.
    auto* go = engine::SceneObject::Create("cell");
    go->SetLayer(5);
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetPivot({0.5f, 0.5f});
    rt->SetAnchorMin({0.5f, 0.5f});
    rt->SetAnchorMax({0.5f, 0.5f});
    rt->SetLocalScale({1, 1, 1});
    rt->SetSizeDelta(size);
    rt->SetLocalPosition({0, 0, 0});
    rectTransform = engine::Ref<engine::RectTransform>(rt);
}

engine::SceneObject* ScrollCell::sceneObject() const {
    auto* rt = rectTransform.Get();
    return rt != nullptr ? &rt->sceneObject() : nullptr;
}

// Records the new index next to the one shown before, so the update callback can tell a recycled
// cell from a rebound one. The scale returns to 1, which means scaling applied from outside, as
// ScrollFocus does, has to be applied again after a cell is placed.
void ScrollCell::UpdateCell(int index, int prev, engine::Vector3 targetPos) {
    cellIndex = index;
    prevIndex = prev;
    if (auto* rt = rectTransform.Get()) {
        rt->sceneObject().SetName("cell" + std::to_string(index));
        rt->SetLocalPosition(targetPos);
        rt->SetLocalScale({1, 1, 1});
    }
    // Counts placements; CellEnqueueOrDelegateUpdate uses it to tell a first binding, which is
    // queued, from later ones, which run immediately.
    ++updateCount;
}

// --- ScrollRectLoop: set-up ---------------------------------------------------------------------

ScrollRectLoop* ScrollRectLoop::Get(engine::SceneObject* go) { return SceneNodeUtil::AddComponentOnce<ScrollRectLoop>(go); }

void ScrollRectLoop::Awake() { Wake(); }

// Reached from Awake and from RequireScrollRect, so the list also works when it is used before its
// Awake has run. Once the scroll view is found, further calls do nothing.
void ScrollRectLoop::Wake() {
    if (scrollRect_) return;
    rectTransform_ = engine::Ref<engine::RectTransform>(GetComponent<engine::RectTransform>());
    scrollRect_ = engine::Ref<engine::ScrollRect>(GetComponent<engine::ScrollRect>());
    if (auto* s = scrollRect_.Get()) contentTransform_ = engine::Ref<engine::RectTransform>(s->content());
}

// Gate for code that dereferences the rectangles: after it returns, the scroll view, its content
// and the list's own rectangle all exist. Otherwise it throws std::logic_error.
engine::ScrollRect& ScrollRectLoop::RequireScrollRect() {
    Wake();
    auto* s = scrollRect_.Get();
    if (s == nullptr || !contentTransform_ || !rectTransform_) {
        throw std::logic_error("ScrollRectLoop needs a ScrollRect with a content rectangle on its scene object");
    }
    return *s;
}

// Shared part of both Init overloads. It refuses a second initialisation until Clear has reset
// hasInit_, and it lays out no cells: that takes a SetTotalCellNum call afterwards.
bool ScrollRectLoop::InitCore(ScrollDir direction, engine::Vector2 cellSize, engine::Vector2 cellSpacing) {
    engine::ScrollRect& scroll = RequireScrollRect();
    if (hasInit_) {
        CLogger::LogError("ScrollRectLoop can only Initialize once!");
        return false;
    }
    direction_ = direction;
    cellSize_ = cellSize;
    cellSpacing_ = cellSpacing;
    hasInit_ = true;
    cellSizeAndSpace_ = {cellSize.x + cellSpacing.x, cellSize.y + cellSpacing.y};
    const engine::Vector2 view = GeometryUtil::GetSize(*rectTransform_);
    // Number of cells that fit the view on each axis, partial ones included: a view 400 wide with
    // a pitch of 110 gives 4. TotalPage uses this size, which is measured only here.
    visualRankCellNum_ = {static_cast<float>(CeilDiv(view.x, cellSizeAndSpace_.x)),
                          static_cast<float>(CeilDiv(view.y, cellSizeAndSpace_.y))};
    // Drops an earlier subscription first, so one scroll change never reaches this list twice.
    Unsubscribe();
    engine::Ref<ScrollRectLoop> self(this);
    valueChangedListener_ = scroll.onValueChanged().AddListener([self](engine::Vector2 p) {
        if (auto* loop = self.Get()) loop->OnScrollRectValueChange(p);
    });
    scroll.SetHorizontal(direction == ScrollDir::Horizontal);
    scroll.SetVertical(direction == ScrollDir::Vertical);
    return true;
}

void ScrollRectLoop::StoreSpacing(SortType sortType, float startSpacing, float endSpacing) {
    sortType_ = sortType;
    startSpacing_ = startSpacing;
    endSpacing_ = endSpacing;
}

bool ScrollRectLoop::Init(ScrollDir direction, engine::Vector2 cellSize, engine::Vector2 cellSpacing,
                          CellUpdateDelegate cellUpdate, CellSelectDelegate cellSelect, SortType sortType,
                          float startSpacing, float endSpacing) {
    // Callbacks are stored only after InitCore accepts, so a rejected second call leaves the first
    // set in place.
    if (!InitCore(direction, cellSize, cellSpacing)) return false;
    cellUpdateDelegate_ = std::move(cellUpdate);
    cellSelectDelegate_ = std::move(cellSelect);
    StoreSpacing(sortType, startSpacing, endSpacing);
    return true;
}

bool ScrollRectLoop::Init(ScrollDir direction, float cellWidth, float cellHeight, float cellSpacingH,
                          float cellSpacingV, lunex::LuaFunctionPtr cellUpdateHandler,
                          lunex::LuaTablePtr cellUpdateTarget, lunex::LuaFunctionPtr cellSelectHandler,
                          lunex::LuaTablePtr cellSelectTarget, SortType sortType, float startSpacing,
                          float endSpacing) {
    if (!InitCore(direction, {cellWidth, cellHeight}, {cellSpacingH, cellSpacingV})) return false;
    cellUpdateHandler_ = std::move(cellUpdateHandler);
    cellUpdateHandlerTarget_ = std::move(cellUpdateTarget);
    cellSelectHandler_ = std::move(cellSelectHandler);
    cellSelectHandlerTarget_ = std::move(cellSelectTarget);
    StoreSpacing(sortType, startSpacing, endSpacing);
    return true;
}

// Sizes the cross axis for exactly the requested cells per line. Three cells of 100 with spacing
// 10 give 3 * 110 - 10 = 320, and SetTotalCellNum later gets three back as the ceiling of 320 /
// 110. It must run before Init, which measures the view.
void ScrollRectLoop::_InitFix(ScrollDir direction, engine::Vector2 cellSize, engine::Vector2 cellSpacing,
                              int fixNumEachLine) {
    RequireScrollRect();
    const int c = CrossAxisOf(direction);
    const float size = c == 0 ? cellSize.x : cellSize.y;
    const float spacing = c == 0 ? cellSpacing.x : cellSpacing.y;
    const float s = static_cast<float>(fixNumEachLine) * (size + spacing) - spacing;
    GeometryUtil::SetSize(*contentTransform_, c, s);
    GeometryUtil::SetSize(*rectTransform_, c, s);
}

bool ScrollRectLoop::InitFix(ScrollDir direction, engine::Vector2 cellSize, engine::Vector2 cellSpacing,
                             int fixNumEachLine, CellUpdateDelegate cellUpdate, CellSelectDelegate cellSelect,
                             SortType sortType, float startSpacing, float endSpacing) {
    _InitFix(direction, cellSize, cellSpacing, fixNumEachLine);
    return Init(direction, cellSize, cellSpacing, std::move(cellUpdate), std::move(cellSelect), sortType,
                startSpacing, endSpacing);
}

bool ScrollRectLoop::InitFix(ScrollDir direction, float cellWidth, float cellHeight, float cellSpacingH,
                             float cellSpacingV, int fixNumEachLine, lunex::LuaFunctionPtr cellUpdateHandler,
                             lunex::LuaTablePtr cellUpdateTarget, lunex::LuaFunctionPtr cellSelectHandler,
                             lunex::LuaTablePtr cellSelectTarget, SortType sortType, float startSpacing,
                             float endSpacing) {
    _InitFix(direction, {cellWidth, cellHeight}, {cellSpacingH, cellSpacingV}, fixNumEachLine);
    return Init(direction, cellWidth, cellHeight, cellSpacingH, cellSpacingV, std::move(cellUpdateHandler),
                std::move(cellUpdateTarget), std::move(cellSelectHandler), std::move(cellSelectTarget), sortType,
                startSpacing, endSpacing);
}

void ScrollRectLoop::SetCellsUpdateFinishHandler(lunex::LuaFunctionPtr handler, lunex::LuaTablePtr target) {
    cellsUpdateFinishHandler_ = std::move(handler);
    cellsUpdateFinishHandlerTarget_ = std::move(target);
}

// --- Item count and the visible range -----------------------------------------------------------

void ScrollRectLoop::SetTotalCellNum(int n) {
    // Stored even before Init, but Init doesn't lay anything out from it, so the count has to be
    // set again afterwards.
    totalCellNum_ = n;
    if (!hasInit_) return;  // no pitch yet: nothing to lay out
    RequireScrollRect();
    const int m = AxisOf(direction_);
    const int c = CrossAxisOf(direction_);
    const float pitchM = m == 0 ? cellSizeAndSpace_.x : cellSizeAndSpace_.y;
    const float pitchC = c == 0 ? cellSizeAndSpace_.x : cellSizeAndSpace_.y;
    const float spacingM = m == 0 ? cellSpacing_.x : cellSpacing_.y;
    const int cross = CeilDiv(GeometryUtil::GetSize(*contentTransform_, c), pitchC);
    // A cross count of 0 (content narrower than one pitch) gives no lines at all.
    const int lines = cross > 0 ? CeilDiv(static_cast<double>(std::max(n, 0)), cross) : 0;
    if (c == 0) {
        rankCellNum_ = {static_cast<float>(cross), static_cast<float>(lines)};
    } else {
        rankCellNum_ = {static_cast<float>(lines), static_cast<float>(cross)};
    }
    // The last line has no trailing gap, hence the subtracted spacing. Ten items at three per line
    // need 4 lines; with pitch 110 and spacing 10 the length is 430 plus the start and end
    // spacing.
    GeometryUtil::SetSize(*contentTransform_, m,
                          pitchM * static_cast<float>(lines) - spacingM + startSpacing_ + endSpacing_);
    // Forced, because a new count can change which indices exist while the visible range stays the
    // same.
    UpdateCells(true);
}

// Entry point for every layout pass. Passes never nest, since they share the member key lists;
// requests made meanwhile are merged into one, forced if any of them was.
void ScrollRectLoop::UpdateCells(bool forceUpdate) {
    if (!hasInit_) return;
    if (inPass_) {
        // A callback of the running pass (a bind that grows the item count, say) asked for
        // another: it runs once this one has finished with its key lists.
        passAgain_ = true;
        passAgainForced_ = passAgainForced_ || forceUpdate;
        return;
    }
    // Clears the flags in its destructor, so an exception from a callback can't leave the list
    // believing that a pass is still running.
    struct PassScope {
        ScrollRectLoop& self;
        explicit PassScope(ScrollRectLoop& s) : self(s) { self.inPass_ = true; }
        ~PassScope() { self.inPass_ = self.passAgain_ = self.passAgainForced_ = false; }
    } scope(*this);
    VisibleRangePass(forceUpdate);
    // hasInit_ is tested again because a callback may have called Clear. The limit stops callbacks
    // that request another pass each time from looping forever.
    for (int again = 0; passAgain_ && hasInit_; ++again) {
        if (again == kMaxRepeatedPasses) {
            CLogger::LogError("ScrollRectLoop: the cell callbacks keep asking for new passes; stopped after " +
                              std::to_string(kMaxRepeatedPasses));
            break;
        }
        // Read and reset before the pass, so requests raised during it are seen by the next round.
        const bool force = passAgainForced_;
        passAgain_ = passAgainForced_ = false;
        VisibleRangePass(force);
    }
}

// Converts the scroll position into half-open line and column ranges. With content 1000 high, a
// view of 400, y at 0.5, no start spacing and a pitch of 100, the offset is 300, so rows 3 up to
// but excluding 7 are visible.
void ScrollRectLoop::VisibleRangePass(bool forceUpdate) {
    engine::ScrollRect& scroll = RequireScrollRect();
    const engine::Vector2 norm = scroll.normalizedPosition();
    const engine::Vector2 content = GeometryUtil::GetSize(*contentTransform_);
    const engine::Vector2 view = GeometryUtil::GetSize(*rectTransform_);
    float px = norm.x * (content.x - view.x);
    // The vertical normalised position is 1 at the top, so it is flipped to measure downwards from
    // the first row.
    float py = (1 - norm.y) * (content.y - view.y);
    // Start spacing lies before the first cell, so it is taken off on the scroll axis to measure
    // from the grid itself. The offset may become negative; keys below 0 are dropped later.
    if (direction_ == ScrollDir::Horizontal) px -= startSpacing_;
    if (direction_ == ScrollDir::Vertical) py -= startSpacing_;
    const int xFrom = FloorDiv(px, cellSizeAndSpace_.x);
    const int xTo = CeilDiv(px + view.x, cellSizeAndSpace_.x);
    const int yFrom = FloorDiv(py, cellSizeAndSpace_.y);
    const int yTo = CeilDiv(py + view.y, cellSizeAndSpace_.y);
    // Scrolling within the same cells changes nothing in the range, so an unforced pass ends here
    // without touching any cell.
    if (!forceUpdate && xFrom == xFromCache_ && xTo == xToCache_ && yFrom == yFromCache_ && yTo == yToCache_) return;
    CalcAndUpdateVisualCells(xFrom, xTo, yFrom, yTo, forceUpdate);
    RemoveUnVisualCells();
    xFromCache_ = xFrom;
    xToCache_ = xTo;
    yFromCache_ = yFrom;
    yToCache_ = yTo;
}

// Splits the visible keys into those already shown and those still needed, then releases and
// recycles. Release comes first so that cells leaving the view serve the ones entering in the same
// pass.
void ScrollRectLoop::CalcAndUpdateVisualCells(int xFrom, int xTo, int yFrom, int yTo, bool forceUpdate) {
    unUseKeys_.clear();
    needKeys_.clear();
    hasKeys_.clear();
    const int nx = xTo - xFrom;
    const int ny = yTo - yFrom;
    for (int y = yFrom; y < yTo; ++y) {
        for (int x = xFrom; x < xTo; ++x) {
            // On a vertical list, row 2, column 1 with three columns gives key 2 * 3 + 1 = 7. The
            // range across the scroll axis stands for the line length, so it has to start at 0 and
            // cover a whole line. The 64-bit product avoids int overflow.
            const long long wide = direction_ == ScrollDir::Vertical ? static_cast<long long>(y) * nx + x
                                                                    : static_cast<long long>(x) * ny + y;
            // Drops places before the first item and the empty ones of an incomplete last line.
            if (wide < 0 || wide >= totalCellNum_) continue;
            const int key = static_cast<int>(wide);
            auto it = renderCells_.find(key);
            if (it != renderCells_.end()) {
                hasKeys_.push_back(key);
                // Passing the key as its own previous index tells the callback that the cell is
                // rebound, not recycled.
                if (forceUpdate) PositionCell(nx, ny, key, *it->second, key);
            } else {
                needKeys_.push_back(key);
            }
        }
    }
    // Keys are collected first and erased afterwards, since erasing from the map inside this loop
    // would invalidate its iterator.
    for (const auto& [key, cell] : renderCells_) {
        if (std::find(hasKeys_.begin(), hasKeys_.end(), key) == hasKeys_.end()) unUseKeys_.push_back(key);
    }
    for (int key : unUseKeys_) {
        auto it = renderCells_.find(key);
        unshowCells_.push_back(it->second);
        renderCells_.erase(it);
    }
    for (int key : needKeys_) {
        std::shared_ptr<ScrollCell> cell = GetCellInstance();
        // The cell must be in the map before PositionCell runs, because that method looks it up by
        // index before binding it.
        renderCells_[key] = cell;
        // Read now, because PositionCell overwrites cellIndex with the new key.
        const int prev = cell->cellIndex;
        if (auto* go = cell->sceneObject()) SceneNodeUtil::AddChildToParent(&contentTransform_->sceneObject(), go, {});
        PositionCell(nx, ny, key, *cell, prev);
    }
    if (sortType_ != SortType::None) SortCells();
}

// Spares are deactivated only after reuse, so a cell recycled within the pass isn't switched off
// and on again.
void ScrollRectLoop::RemoveUnVisualCells() {
    for (const auto& cell : unshowCells_) {
        if (auto* go = cell->sceneObject()) go->SetActive(false);
    }
}

// Takes the spare that has waited longest and reactivates it; a new scene object is created only
// when no spare is left.
std::shared_ptr<ScrollCell> ScrollRectLoop::GetCellInstance() {
    if (!unshowCells_.empty()) {
        std::shared_ptr<ScrollCell> cell = unshowCells_.front();
        unshowCells_.pop_front();
        if (auto* go = cell->sceneObject()) go->SetActive(true);
        return cell;
    }
    return std::make_shared<ScrollCell>(cellSize_);
}

// Turns a key back into row and column, the inverse of the key calculation: key 7 with three
// columns is row 2, column 1. Cells of 100 by 50 with spacing 10 then sit at x = 110 + 50 = 160
// and y = -25 - 120 = -145. The parent's origin is therefore taken as the grid's top left corner,
// with y falling downwards.
void ScrollRectLoop::PositionCell(int nx, int ny, int index, ScrollCell& cell, int prevIndex) {
    int row = index;
    int column = index;
    // With an empty range on either axis the index serves as both row and column, which avoids a
    // division by zero.
    if (nx != 0 && ny != 0) {
        if (direction_ == ScrollDir::Vertical) {
            row = index / nx;
            column = index % nx;
        } else {
            column = index / ny;
            row = index % ny;
        }
    }
    engine::Vector2 size = cellSize_;
    if (auto* rt = cell.rectTransform.Get()) size = GeometryUtil::GetSize(*rt);
    float x = static_cast<float>(column) * cellSizeAndSpace_.x + size.x * 0.5f;
    float y = -size.y * 0.5f - static_cast<float>(row) * cellSizeAndSpace_.y;
    if (direction_ == ScrollDir::Horizontal) x += startSpacing_;
    if (direction_ == ScrollDir::Vertical) y -= startSpacing_;
    cell.UpdateCell(index, prevIndex, {x, y, 0});
    // The shared pointer lives in renderCells_ (or the queue); find it to enqueue by identity.
    auto it = renderCells_.find(index);
    if (it != renderCells_.end() && it->second.get() == &cell) CellEnqueueOrDelegateUpdate(it->second);
}

// A cell placed more than once is bound immediately, so recycled cells don't show old content
// while scrolling. First bindings are queued, at most once per cell, to spread the cost of filling
// a new list.
void ScrollRectLoop::CellEnqueueOrDelegateUpdate(const std::shared_ptr<ScrollCell>& cell) {
    if (cell->updateCount > 1) {
        DelegateUpdate(*cell);
        return;
    }
    if (std::find(renderQueue_.begin(), renderQueue_.end(), cell) == renderQueue_.end()) renderQueue_.push_back(cell);
}

// Native and script callbacks both run if both are set. The script form gets its target table
// first when that table is alive.
void ScrollRectLoop::DelegateUpdate(ScrollCell& cell) {
    engine::RectTransform* rt = cell.rectTransform.Get();
    if (cellUpdateDelegate_) cellUpdateDelegate_(rt, cell.cellIndex, cell.prevIndex);
    if (Set(cellUpdateHandler_.get())) {
        if (Set(cellUpdateHandlerTarget_.get())) {
            cellUpdateHandler_->Invoke<void>(cellUpdateHandlerTarget_, rt, cell.cellIndex, cell.prevIndex);
        } else {
            cellUpdateHandler_->Invoke<void>(rt, cell.cellIndex, cell.prevIndex);
        }
    }
}

// Sibling order follows the item index: ascending for Up, descending otherwise. Recycling leaves
// siblings in arbitrary order, so this runs after each pass that changes or forces cells.
void ScrollRectLoop::SortCells() {
    std::vector<ScrollCell*> cells;
    cells.reserve(renderCells_.size());
    for (const auto& [key, cell] : renderCells_) cells.push_back(cell.get());
    if (sortType_ == SortType::Up) {
        std::sort(cells.begin(), cells.end(), [](auto* a, auto* b) { return a->cellIndex < b->cellIndex; });
    } else {
        std::sort(cells.begin(), cells.end(), [](auto* a, auto* b) { return a->cellIndex > b->cellIndex; });
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (auto* rt = cells[i]->rectTransform.Get()) rt->SetSiblingIndex(static_cast<int>(i));
    }
}

// --- Rebinding, selection, the drain ------------------------------------------------------------

void ScrollRectLoop::UpdateCell(int cellIndex) {
    auto it = renderCells_.find(cellIndex);
    if (it == renderCells_.end()) return;
    std::shared_ptr<ScrollCell> cell = it->second;
    cell->prevIndex = cell->cellIndex;
    CellEnqueueOrDelegateUpdate(cell);
}

void ScrollRectLoop::UpdateVisualCells() {
    // Works on a copy, because a callback may change renderCells_ while the cells are being
    // rebound.
    std::vector<std::shared_ptr<ScrollCell>> cells;
    for (const auto& [key, cell] : renderCells_) cells.push_back(cell);
    for (const auto& cell : cells) {
        cell->prevIndex = cell->cellIndex;
        CellEnqueueOrDelegateUpdate(cell);
    }
}

engine::RectTransform* ScrollRectLoop::GetRenderCellRect(int cellIndex) const {
    auto it = renderCells_.find(cellIndex);
    return it != renderCells_.end() ? it->second->rectTransform.Get() : nullptr;
}

void ScrollRectLoop::SelectCell(int index, bool isSelected) {
    auto it = renderCells_.find(index);
    if (it != renderCells_.end() &&
        std::find(renderQueue_.begin(), renderQueue_.end(), it->second) != renderQueue_.end()) {
        return;  // its first binding is still pending; the update callback applies selection
    }
    SelectUpdate(index, isSelected);
}

// For an index that isn't on screen the callbacks still run, with a null rectangle, so they must
// accept one.
void ScrollRectLoop::SelectUpdate(int index, bool isSelected) {
    engine::RectTransform* rt = GetRenderCellRect(index);
    if (cellSelectDelegate_) cellSelectDelegate_(rt, isSelected);
    if (Set(cellSelectHandler_.get())) {
        if (Set(cellSelectHandlerTarget_.get())) {
            cellSelectHandler_->Invoke<void>(cellSelectHandlerTarget_, rt, isSelected);
        } else {
            cellSelectHandler_->Invoke<void>(rt, isSelected);
        }
    }
}

void ScrollRectLoop::Update() { DrainQueue(); }

// Binds queued cells within a frame budget. With frameUpdateCellCount at 5, five cells are bound
// however long they take, and a sixth only while the elapsed time is below kFrameBudgetSeconds. At
// least one is handled per call, so the queue always advances.
void ScrollRectLoop::DrainQueue() {
    const double t0 = engine::Time::realtimeSinceStartup();
    const std::size_t queued = renderQueue_.size();
    int k = 0;
    while (!renderQueue_.empty()) {
        if (enableSeparateFrameUpdate) {
            const int next = k + 1;
            if (k != 0 && next > frameUpdateCellCount &&
                engine::Time::realtimeSinceStartup() - t0 >= kFrameBudgetSeconds) {
                break;
            }
            k = next;
        }
        // The copied pointer keeps the cell alive if its callback clears the list.
        std::shared_ptr<ScrollCell> cell = renderQueue_.front();
        renderQueue_.pop_front();
        engine::SceneObject* go = cell->sceneObject();
        // Cells that are inactive by now leave the queue unbound; a spare is bound when it is next
        // placed.
        if (go != nullptr && go->activeInHierarchy()) DelegateUpdate(*cell);
    }
    // Reports completion only when this call started with queued cells and emptied the queue, so
    // idle frames stay silent.
    if (queued >= 1 && renderQueue_.empty() && Set(cellsUpdateFinishHandler_.get())) {
        if (Set(cellsUpdateFinishHandlerTarget_.get())) {
            cellsUpdateFinishHandler_->Invoke<void>(cellsUpdateFinishHandlerTarget_);
        } else {
            cellsUpdateFinishHandler_->Invoke<void>();
        }
    }
}

// --- Scroll events, clearing, life cycle --------------------------------------------------------

void ScrollRectLoop::OnScrollRectValueChange(engine::Vector2 /*position*/) {
    // The event's position is ignored, as the pass reads the current one from the scroll view.
    if (hasInit_ && totalCellNum_ > 0) UpdateCells(false);
}

void ScrollRectLoop::OnBeginDrag(engine::PointerEventData& eventData) {
    if (BeginDragCallback) BeginDragCallback(eventData.Share());
}

void ScrollRectLoop::OnEndDrag(engine::PointerEventData& eventData) {
    if (EndDragCallback) EndDragCallback(eventData.Share());
}

bool ScrollRectLoop::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "enableSeparateFrameUpdate") {
        if (!value.is_boolean()) return false;
        enableSeparateFrameUpdate = value.get<bool>();
        return true;
    }
    if (name == "frameUpdateCellCount") {
        if (!value.is_number_integer()) return false;
        const auto n = value.get<std::int64_t>();
        // The range is tested on the 64-bit value before it is narrowed to int.
        if (n < INT_MIN || n > INT_MAX) return false;
        frameUpdateCellCount = static_cast<int>(n);
        return true;
    }
    return Component::SetField(name, value);
}

void ScrollRectLoop::OnDisable() {
    // While the scene is torn down the scroll view may already be gone: nothing to rewind then.
    auto* s = scrollRect_.Get();
    if (s == nullptr || !contentTransform_ || !rectTransform_) return;
    // Rewinds to the default position, and the unforced pass below then lays out the cells there
    // if the range has changed.
    s->SetNormalizedPosition(DefaultScrollPos);
    UpdateCells(false);
}

// Destroys both shown and spare cells but keeps the item count and the callbacks, so a later pass
// can build the list again.
void ScrollRectLoop::ClearCells() {
    // Rewinding comes first: if it triggers a scroll event, that pass still works on the old cells
    // before they are destroyed.
    if (auto* s = scrollRect_.Get()) s->SetNormalizedPosition(DefaultScrollPos);
    for (const auto& [key, cell] : renderCells_) {
        if (auto* rt = cell->rectTransform.Get()) rt->SetParent(nullptr, false);
        SceneNodeUtil::Destroy(cell->sceneObject());
    }
    for (const auto& cell : unshowCells_) SceneNodeUtil::Destroy(cell->sceneObject());
    renderCells_.clear();
    unshowCells_.clear();
    renderQueue_.clear();
    // The old range is forgotten, so that the next unforced pass doesn't skip its work as
    // unchanged.
    xFromCache_ = yFromCache_ = xToCache_ = yToCache_ = -1;
    // Cleared from a callback of a running pass: that pass goes on with new cells, so lay them
    // out again afterwards.
    if (inPass_) passAgain_ = passAgainForced_ = true;
}

// Also ends the initialised state, which makes Init possible again with another direction or cell
// size.
void ScrollRectLoop::Clear() {
    ClearCells();
    Unsubscribe();
    hasInit_ = false;
    cellUpdateDelegate_ = {};
}

void ScrollRectLoop::Unsubscribe() {
    if (valueChangedListener_ != 0) {
        if (auto* s = scrollRect_.Get()) s->onValueChanged().RemoveListener(valueChangedListener_);
        valueChangedListener_ = 0;
    }
}

void ScrollRectLoop::OnDestroy() {
    // Has to precede the resets, since the listener is removed through scrollRect_.
    Unsubscribe();
    scrollRect_.Reset();
    contentTransform_.Reset();
    rectTransform_.Reset();
}

// --- Position views -----------------------------------------------------------------------------

float ScrollRectLoop::ScrollableLength(int axis) const {
    if (!contentTransform_ || !rectTransform_) return 0;
    return GeometryUtil::GetSize(*contentTransform_, axis) - GeometryUtil::GetSize(*rectTransform_, axis);
}

engine::Vector2 ScrollRectLoop::NormalizedScrollPos() const {
    auto* s = scrollRect_.Get();
    return s != nullptr ? s->normalizedPosition() : DefaultScrollPos;
}

void ScrollRectLoop::SetNormalizedScrollPos(engine::Vector2 v) {
    RequireScrollRect().SetNormalizedPosition(v);
}

float ScrollRectLoop::HorizontalScrollPixel() const { return NormalizedScrollPos().x * ScrollableLength(0); }

void ScrollRectLoop::SetHorizontalScrollPixel(float v) {
    engine::ScrollRect& s = RequireScrollRect();
    const float range = ScrollableLength(0);
    // Content that fits the view has no scrollable length: the start is the only position.
    s.SetHorizontalNormalizedPosition(range > 0 ? Clamp01(v / range) : 0.0f);
}

float ScrollRectLoop::VerticalScrollPixel() const { return (1 - NormalizedScrollPos().y) * ScrollableLength(1); }

// The inverse of VerticalScrollPixel: with a range of 600, pixel 150 becomes 1 - 0.25 = 0.75.
// Values outside the range are clamped, and content that fits stays at the top.
void ScrollRectLoop::SetVerticalScrollPixel(float v) {
    engine::ScrollRect& s = RequireScrollRect();
    const float range = ScrollableLength(1);
    s.SetVerticalNormalizedPosition(range > 0 ? Clamp01(1 - v / range) : 1.0f);
}

// Runs from 0 at the first item to 1 at the end on either axis, which lets the page and index
// views share one formula.
float ScrollRectLoop::StartProgress() const {
    const engine::Vector2 n = NormalizedScrollPos();
    return direction_ == ScrollDir::Horizontal ? n.x : 1 - n.y;
}

// Counts from 1 and rounds to the nearest page. Scrolled by 250 in a view of 400 the quotient is
// 0.625, giving page 2; exactly half a page rounds to 0 and stays on page 1.
int ScrollRectLoop::CurrPage() const {
    const int m = AxisOf(direction_);
    const float view = rectTransform_ ? GeometryUtil::GetSize(*rectTransform_, m) : 0.0f;
    if (view == 0) return 1;
    return RoundEven(static_cast<double>(StartProgress()) * ScrollableLength(m) / view) + 1;
}

// First item of the line nearest to the start of the view, by rounding and not by flooring: 260
// pixels at pitch 100 with three cells per line gives 3 * 3 = 9.
int ScrollRectLoop::FirstVisualCellIndex() const {
    const int m = AxisOf(direction_);
    const int c = CrossAxisOf(direction_);
    const float pitch = m == 0 ? cellSizeAndSpace_.x : cellSizeAndSpace_.y;
    const float cross = c == 0 ? rankCellNum_.x : rankCellNum_.y;
    if (pitch == 0) return 0;
    return static_cast<int>(cross) * RoundEven(static_cast<double>(StartProgress()) * ScrollableLength(m) / pitch);
}

// A page is the whole cell grid counted at Init. With 3 by 4 cells, 25 items need 3 pages.
int ScrollRectLoop::TotalPage() const {
    const double perPage = static_cast<double>(visualRankCellNum_.x) * visualRankCellNum_.y;
    if (perPage <= 0) return 0;  // not initialised: no page size yet
    return CeilDiv(totalCellNum_, perPage);
}

}  // namespace Framework
