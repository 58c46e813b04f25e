// Pieces shared by the lists whose cells differ in size and type (the tree and the irregular
// list) and their transitions: the empty cell rectangle, the visible rectangle and its overlap
// test, the scroll position in pixels, one step of the damped glide, and the guard that keeps a
// pass from running inside another. Main thread only.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class Component;
class RectTransform;
class ScrollRect;
class SceneObject;
}  // namespace engine

namespace Framework::lists {

// A cell's scene object: active, on the user-interface layer, its rectangle's pivot and both
// anchors at the centre, unit scale and position 0; the list parents it under its content.
struct ListCell {
    ListCell();
    engine::SceneObject* cellGO() const;

    engine::Ref<engine::RectTransform> cellRect;
};

void ActivateCell(ListCell& cell, bool active);
void ParentCell(ListCell& cell, engine::RectTransform& content);
void DestroyCell(ListCell& cell);

// A list's cells: the live ones by index and the pooled ones per cell type (oldest first,
// inactive), with the key lists that every pass over the visible range reuses. A Cell derives
// from ListCell and has `info` with the `type` it is pooled by.
template <class Cell>
class LiveCells {
public:
    using CellPtr = std::shared_ptr<Cell>;
    using Bind = std::function<void(int)>;

    // A pass: Begin, then Consider each index the range shows, then End.
    void Begin() {
        unUseKeys_.clear();
        needKeys_.clear();
        hasKeys_.clear();
    }
    // A live index is kept (and bound again at once when forced); any other waits for End.
    void Consider(int index, bool force, const Bind& bind) {
        if (live_.contains(index)) {
            hasKeys_.push_back(index);
            if (force) bind(index);
        } else {
            needKeys_.push_back(index);
        }
    }
    // Pools every live cell not kept (a cell whose object was destroyed is dropped), then binds
    // the waiting indices in ascending order.
    void End(const Bind& bind) {
        for (const auto& [key, cell] : live_) {
            if (std::find(hasKeys_.begin(), hasKeys_.end(), key) == hasKeys_.end()) unUseKeys_.push_back(key);
        }
        for (int key : unUseKeys_) {
            auto it = live_.find(key);
            if (it == live_.end()) continue;
            CellPtr cell = it->second;
            live_.erase(it);
            if (cell->cellGO() != nullptr) Pool(cell);
        }
        // Callbacks may start passes of their own: bind from a copy.
        const std::vector<int> need = needKeys_;
        for (int key : need) bind(key);
    }
    // The index's live cell, or the oldest pooled one of the type (a new one under content when
    // none), registered under the index.
    CellPtr Acquire(int index, int type, engine::RectTransform& content) {
        auto it = live_.find(index);
        if (it != live_.end()) return it->second;
        CellPtr cell = TakePooled(type);
        if (!cell) {
            cell = std::make_shared<Cell>();
            ParentCell(*cell, content);
        }
        live_[index] = cell;
        return cell;
    }
    // Every live cell to its pool.
    void PoolAll() {
        std::map<int, CellPtr> live;
        live.swap(live_);
        for (const auto& [key, cell] : live) {
            if (cell->cellGO() != nullptr) Pool(cell);
        }
    }
    // Destroys the scene objects of every live and pooled cell.
    void DestroyAll() {
        std::map<int, CellPtr> live;
        live.swap(live_);
        for (const auto& [key, cell] : live) DestroyCell(*cell);
        std::map<int, std::deque<CellPtr>> pooled;
        pooled.swap(pools_);
        for (const auto& [type, queue] : pooled) {
            for (const auto& cell : queue) DestroyCell(*cell);
        }
    }
    engine::RectTransform* Rect(int index) const {
        auto it = live_.find(index);
        return it != live_.end() ? it->second->cellRect.Get() : nullptr;
    }
    const std::map<int, CellPtr>& live() const { return live_; }
    std::size_t PooledCount() const {
        std::size_t n = 0;
        for (const auto& [type, queue] : pools_) n += queue.size();
        return n;
    }

private:
    void Pool(const CellPtr& cell) {
        ActivateCell(*cell, false);
        pools_[cell->info ? cell->info->type : 0].push_back(cell);
    }
    CellPtr TakePooled(int type) {
        auto q = pools_.find(type);
        while (q != pools_.end() && !q->second.empty()) {
            CellPtr cell = q->second.front();
            q->second.pop_front();
            if (cell->cellGO() != nullptr) {
                ActivateCell(*cell, true);
                return cell;
            }
        }
        return nullptr;
    }

    std::map<int, CellPtr> live_;
    std::map<int, std::deque<CellPtr>> pools_;
    std::vector<int> unUseKeys_, needKeys_, hasKeys_;
};

// The own rectangle (the visible area), the scroll view and its content that a list works on,
// found on the list's own object, with the list's subscription to the scroll view's changes.
class ListView {
public:
    void Find(engine::Component& owner);
    bool Ready() const { return scroll_ && content_ && rect_; }
    // The scroll view, or std::logic_error naming the class when the object lacks one.
    engine::ScrollRect& Require(engine::Component& owner, const char* className);
    engine::ScrollRect* scroll() const { return scroll_.Get(); }
    engine::RectTransform* content() const { return content_.Get(); }
    engine::RectTransform* rect() const { return rect_.Get(); }

    engine::Vector2 Normalized() const;
    // Distance scrolled from the start along an axis (0 without a view).
    float Pixel(int axis) const;
    void SetPixel(engine::Component& owner, const char* className, int axis, float pixels);

    void Subscribe(std::function<void(engine::Vector2)> onChange);
    void Unsubscribe();
    // Unsubscribes and drops the references.
    void Forget();

private:
    engine::Ref<engine::RectTransform> rect_;
    engine::Ref<engine::RectTransform> content_;
    engine::Ref<engine::ScrollRect> scroll_;
    int listener_ = 0;
};

// The part of the content that the view shows, in content coordinates: its bottom-left corner
// and its size (the view's own size).
engine::Rect VisibleRect(const engine::ScrollRect& scroll, const engine::RectTransform& content,
                         const engine::RectTransform& view);

// Whether a node rectangle, stored by its top-left corner, overlaps the visible rectangle; strict
// on all four sides (touching is no overlap), negative sizes turned around first.
bool CheckOverlays(const engine::Rect& visible, engine::Rect node);

// Distance scrolled from the start along an axis, in content units, and its setter (clamped;
// the start when nothing can scroll).
float ScrollPixel(const engine::ScrollRect& scroll, const engine::RectTransform& content,
                  const engine::RectTransform& view, int axis);
void SetScrollPixel(engine::ScrollRect& scroll, const engine::RectTransform& content,
                    const engine::RectTransform& view, int axis, float pixels);

// The scroll view and the own rectangle that a transition finds on its object the first time
// it needs them.
class TransitionView {
public:
    engine::ScrollRect* scroll(engine::Component& owner);
    engine::RectTransform* rect(engine::Component& owner);
    // The scroll view (with a content rectangle, and the own rectangle found), or
    // std::logic_error naming the class.
    engine::ScrollRect& Require(engine::Component& owner, const char* className);
    void Forget();

private:
    engine::Ref<engine::ScrollRect> scroll_;
    engine::Ref<engine::RectTransform> rect_;
};

// The normalised position along the scroll axis that brings the content offset p to the start
// of a view of viewSize over contentSize, clamped; the start when the content fits the view.
float StartTarget(float p, float viewSize, float contentSize, bool vertical);

inline constexpr float kGlideArriveDistance = 0.001f;

// One step of a critically damped glide of the normalised position along axis toward target,
// from rest, over the frame's delta time. Sets the scroll view's velocity while on the way, the
// target exactly once within kGlideArriveDistance. True on arrival.
bool GlideStep(engine::ScrollRect& scroll, int axis, float target, float smoothTime);

// Runs a list's pass; a pass asked for by a callback of the running one (a script that rebinds
// from its update function) runs after it, forced when any request was, up to a limit.
class PassGuard {
public:
    static constexpr int kMaxRepeatedPasses = 64;

    void Run(bool force, const std::function<void(bool)>& pass, const std::string& owner);
    bool running() const { return running_; }

private:
    bool running_ = false;
    bool again_ = false;
    bool againForced_ = false;
};

}  // namespace Framework::lists
