// The tweening library's front: makes tweens and sequences, keeps the default ease, kills tweens
// by target, id or all at once, and steps every running tween once a frame.
//
// The manager steps from the engine's frame hook after the components' Update (ServiceLoop's
// after-update tickers), on the frame's scaled delta (unscaled for tweens that ignore the time
// scale). Tweens made or killed during a step (from a callback) take effect without disturbing
// it: new tweens make their first step in the next frame. Main thread only.
#pragma once

#include <memory>
#include <stdexcept>
#include <utility>

#include "middleware/tween/Tween.h"
#include "middleware/tween/TweenValues.h"

namespace mw::tween {

namespace detail {
// Adds a new top-level tween to the manager's list (and hooks the manager into the frame).
void Manage(const std::shared_ptr<Tween>& tween);
}  // namespace detail

template <class T>
class ValueTweener final : public Tweener {
public:
    struct Key {
        explicit Key() = default;
    };
    ValueTweener(Key, Getter<T> getter, Setter<T> setter, T end, double duration)
        : Tweener(duration), getter_(std::move(getter)), setter_(std::move(setter)), end_(std::move(end)) {}

    const T& StartValue() const { return start_; }
    const T& EndValue() const { return end_; }

private:
    bool Startup() override {
        if (TargetGone()) return false;
        Call([&] { start_ = getter_(); });
        return IsActive();
    }
    void ApplyLapTime(double t) override {
        if (TargetGone()) return;
        T v = values::At(start_, end_, EasedFraction(t));
        Call([&] { setter_(std::move(v)); });
    }
    void RewindToStart() override {
        if (TargetGone()) return;
        Call([&] { setter_(start_); });
    }
    void ReleaseOwned() override {
        getter_ = nullptr;
        setter_ = nullptr;
    }

    Getter<T> getter_;
    Setter<T> setter_;
    T start_{};
    T end_;
};

class Tweens : public engine::Typed {
    KIV_TYPE(Tweens, engine::Typed, "Tweening.Tweens")

    // The ease new tweens get: OutQuad until changed. Unset restores OutQuad.
    static Ease defaultEase();
    static void SetDefaultEase(Ease ease);

    // A value tween from the getter's value at its first step to end over duration seconds
    // (0 or less: it completes at its first step). Null getter or setter: std::invalid_argument.
    template <class T>
    static std::shared_ptr<ValueTweener<T>> To(Getter<T> getter, Setter<T> setter, T end, double duration) {
        if (!getter || !setter) throw std::invalid_argument("a tween needs a getter and a setter");
        auto t = std::make_shared<ValueTweener<T>>(typename ValueTweener<T>::Key{}, std::move(getter), std::move(setter),
                                                   std::move(end), duration);
        detail::Manage(t);
        return t;
    }
    // An empty sequence; it starts at the next step unless paused.
    static std::shared_ptr<Sequence> NewSequence();

    // Each returns how many top-level tweens it killed (tweens inside sequences go with their
    // sequence). With complete, each first jumps to its end state.
    static int KillAll(bool complete = false);
    // Every tween whose target or id is the object.
    static int Kill(const engine::Object* targetOrId, bool complete = false);
    static int Kill(const TweenId& id, bool complete = false);

    // One step of every running tween (what the frame hook calls).
    static void Update(double scaledDelta, double unscaledDelta);
    // Top-level tweens not killed, running or paused.
    static int ActiveCount();

    // Drops every tween without a callback and restores the default ease (between tests).
    static void ResetForTesting();
};

}  // namespace mw::tween
