// Pieces shared by the lists whose cells differ in size and type (the tree and the irregular
// list) and their transitions: the empty cell rectangle, the visible rectangle and its overlap
// test, the scroll position in pixels, one step of the damped glide, and the guard that keeps a
// pass from running inside another. Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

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

// Pooled cells per cell type, oldest first; pooled cells are inactive.
template <class Cell>
class CellPool {
public:
    using CellPtr = std::shared_ptr<Cell>;

    // The oldest pooled cell of the type that still has its scene object, activated; else a new
    // cell under content.
    CellPtr Take(int type, engine::RectTransform& content);
    void Put(int type, const CellPtr& cell);
    std::size_t Count() const {
        std::size_t n = 0;
        for (const auto& [type, queue] : queues_) n += queue.size();
        return n;
    }
    void DestroyAll();

private:
    std::map<int, std::deque<CellPtr>> queues_;
};

void ActivateCell(ListCell& cell, bool active);
void ParentCell(ListCell& cell, engine::RectTransform& content);
void DestroyCell(ListCell& cell);

template <class Cell>
typename CellPool<Cell>::CellPtr CellPool<Cell>::Take(int type, engine::RectTransform& content) {
    auto q = queues_.find(type);
    while (q != queues_.end() && !q->second.empty()) {
        CellPtr cell = q->second.front();
        q->second.pop_front();
        if (cell->cellGO() != nullptr) {
            ActivateCell(*cell, true);
            return cell;
        }
    }
    auto cell = std::make_shared<Cell>();
    ParentCell(*cell, content);
    return cell;
}

template <class Cell>
void CellPool<Cell>::Put(int type, const CellPtr& cell) {
    ActivateCell(*cell, false);
    queues_[type].push_back(cell);
}

template <class Cell>
void CellPool<Cell>::DestroyAll() {
    std::map<int, std::deque<CellPtr>> pooled;
    pooled.swap(queues_);
    for (const auto& [type, queue] : pooled) {
        for (const auto& cell : queue) DestroyCell(*cell);
    }
}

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
