// Tweens: value tweens (Tweener) and sequences (Sequence) on the engine's frame clock.
//
// A tween runs laps of its duration. A value tween reads its start value through its getter at its
// first step and then, once per frame, calls its setter with the value between start and end that
// its ease gives for the elapsed part of the lap; the last step of a lap sets the end value
// exactly. With loops (a count, -1 forever) every lap restarts from the first lap's start value.
// After the last lap the tween completes and, with auto-kill (on by default), kills itself.
//
// Callbacks, in their order within one step: update (after every change of value), lap (at the end
// of every lap), complete (once, after the last lap), kill (once, when the tween is killed, also
// after completion). All run on the main thread; one that throws is logged through the engine log
// and kills its tween (the top-level one, when the tween sits in a sequence); the other tweens go
// on. A tween with a target (an engine object) is killed before its next step once the target is
// destroyed, so no setter runs for a destroyed object.
//
// Kill, Complete, Pause and Play may be called at any time, from callbacks included: a killed
// tween calls no setter and no callback any more (its kill callback aside). A tween appended to a
// sequence belongs to the sequence from then on: it is stepped, completed and killed through it,
// and its own Kill, Complete, Pause and Play do nothing.
//
// Tweens are made by Tweens::To and Tweens::NewSequence (Tweens.h) and shared: the manager holds
// them while they run; anyone may keep a share to control or inspect them. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/Object.h"
#include "engine/Type.h"
#include "middleware/tween/Ease.h"

namespace mw::tween {

using Callback = std::function<void()>;
template <class T>
using Getter = std::function<T()>;
template <class T>
using Setter = std::function<void(T)>;

// An id to find tweens by: none, a number, a text or an engine object.
using TweenId = std::variant<std::monostate, double, std::string, engine::Ref<engine::Object>>;

class Sequence;
class TweenManager;

class Tween : public engine::Typed, public std::enable_shared_from_this<Tween> {
    KIV_TYPE(Tween, engine::Typed, "Tweening.Tween")

    ~Tween() override;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // --- Settings (each returns the tween) ---
    // Unset means the library's default ease at the time of the call.
    Tween& SetEase(Ease ease, double param1 = kEaseDefault, double param2 = kEaseDefault);
    // Number of laps: -1 forever; 0 counts as 1. Inside a sequence, forever counts as 1.
    Tween& SetLoops(int loops);
    Tween& SetAutoKill(bool autoKill);
    // Steps on unscaled time instead of the time-scaled frame delta.
    Tween& SetIgnoreTimeScale(bool ignore);
    Tween& SetId(TweenId id);
    // The object the tween works on; once it is destroyed the tween is killed.
    Tween& SetTarget(engine::Ref<engine::Object> target);
    Tween& OnUpdate(Callback callback);
    Tween& OnStepComplete(Callback callback);  // the end of every lap
    Tween& OnComplete(Callback callback);
    Tween& OnKill(Callback callback);

    // --- Control ---
    // Without completing: nothing but the kill callback runs any more. With completing: Complete
    // first (the end state and the completion call), then the kill.
    void Kill(bool complete = false);
    // Jumps to the end state of the last lap (the current lap's end for endless loops) and calls
    // the lap and completion callbacks; then the auto-kill applies. Nothing for a complete tween.
    void Complete();
    void Pause();
    void Play();

    // --- State ---
    // Not killed.
    bool IsActive() const { return alive_; }
    // Active, not paused and not complete.
    bool IsPlaying() const { return alive_ && playing_ && !completed_; }
    bool IsComplete() const { return completed_; }
    bool IsNested() const { return parent_ != nullptr; }
    // One lap's length in seconds.
    virtual double Duration() const = 0;
    // Laps done so far.
    int CompletedLoops() const { return completedLoops_; }
    int Loops() const { return loops_; }
    Ease GetEase() const { return ease_; }
    bool IgnoresTimeScale() const { return ignoreTimeScale_; }
    const TweenId& Id() const { return id_; }
    const engine::Ref<engine::Object>& Target() const { return target_; }
    bool HasTarget() const { return hasTarget_; }
    // The target or the id is this object.
    bool IsFor(const engine::Object* object) const;

protected:
    Tween();

    // Reads what the first step needs (a value tween's start); false when the tween got killed.
    virtual bool Startup() = 0;
    // Sets the state at time t of the current lap (0 ≤ t ≤ Duration()), from the previous time.
    virtual void ApplyLapTime(double t) = 0;
    // Back to the start of a lap before the next one runs (restart mode).
    virtual void RewindLap() {}
    // Back to the start state when a parent sequence restarts its lap.
    virtual void RewindToStart() = 0;
    virtual void KillChildren() {}
    // Drops what the tween holds beyond its callbacks (getter and setter, sequence items).
    virtual void ReleaseOwned() {}

    double EasedFraction(double t) const;
    // True, killing the tween, when its target has been destroyed.
    bool TargetGone();
    // Calls a user callback while the tween is busy (its callbacks are released afterwards when
    // it was killed meanwhile).
    void Invoke(const Callback& callback);
    template <class F>
    void Call(F&& f) {
        Busy busy(*this);
        f();
    }

    // Moves the tween to position pos (seconds since its start, laps included), firing what it
    // passes. Used by the manager's steps and by a parent sequence.
    void GotoPosition(double pos);
    // Back to the state before its first lap, for the new lap of its parent (nested tweens).
    void Restart();
    // Seconds of all laps (one lap for endless loops inside a sequence).
    double FullDuration() const;
    void CompleteNow();
    void KillNow();

    Ease ease_;
    double easeParam1_ = kEaseDefault;
    double easeParam2_ = kEaseDefault;

private:
    friend class Sequence;
    friend class TweenManager;

    struct Busy {
        explicit Busy(Tween& t) : tween(t) { ++tween.busy_; }
        ~Busy();
        Tween& tween;
    };

    // Runs f for an entry point of a top-level tween: keeps the tween alive; a throwing callback
    // is logged and kills the tween.
    template <class F>
    void Guarded(F&& f);
    // One frame step by dt seconds (the manager's pass).
    void StepBy(double dt);
    void Finish();
    void ReleaseCallbacks();
    Tween& SetCallback(Callback& slot, Callback callback);
    int EffectiveLoops() const;

    Callback onUpdate_, onStepComplete_, onComplete_, onKill_;
    TweenId id_;
    engine::Ref<engine::Object> target_;
    Sequence* parent_ = nullptr;  // the owning sequence, which outlives this link
    double position_ = 0;         // seconds since the start, laps included
    int loops_ = 1;
    int completedLoops_ = 0;
    int busy_ = 0;
    bool hasTarget_ = false;
    bool alive_ = true;
    bool playing_ = true;
    bool started_ = false;
    bool completed_ = false;
    bool autoKill_ = true;
    bool ignoreTimeScale_ = false;
    bool releasePending_ = false;
    bool rewindPending_ = false;  // a lap ended; the next one rewinds when it begins
};

// A value tween: getter, setter, end value, duration. Value kinds: float, double, 32- and 64-bit
// integers (rounded to the nearest, halves to even, and held to the type's range), Vector2,
// Vector3, Vector4, Quaternion (spherical), Color, Rect (per component) and text (the end text
// typed over the start text, code point by code point).
class Tweener : public Tween {
    KIV_TYPE(Tweener, Tween, "Tweening.Core.Tweener")

    double Duration() const override { return duration_; }

protected:
    explicit Tweener(double duration) : duration_(duration > 0 ? duration : 0) {}

private:
    double duration_;
};

// Strings tweens and callbacks on one time line: Append puts an item at the end, Join at the start
// of the last item added, AppendInterval adds empty time. Items are fixed once the sequence has
// made its first step. A sequence eases its time line linearly unless told otherwise. Each of its
// laps runs every item from the first lap's start values (the tweens are rewound, latest first, as
// the next lap begins). Killing the sequence kills its tweens first (their kill callbacks run).
class Sequence final : public Tween {
    KIV_TYPE(Sequence, Tween, "Tweening.Sequence")

    // Only Tweens::NewSequence makes sequences.
    struct Key {
        explicit Key() = default;
    };
    explicit Sequence(Key);
    ~Sequence() override;

    // The tween must be a fresh top-level one (never stepped, not killed, in no sequence) and not
    // this sequence; otherwise std::logic_error.
    Sequence& Append(const std::shared_ptr<Tween>& tween);
    Sequence& Join(const std::shared_ptr<Tween>& tween);
    Sequence& AppendCallback(Callback callback);
    Sequence& AppendInterval(double seconds);

    double Duration() const override { return frozen_ ? duration_ : ComputeDuration(); }
    std::size_t ItemCount() const { return items_.size(); }

private:
    struct Item {
        double start = 0;
        std::shared_ptr<Tween> tween;  // or
        Callback callback;
        bool fired = false;
    };

    bool Startup() override;
    void ApplyLapTime(double t) override;
    void RewindLap() override;
    void RewindToStart() override { RewindLap(); }
    void KillChildren() override;
    void ReleaseOwned() override;
    void Unlink();
    void RequireEditable(const char* operation) const;
    Sequence& Insert(double start, const std::shared_ptr<Tween>& tween);
    double ComputeDuration() const;

    std::vector<Item> items_;
    double duration_ = 0;     // fixed at the first step
    double intervalEnd_ = 0;  // the end of the last interval
    double lastStart_ = 0;    // where the last item added starts
    bool frozen_ = false;
};

}  // namespace mw::tween
