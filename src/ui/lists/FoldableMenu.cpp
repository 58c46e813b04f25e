/*
 * Builds a two-level menu inside a scroll view's content: a column of parent rows, each with child
 * rows that fold up beneath it. BuildMenu makes the parent rows, and the ParentFoldableMenu on
 * each row makes, fades and moves its children, while FoldableMenu moves the rows, sizes the
 * content and scrolls. A change of folding must come before UpdateScroll, which lays out the
 * column from the rows' folded states. A move is kept as origins, targets and a start time, and
 * the two Update methods interpolate between them until nothing is left to move. Indexes are
 * 0-based here, but handlers receive them 1-based.
 */
#include "ui/lists/FoldableMenu.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "core/GeometryUtil.h"
#include "core/SceneNodeUtil.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ScrollRect.h"
#include "ui/lists/ListMath.h"

namespace Kiv {

using engine::Vector3;
using Framework::GeometryUtil;
using Framework::SceneNodeUtil;

namespace {

bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

Vector3 Lerp(Vector3 a, Vector3 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t}; }

// The animation's progress: 1 at once for a duration that is not above zero.
float ProgressSince(double start, float duration) {
    // The negated test also catches NaN. With a duration of 0.3 and a start 0.15 seconds ago the
    // result is 0.5. The difference is taken in double and cast afterwards, so a long running time
    // does not coarsen the steps.
    if (!(duration > 0)) return 1;
    return Framework::lists::Clamp01(static_cast<float>((engine::Time::time() - start) / duration));
}

engine::RectTransform* NewRect(const std::string& name, engine::Transform& parent) {
    auto* go = engine::SceneObject::Create(name);
    // The layer is taken from the parent; pivot, scale and position are left to the caller.
    go->SetLayer(parent.sceneObject().layer());
    go->transform().SetParent(&parent, false);
    return go->AddComponent<engine::RectTransform>();
}

}  // namespace

// --- ParentFoldableMenu ---------------------------------------------------------------------------

engine::RectTransform* ParentFoldableMenu::ChildRect(int i) const {
    return i >= 0 && i < count_ ? childRects_[static_cast<std::size_t>(i)].Get() : nullptr;
}

engine::CanvasGroup* ParentFoldableMenu::ChildGroup(int i) const {
    return i >= 0 && i < count_ ? childCanvasGroups_[static_cast<std::size_t>(i)].Get() : nullptr;
}

// Positions are relative to the middle of the child block. With three children at a pitch of 40,
// the unfolded y values are 40, 0 and -40. Folded, all three lie at 40, the place of child 0, so
// child 0 fades but does not move.
Vector3 ParentFoldableMenu::ChildTarget(int i, bool unfolded) const {
    const float half = static_cast<float>(count_ - 1) / 2;
    const float k = unfolded ? half - static_cast<float>(i) : half;
    return {childOffset_.x * k, childOffset_.y * k, childOffset_.z * k};
}

// The count must not be negative, since it sizes the vectors below; BuildMenu checks that before
// it makes a row. The row must already have its height, because the child block is placed from it.
void ParentFoldableMenu::Init(int count, float childHeight, float childSpaceHeight, MenuHandler childBuild,
                              MenuHandler childSelect, MenuHandler unfold, int index, float duration) {
    childSelect_ = std::move(childSelect);
    unfold_ = std::move(unfold);
    index_ = index;
    count_ = count;
    animDuration_ = duration;
    childOffset_ = {0, childHeight + childSpaceHeight, 0};
    auto* row = GetComponent<engine::RectTransform>();
    const float h = row != nullptr ? GeometryUtil::GetHeight(*row) : 0;
    engine::RectTransform* menu = NewRect("childMenu", transform());
    menu->SetPivot({0.5f, 0.5f});
    menu->SetLocalScale({1, 1, 1});
    const float c = static_cast<float>(count);
    // The block's middle lies half the row and half the block below the row's middle. For a row 60
    // high and three children at a pitch of 40, y is -30 - 60 = -90, so the block runs from the
    // row's lower edge at -30 down to -150.
    menu->SetLocalPosition({-c * childOffset_.x / 2, -h / 2 - c * childOffset_.y / 2, -c * childOffset_.z / 2});
    childMenu_ = engine::Ref<engine::RectTransform>(menu);
    childRects_.assign(static_cast<std::size_t>(count), {});
    childCanvasGroups_.assign(static_cast<std::size_t>(count), {});
    // Runs from last to first, so child 0 is added to the menu last. With three children, the
    // build handler gets the numbers 3, 2 and 1 in that order.
    for (int i = count - 1; i >= 0; --i) {
        engine::RectTransform* child = NewRect("child" + std::to_string(i), *menu);
        child->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, childHeight);
        child->SetPivot({0.5f, 0.5f});
        child->SetLocalPosition({0, 0, 0});
        child->SetLocalScale({1, 1, 1});
        childRects_[static_cast<std::size_t>(i)] = engine::Ref<engine::RectTransform>(child);
        childBuild.Call("child build", child, i + 1, index + 1);
        childCanvasGroups_[static_cast<std::size_t>(i)] =
            engine::Ref<engine::CanvasGroup>(child->sceneObject().AddComponent<engine::CanvasGroup>());
    }
    selected_.clear();
    hasInit_ = true;
    // Folds the new children at once. Force gets past the same-state check, so the positions are
    // set and the unfold handler hears false during the build. hasInit_ must be true by now, or
    // the call would return without effect.
    unFold(true, false, true);
}

void ParentFoldableMenu::unFold(bool inverse, bool animated, bool force) {
    if (!hasInit_) return;
    const bool unfolded = !inverse;
    if (!force && unfolded_ == unfolded) return;
    // The state changes before the handler runs, so an unforced call from the handler for the same
    // state returns at the check above. A row without children still reports the change.
    unfolded_ = unfolded;
    unfold_.Call("unfold", index_ + 1, unfolded);
    if (count_ == 0) return;
    childTargetPositions_.clear();
    childOriginPositions_.clear();
    for (int i = 0; i < count_; ++i) {
        childTargetPositions_.push_back(ChildTarget(i, unfolded));
        auto* rt = ChildRect(i);
        // The origin is where the child is now, so a reversal halfway through a move carries on
        // from there without a jump.
        childOriginPositions_.push_back(rt != nullptr ? rt->localPosition() : Vector3{});
    }
    childTargetAlpha_ = unfolded ? 1.0f : 0.0f;
    // Each step gives the children one common alpha, so child 0 can stand for them all.
    auto* first = ChildGroup(0);
    childOriginAlpha_ = first != nullptr ? first->alpha() : 0.0f;
    timeStartAnim_ = engine::Time::time();
    // A duration that is not above zero cannot interpolate: such a move is made at once.
    animating_ = animated && animDuration_ > 0;
    if (animating_) return;
    for (int i = 0; i < count_; ++i) {
        if (auto* g = ChildGroup(i)) g->SetAlpha(childTargetAlpha_);
        if (auto* rt = ChildRect(i)) rt->SetLocalPosition(childTargetPositions_[static_cast<std::size_t>(i)]);
    }
}

void ParentFoldableMenu::Update() {
    if (!hasInit_ || !animating_) return;
    const float t = ProgressSince(timeStartAnim_, animDuration_);
    bool moved = false;
    for (int i = 0; i < count_ && i < static_cast<int>(childTargetPositions_.size()); ++i) {
        auto* rt = ChildRect(i);
        auto* g = ChildGroup(i);
        if (rt == nullptr || g == nullptr) continue;
        const Vector3 target = childTargetPositions_[static_cast<std::size_t>(i)];
        // Both values are compared because child 0 has the same position folded and unfolded; by
        // position alone it would never fade.
        if (GeometryUtil::IsPosEqual(rt->localPosition(), target) && GeometryUtil::IsFloatEqual(g->alpha(), childTargetAlpha_)) {
            continue;
        }
        moved = true;
        rt->SetLocalPosition(Lerp(childOriginPositions_[static_cast<std::size_t>(i)], target, t));
        g->SetAlpha(childOriginAlpha_ + (childTargetAlpha_ - childOriginAlpha_) * t);
    }
    // The move ends on an update that finds nothing off its target, not on the one that makes the
    // last step. Children whose rectangle or group is gone were skipped, so they cannot keep it
    // running.
    if (!moved) animating_ = false;
}

// Makes the selection equal to the given set and calls the handler only for children that change.
// From {2}, a call with {0, 2} appends 0, giving {2, 0}, and reports child 0 alone. Duplicates and
// indexes outside the row have no effect, and an empty list deselects everything.
void ParentFoldableMenu::SelectChildren(const std::vector<int>& selected) {
    for (int i = 0; i < count_; ++i) {
        const bool want = Contains(selected, i);
        if (want == Contains(selected_, i)) continue;
        if (want) {
            selected_.push_back(i);
        } else {
            // The stored state differs from want, so the index is present and find cannot return
            // end().
            selected_.erase(std::find(selected_.begin(), selected_.end(), i));
        }
        childSelect_.Call("child select", ChildRect(i), i + 1, index_ + 1, want);
    }
}

// --- FoldableMenu ---------------------------------------------------------------------------------

FoldableMenu* FoldableMenu::Get(engine::SceneObject* go) { return SceneNodeUtil::AddComponentOnce<FoldableMenu>(go); }

// Either lookup may yield nothing. Without the content BuildMenu throws; without a ScrollRect the
// menu works but does not scroll.
void FoldableMenu::Awake() {
    hasInit_ = false;
    animating_ = false;
    contentRect_ = engine::Ref<engine::RectTransform>(
        SceneNodeUtil::FindOffspringComponent<engine::RectTransform>(&sceneObject(), "Viewport/Content"));
    scrollRect_ = engine::Ref<engine::ScrollRect>(GetComponent<engine::ScrollRect>());
}

// Converts each text to an integer as it stands, with no shift between 1-based and 0-based. A
// missing text is read as "nil" and so fails with that word in the message.
std::vector<int> FoldableMenu::ParseIndexTexts(const std::vector<std::optional<std::string>>& texts, bool distinct) {
    std::vector<int> out;
    out.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string text = texts[i].value_or("nil");
        std::int32_t v = 0;
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, v);
        // The whole text must be used up, so "3x", "1.5" and "+3" fail, as does a number too large
        // for 32 bits, while "-1" passes.
        if (ec != std::errc() || ptr != end || text.empty()) {
            throw std::invalid_argument("element " + std::to_string(i + 1) + " is not an integer: " + text);
        }
        // Compares values and not texts, so "1" and "01" count as a repeat.
        if (distinct && Contains(out, v)) {
            throw std::invalid_argument("element " + std::to_string(i + 1) + " repeats index " + text);
        }
        out.push_back(v);
    }
    return out;
}

void FoldableMenu::BuildMenu(float parentHeight, float parentSpaceHeight, float childHeight, float childSpaceHeight,
                             MenuHandler parentBuild, MenuHandler childBuild, MenuHandler parentSelect,
                             MenuHandler childSelect, MenuHandler unfold, const std::vector<int>& childCounts,
                             float duration, bool autoScroll) {
    // This check and the one for the content come before ClearMenu, so a rejected call leaves the
    // earlier menu standing.
    for (std::size_t j = 0; j < childCounts.size(); ++j) {
        if (childCounts[j] < 0) {
            throw std::invalid_argument("FoldableMenu: child count " + std::to_string(j + 1) + " is negative");
        }
    }
    engine::RectTransform* content = contentRect_.Get();
    if (content == nullptr) throw std::runtime_error("FoldableMenu needs a \"Viewport/Content\" rectangle");
    // Rows of an earlier build would stay in the content under the new ones.
    ClearMenu();
    parentHeight_ = parentHeight;
    parentSelect_ = std::move(parentSelect);
    AutoScroll = autoScroll;
    animDuration = duration;
    childCounts_ = childCounts;
    const int n = static_cast<int>(childCounts.size());
    parentOffset_ = {0, parentHeight + parentSpaceHeight, 0};
    childOffset_ = {0, childHeight + childSpaceHeight, 0};
    // Every row starts folded, so the height counts parent rows only; UpdateScroll adds the
    // unfolded children later.
    GeometryUtil::SetHeight(*content, static_cast<float>(n) * (parentHeight + parentSpaceHeight));
    const float w = GeometryUtil::GetWidth(*content);
    for (int j = 0; j < n; ++j) {
        engine::RectTransform* row = NewRect("Parent" + std::to_string(j), *content);
        row->SetInsetAndSizeFromParentEdge(engine::RectTransform::Edge::Top, 0, 0);
        row->SetSizeDelta({w, parentHeight});
        row->SetPivot({0.5f, 0.5f});
        row->SetLocalScale({1, 1, 1});
        // With rows 60 high and a space of 10, the middles lie at -30, -100 and -170, the same
        // places that UpdateScroll computes while everything is folded.
        row->SetLocalPosition({w / 2, -parentHeight / 2 - static_cast<float>(j) * parentOffset_.y, 0});
        // Stored before the handlers run, so if one throws, ClearMenu can still find and remove
        // the row.
        parentRects_.emplace_back(row);
        parentBuild.Call("parent build", row, j + 1);
        auto* parent = SceneNodeUtil::AddComponentOnce<ParentFoldableMenu>(&row->sceneObject());
        parentMenus_.emplace_back(parent);
        parent->Init(childCounts[static_cast<std::size_t>(j)], childHeight, childSpaceHeight, childBuild, childSelect,
                     unfold, j, duration);
    }
    // Set only after the last row, so SelectParent and the list form of UnfoldMenu do nothing when
    // a build handler calls them.
    hasInit_ = true;
    animating_ = false;
}

engine::RectTransform* FoldableMenu::ParentRect(int j) const {
    return j >= 0 && j < ParentCount() ? parentRects_[static_cast<std::size_t>(j)].Get() : nullptr;
}

ParentFoldableMenu* FoldableMenu::Parent(int j) const {
    return j >= 0 && j < static_cast<int>(parentMenus_.size()) ? parentMenus_[static_cast<std::size_t>(j)].Get()
                                                               : nullptr;
}

void FoldableMenu::UnfoldMenu(int parentIndex, bool inverse, bool animated, bool updateScroll) {
    if (!Valid(parentIndex)) return;
    // Changes only this row's children. The rows below make room in UpdateScroll, which also runs
    // when the row was already in the wanted state.
    if (auto* p = Parent(parentIndex)) p->unFold(inverse, animated, false);
    if (updateScroll) UpdateScroll(parentIndex, animated);
}

void FoldableMenu::UnfoldMenu(const std::vector<int>& parentIndexes, int parentIndexScrollTo, bool animated) {
    if (!hasInit_) return;
    // The list is the complete set of unfolded rows: a row not in it is folded. Scrolling is held
    // back for each row so that the layout is computed once, from the final states.
    for (int j = 0; j < ParentCount(); ++j) UnfoldMenu(j, !Contains(parentIndexes, j), animated, false);
    if (Valid(parentIndexScrollTo)) UpdateScroll(parentIndexScrollTo, animated);
}

// The index is used below without a range check, so callers pass it through Valid first.
void FoldableMenu::UpdateScroll(int scrollToIndex, bool animated) {
    const int n = ParentCount();
    const float pitchC = childOffset_.y;
    const engine::RectTransform* first = ParentRect(0);
    const float w = first != nullptr ? GeometryUtil::GetWidth(*first) : 0;
    parentTargetPositions_.clear();
    int unfoldedChildren = 0;
    for (int j = 0; j < n; ++j) {
        // Only the children of rows above push a row down, so a row's own are added after its
        // target. With rows 60 high at a pitch of 70, child pitch 40 and three children open in
        // row 0, row 0 stays at -30 and row 1 goes to -30 - 70 - 120 = -220.
        parentTargetPositions_.push_back({w / 2,
                                          -parentHeight_ / 2 - static_cast<float>(j) * parentOffset_.y -
                                              static_cast<float>(unfoldedChildren) * pitchC,
                                          0});
        const ParentFoldableMenu* p = Parent(j);
        if (p != nullptr && p->Unfolded()) unfoldedChildren += p->Count();
    }
    const float height = static_cast<float>(n) * parentOffset_.y + static_cast<float>(unfoldedChildren) * pitchC;
    engine::RectTransform* content = contentRect_.Get();
    // The content takes its new height at once, even when the rows are still to be animated.
    if (content != nullptr) content->SetSizeDelta({0, height});
    animated = animated && animDuration > 0;
    timeStartAnim_ = engine::Time::time();
    engine::ScrollRect* scroll = scrollRect_.Get();
    if (hasInit_ && AutoScroll && scroll != nullptr) {
        const engine::RectTransform* view = scroll->viewport();
        const float v = view != nullptr ? GeometryUtil::GetHeight(*view) : 0;
        const float y = parentTargetPositions_[static_cast<std::size_t>(scrollToIndex)].y + parentHeight_ / 2;
        // A position of 1 is the top, and content that fits the view stays there, which also
        // avoids a division by zero. With a view of 130 and a height of 330, a row whose top is at
        // -190 gives 1 - 190 / 200 = 0.05; one at -260 gives -0.3, clamped to 0.
        scrollTarget_ = v - height >= 0 ? 1.0f : Framework::lists::Clamp01(1 - y / (v - height));
        scrollOrigin_ = scroll->verticalNormalizedPosition();
        if (!animated) scroll->SetVerticalNormalizedPosition(scrollTarget_);
    }
    parentOriginPositions_.clear();
    for (int j = 0; j < n; ++j) {
        auto* row = ParentRect(j);
        // Read before the row is moved, so an animated change that interrupts another starts from
        // the present places.
        parentOriginPositions_.push_back(row != nullptr ? row->localPosition() : Vector3{});
        if (!animated && row != nullptr) row->SetLocalPosition(parentTargetPositions_[static_cast<std::size_t>(j)]);
    }
    animating_ = animated;
}

void FoldableMenu::Update() {
    if (!hasInit_ || !animating_) return;
    const float t = ProgressSince(timeStartAnim_, animDuration);
    bool moved = false;
    for (std::size_t j = 0; j < parentTargetPositions_.size(); ++j) {
        auto* row = ParentRect(static_cast<int>(j));
        if (row == nullptr || GeometryUtil::IsPosEqual(row->localPosition(), parentTargetPositions_[j])) continue;
        moved = true;
        row->SetLocalPosition(Lerp(parentOriginPositions_[j], parentTargetPositions_[j], t));
    }
    engine::ScrollRect* scroll = scrollRect_.Get();
    const bool scrolling = AutoScroll && scroll != nullptr;
    // Written on every update of the move, so other changes to the scroll position are overridden
    // until it ends. It stands before the end test so that the value for t = 1 is applied.
    if (scrolling) scroll->SetVerticalNormalizedPosition(scrollOrigin_ + (scrollTarget_ - scrollOrigin_) * t);
    // The scroll runs its whole course even when no row has to move.
    if (!moved && (!scrolling || t >= 1)) {
        animating_ = false;
        parentTargetPositions_.clear();
    }
}

// Makes the selection exactly the given set. A row's flag is set before its handler runs, and rows
// that do not change are not reported.
void FoldableMenu::SelectParent(const std::vector<int>& parentIndexes) {
    if (!hasInit_) return;
    for (int j = 0; j < ParentCount(); ++j) {
        ParentFoldableMenu* p = Parent(j);
        const bool want = Contains(parentIndexes, j);
        if (p == nullptr || p->IsSelected == want) continue;
        p->IsSelected = want;
        parentSelect_.Call("parent select", ParentRect(j), j + 1, want);
    }
}

void FoldableMenu::SelectChild(int parentIndex, const std::vector<int>& childIndexes) {
    if (!Valid(parentIndex)) return;
    if (auto* p = Parent(parentIndex)) p->SelectChildren(childIndexes);
}

std::vector<int> FoldableMenu::GetUnfoldedParentIndexes() const {
    std::vector<int> out;
    // With hasInit_ false the loop does not start, so the result is empty before a build and after
    // ClearMenu.
    for (int j = 0; hasInit_ && j < ParentCount(); ++j) {
        if (const auto* p = Parent(j); p != nullptr && p->Unfolded()) out.push_back(j);
    }
    return out;
}

std::vector<int> FoldableMenu::GetSelectedParentIndexes() const {
    std::vector<int> out;
    for (int j = 0; hasInit_ && j < ParentCount(); ++j) {
        if (const auto* p = Parent(j); p != nullptr && p->IsSelected) out.push_back(j);
    }
    return out;
}

std::vector<int> FoldableMenu::GetSelectedChildIndexes(int parentIndex) const {
    if (!Valid(parentIndex)) return {};
    const auto* p = Parent(parentIndex);
    return p != nullptr ? p->SelectedChildren() : std::vector<int>{};
}

void FoldableMenu::ClearMenu() {
    // Both conditions are needed: a build that was cut short leaves hasInit_ false but may already
    // have stored rows to destroy.
    if (!hasInit_ && parentRects_.empty()) return;
    for (const auto& row : parentRects_) SceneNodeUtil::Destroy(row.Get() != nullptr ? &row.Get()->sceneObject() : nullptr);
    parentRects_.clear();
    parentMenus_.clear();
    parentTargetPositions_.clear();
    parentOriginPositions_.clear();
    hasInit_ = false;
    animating_ = false;
}

}  // namespace Kiv
