/*
 * Runs tweens from a single manager that is ticked after each engine update and steps the living
 * top-level tweens. A step reaches GotoPosition, which turns a clock position into laps, sets the
 * state through ApplyLapTime and fires the callbacks in order. A sequence does the same for its
 * own time line and passes local times on to its children, which the manager then leaves alone.
 * Callbacks may kill tweens or add new ones in the middle of a step, so dead entries are swept and
 * callbacks released only once nothing is still running on them.
 */
#include "middleware/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/Debug.h"
#include "engine/ServiceLoop.h"
#include "engine/Time.h"
#include "middleware/tween/Tweens.h"

namespace mw::tween {

namespace {

// Frame deltas are single-precision: a lap ends when the clock is this close to its end.
constexpr double kEpsilon = 1e-6;
// A lap shorter than a frame ends at most this often per step; the rest of the step is dropped.
constexpr int kMaxLapsPerStep = 1000;

void LogFailure(const char* what) {
    engine::Debug::LogError(std::string("a tween callback failed and its tween was killed: ") + what);
}

}  // namespace

// --- The manager -------------------------------------------------------------------------------

class TweenManager {
public:
    static TweenManager& Get() {
        static TweenManager manager;
        return manager;
    }

    // Appending may reallocate the list during a pass, which is why Update walks it by index and
    // keeps a pointer to the tween, not to its list entry.
    void Add(const std::shared_ptr<Tween>& tween) {
        tweens_.push_back(tween);
        Hook();
    }

    void Update(double scaled, double unscaled) {
        // A callback may call Update again. The counter lets only the outermost pass sweep, so the
        // indices of the passes around it stay valid.
        ++stepping_;
        // Tweens added during the pass wait for the next one; entries leave only in the sweep.
        const std::size_t count = tweens_.size();
        for (std::size_t i = 0; i < count; ++i) {
            Tween* t = tweens_[i].get();
            if (!t->alive_ || t->parent_ != nullptr) continue;
            t->StepBy(t->ignoreTimeScale_ ? unscaled : scaled);
        }
        --stepping_;
        if (stepping_ == 0) Sweep();
    }

    // The top-level tweens that pass the test, as shares (killing one may kill or add others).
    template <class Test>
    std::vector<std::shared_ptr<Tween>> Select(Test test) const {
        // Holding shares keeps every selected tween alive even if a kill callback drops the last
        // other share of it.
        std::vector<std::shared_ptr<Tween>> out;
        for (const auto& t : tweens_) {
            if (t->alive_ && t->parent_ == nullptr && test(*t)) out.push_back(t);
        }
        return out;
    }

    int ActiveCount() const {
        return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(),
                                              [](const auto& t) { return t->alive_ && t->parent_ == nullptr; }));
    }

    void Reset() {
        if (stepping_ > 0) throw std::logic_error("the tweens cannot be reset during their step");
        // The list is emptied by the swap before anything is released, so code run by a dying
        // callback sees a manager without the old tweens. Kill callbacks do not run here.
        std::vector<std::shared_ptr<Tween>> dropped;
        dropped.swap(tweens_);
        for (auto& t : dropped) {
            t->alive_ = false;
            t->ReleaseCallbacks();
        }
        dropped.clear();
        defaultEase = Ease::OutQuad;
    }

    Ease defaultEase = Ease::OutQuad;

private:
    void Hook() {
        // Registers again if the service loop no longer knows the ticker; otherwise the existing
        // one keeps driving the pass.
        if (ticker_ != 0 && engine::ServiceLoop::HasTicker(ticker_)) return;
        ticker_ = engine::ServiceLoop::AddAfterUpdateTicker(
            [] { Get().Update(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime()); });
    }
    void Sweep() {
        std::erase_if(tweens_, [](const auto& t) { return !t->alive_ || t->parent_ != nullptr; });
    }

    std::vector<std::shared_ptr<Tween>> tweens_;
    engine::ServiceLoop::TickerId ticker_ = 0;
    int stepping_ = 0;
};

namespace detail {
void Manage(const std::shared_ptr<Tween>& tween) { TweenManager::Get().Add(tween); }
}  // namespace detail

// --- Tween ---------------------------------------------------------------------------------------

Tween::Tween() : ease_(TweenManager::Get().defaultEase) {}

Tween::~Tween() = default;

// Leaving the outermost busy scope carries out a release that was put off while callbacks were
// running.
Tween::Busy::~Busy() {
    if (--tween.busy_ == 0 && tween.releasePending_) tween.ReleaseCallbacks();
}

Tween& Tween::SetEase(Ease ease, double param1, double param2) {
    ease_ = ease == Ease::Unset ? TweenManager::Get().defaultEase : ease;
    easeParam1_ = param1;
    easeParam2_ = param2;
    return *this;
}

Tween& Tween::SetLoops(int loops) {
    loops_ = loops < 0 ? -1 : std::max(loops, 1);
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    autoKill_ = autoKill;
    return *this;
}

Tween& Tween::SetIgnoreTimeScale(bool ignore) {
    ignoreTimeScale_ = ignore;
    return *this;
}

Tween& Tween::SetId(TweenId id) {
    id_ = std::move(id);
    return *this;
}

Tween& Tween::SetTarget(engine::Ref<engine::Object> target) {
    // Remembers that a target was given, because a reference to a destroyed object tests false
    // just like one never set. Must be read before the move.
    hasTarget_ = static_cast<bool>(target);
    target_ = std::move(target);
    return *this;
}

Tween& Tween::SetCallback(Callback& slot, Callback callback) {
    if (alive_) slot = std::move(callback);  // a killed tween keeps no callbacks
    return *this;
}
Tween& Tween::OnUpdate(Callback callback) { return SetCallback(onUpdate_, std::move(callback)); }
Tween& Tween::OnStepComplete(Callback callback) { return SetCallback(onStepComplete_, std::move(callback)); }
Tween& Tween::OnComplete(Callback callback) { return SetCallback(onComplete_, std::move(callback)); }
Tween& Tween::OnKill(Callback callback) { return SetCallback(onKill_, std::move(callback)); }

bool Tween::IsFor(const engine::Object* object) const {
    // Null is refused first so that it cannot be matched against tweens that have no target.
    if (object == nullptr) return false;
    if (target_.Get() == object) return true;
    const auto* idObject = std::get_if<engine::Ref<engine::Object>>(&id_);
    return idObject != nullptr && idObject->Get() == object;
}

// An endless child would give its sequence an infinite length, so it counts as one lap there. A
// 2-second tween with 3 loops fills 6 seconds; an endless one fills 2 inside a sequence.
int Tween::EffectiveLoops() const { return loops_ < 0 && parent_ != nullptr ? 1 : loops_; }

double Tween::FullDuration() const {
    const int loops = EffectiveLoops();
    return loops < 0 ? std::numeric_limits<double>::infinity() : Duration() * loops;
}

// A tween without length is at its end state straight away, which also avoids dividing by zero.
double Tween::EasedFraction(double t) const {
    const double d = Duration();
    return d > 0 ? EaseValue(ease_, t / d, easeParam1_, easeParam2_) : 1.0;
}

bool Tween::TargetGone() {
    if (!hasTarget_ || target_) return false;
    KillNow();
    return true;
}

// The busy scope keeps the function object alive while it runs, even if the callback kills its own
// tween.
void Tween::Invoke(const Callback& callback) {
    if (!callback) return;
    Busy busy(*this);
    callback();
}

template <class F>
void Tween::Guarded(F&& f) {
    // Declared before the busy scope so that it is destroyed after it: the scope's destructor
    // still touches the tween.
    std::shared_ptr<Tween> keep = shared_from_this();
    Busy busy(*this);
    try {
        f();
    } catch (const std::exception& e) {
        LogFailure(e.what());
        KillNow();
    } catch (...) {
        LogFailure("an unknown error");
        KillNow();
    }
}

void Tween::StepBy(double dt) {
    Guarded([&] {
        if (TargetGone() || !playing_ || completed_) return;
        if (started_ && !(dt > 0)) return;  // frozen time moves nothing
        // The first step runs even with a zero delta, so the start state is read on frozen time
        // too; a negative delta counts as zero.
        GotoPosition(position_ + std::max(0.0, dt));
    });
}

// Walks lap by lap up to pos. With 1-second laps, 3 loops and pos 2.5, it ends laps at 1 and 2,
// firing their callbacks, then rewinds and applies lap time 0.5. Any callback may kill the tween,
// hence the check of alive_ after each.
void Tween::GotoPosition(double pos) {
    if (!alive_ || completed_) return;
    Busy busy(*this);
    if (!started_) {
        started_ = true;
        if (!Startup() || !alive_) return;
    }
    const double dur = Duration();
    const int loops = EffectiveLoops();
    // Bounds the work of one step: with laps of 0.0001 seconds, a step of 0.5 seconds ends 1000
    // laps and leaves the position at 0.1.
    int laps = 0;
    while (alive_) {
        const double lapStart = completedLoops_ * dur;
        // When pos lands exactly on a lap's end, the end state stays in place until a later step
        // rewinds it.
        if (rewindPending_) {
            // A new lap begins only once the clock has moved past the end of the last one.
            if (dur > 0 && pos <= lapStart + kEpsilon) return;
            rewindPending_ = false;
            RewindLap();
            if (!alive_) return;
        }
        if (pos + kEpsilon < lapStart + dur) {
            // Finished laps are not undone: a pos below the lap's start, as an overshooting
            // sequence ease can give, is held at that start.
            position_ = std::max(pos, lapStart);
            ApplyLapTime(position_ - lapStart);
            if (alive_) Invoke(onUpdate_);
            return;
        }
        ApplyLapTime(dur);
        if (!alive_) return;
        Invoke(onUpdate_);
        if (!alive_) return;
        ++completedLoops_;
        // Multiplied rather than summed, so rounding errors do not build up over many laps.
        position_ = completedLoops_ * dur;
        Invoke(onStepComplete_);
        if (!alive_) return;
        if (loops >= 0 && completedLoops_ >= loops) {
            Finish();
            return;
        }
        rewindPending_ = true;
        // A lap without length ends once per step.
        if (dur <= 0 || ++laps >= kMaxLapsPerStep) return;
    }
}

void Tween::Finish() {
    // Set before the callback, so that calling Complete from inside it does nothing. Nested tweens
    // are not auto-killed below, because the sequence needs them again for its next lap.
    completed_ = true;
    Invoke(onComplete_);
    if (alive_ && autoKill_ && parent_ == nullptr) KillNow();
}

// started_ stays true, so Startup does not run again and the start state of the first lap is kept.
// A tween that never started has nothing to undo.
void Tween::Restart() {
    if (!started_ || !alive_) return;
    Busy busy(*this);
    completed_ = false;
    rewindPending_ = false;
    completedLoops_ = 0;
    position_ = 0;
    RewindToStart();
}

void Tween::CompleteNow() {
    if (!alive_ || completed_) return;
    Busy busy(*this);
    if (!started_) {
        started_ = true;
        if (!Startup() || !alive_) return;
    }
    // The state goes straight to the end, so a pending rewind must not run at a later step.
    rewindPending_ = false;
    const double dur = Duration();
    ApplyLapTime(dur);
    if (!alive_) return;
    Invoke(onUpdate_);
    if (!alive_) return;
    const int loops = EffectiveLoops();
    // Skipped laps fire nothing of their own: a tween in lap 1 of 3 jumps to 3 completed loops
    // with one update and one lap callback. An endless tween just ends its current lap.
    completedLoops_ = loops < 0 ? completedLoops_ + 1 : loops;
    position_ = completedLoops_ * dur;
    Invoke(onStepComplete_);
    if (alive_) Finish();
}

void Tween::KillNow() {
    if (!alive_) return;
    // Cleared first, so a kill from within a kill callback returns at once and the callback runs
    // only once.
    alive_ = false;
    {
        Busy busy(*this);
        KillChildren();
        // Exceptions end here because KillNow also runs inside Guarded's handlers, where another
        // throw would escape into the manager's pass.
        try {
            if (onKill_) onKill_();
        } catch (const std::exception& e) {
            LogFailure(e.what());
        } catch (...) {
            LogFailure("an unknown error");
        }
    }
    ReleaseCallbacks();
}

void Tween::ReleaseCallbacks() {
    if (busy_ > 0) {
        releasePending_ = true;
        return;
    }
    releasePending_ = false;
    // Moved out first: dropping a callback may run code that looks at this tween.
    Callback dropped[] = {std::move(onUpdate_), std::move(onStepComplete_), std::move(onComplete_), std::move(onKill_)};
    // A moved-from std::function has an unspecified state, so the slots are emptied explicitly.
    onUpdate_ = onStepComplete_ = onComplete_ = onKill_ = nullptr;
    ReleaseOwned();
}

void Tween::Kill(bool complete) {
    if (parent_ != nullptr || !alive_) return;
    Guarded([&] {
        // Completing may already have killed the tween through auto-kill; the KillNow that follows
        // then does nothing.
        if (complete) CompleteNow();
        KillNow();
    });
}

void Tween::Complete() {
    if (parent_ != nullptr || !alive_) return;
    Guarded([&] { CompleteNow(); });
}

void Tween::Pause() {
    if (parent_ == nullptr) playing_ = false;
}

void Tween::Play() {
    if (parent_ == nullptr) playing_ = true;
}

// --- Sequence ----------------------------------------------------------------------------------

Sequence::Sequence(Key) { ease_ = Ease::Linear; }

Sequence::~Sequence() { Unlink(); }

// Tweens that outlive their sequence (a script may keep one) must not point at it.
void Sequence::Unlink() {
    for (Item& item : items_) {
        if (item.tween) item.tween->parent_ = nullptr;
    }
}

void Sequence::ReleaseOwned() {
    // Must come before the items are cleared, since the list is the only way to reach the
    // children's parent links.
    Unlink();
    items_.clear();
}

void Sequence::RequireEditable(const char* operation) const {
    if (!IsActive()) throw std::logic_error(std::string("Sequence.") + operation + ": the sequence has been killed");
    if (started_) throw std::logic_error(std::string("Sequence.") + operation + ": the sequence has already started");
}

Sequence& Sequence::Insert(double start, const std::shared_ptr<Tween>& tween) {
    if (!tween) throw std::invalid_argument("Sequence: the tween is null");
    if (tween.get() == this) throw std::logic_error("Sequence: a sequence cannot hold itself");
    if (!tween->alive_ || tween->started_ || tween->parent_ != nullptr) {
        throw std::logic_error("Sequence: only a new tween that has not run and is in no sequence can be added");
    }
    // From here on the manager skips this tween and its next sweep drops it; the item's share
    // keeps it alive.
    tween->parent_ = this;
    items_.push_back(Item{start, tween, nullptr, false});
    return *this;
}

Sequence& Sequence::Append(const std::shared_ptr<Tween>& tween) {
    RequireEditable("Append");
    // Read before inserting, as the new item changes the duration. After a 1-second and a 2-second
    // tween the next one starts at 3.
    const double start = Duration();
    Insert(start, tween);
    lastStart_ = start;
    return *this;
}

Sequence& Sequence::Join(const std::shared_ptr<Tween>& tween) {
    // The join point does not move, so several joins in a row all start together.
    RequireEditable("Join");
    return Insert(lastStart_, tween);
}

Sequence& Sequence::AppendCallback(Callback callback) {
    RequireEditable("AppendCallback");
    const double start = Duration();
    items_.push_back(Item{start, nullptr, std::move(callback), false});
    lastStart_ = start;
    return *this;
}

Sequence& Sequence::AppendInterval(double seconds) {
    RequireEditable("AppendInterval");
    const double start = Duration();
    // An interval is no item, only an end mark. After a 1-second tween, 0.5 seconds of interval
    // run from 1 to 1.5: a Join starts at 1, a following Append at 1.5.
    intervalEnd_ = start + (seconds > 0 ? seconds : 0);
    lastStart_ = start;
    return *this;
}

// Takes the latest end, not the sum, since joined items overlap. Callbacks have no length.
double Sequence::ComputeDuration() const {
    double end = intervalEnd_;
    for (const Item& item : items_) {
        end = std::max(end, item.start + (item.tween ? item.tween->FullDuration() : 0.0));
    }
    return end;
}

bool Sequence::Startup() {
    // Fixes the lap length, so that changing a child's loops later cannot shift the ends of the
    // laps.
    duration_ = ComputeDuration();
    frozen_ = true;
    return true;
}

void Sequence::ApplyLapTime(double t) {
    // The ease bends the whole time line: in a 3-second sequence at 1.5 seconds, an eased fraction
    // of 0.25 puts the items at 0.75.
    const double at = Duration() > 0 && ease_ != Ease::Linear ? EasedFraction(t) * Duration() : t;
    for (std::size_t i = 0; i < items_.size() && IsActive(); ++i) {
        Item& item = items_[i];
        if (item.tween) {
            Tween& child = *item.tween;
            if (!child.IsActive()) continue;
            // For a child starting at 1, time 0.4 gives -0.6: it is left alone if not begun, but
            // pulled back to 0 if an ease has turned time backwards. Time 2.5 gives 1.5, held to 1
            // for a 1-second child, which completes it.
            const double local = at - item.start;
            // Not begun yet in this lap (or rewound to its start): nothing to do.
            if (local < -kEpsilon && (!child.started_ || (child.position_ <= 0 && child.completedLoops_ == 0))) continue;
            child.GotoPosition(std::clamp(local, 0.0, child.FullDuration()));
        } else if (!item.fired && item.start <= at + kEpsilon) {
            // Marked before the call, so the callback runs once per lap even if it re-enters the
            // sequence; RewindLap clears the mark.
            item.fired = true;
            Invoke(item.callback);
        }
    }
}

// If one tween takes a value from 0 to 5 and the next from 5 to 9, rewinding the second sets 5 and
// then the first sets 0.
void Sequence::RewindLap() {
    // Latest first, so that where two tweens set one value the earliest start value stays.
    for (std::size_t i = items_.size(); i-- > 0 && IsActive();) {
        Item& item = items_[i];
        if (item.tween) {
            item.tween->Restart();
        } else {
            item.fired = false;
        }
    }
}

void Sequence::KillChildren() {
    // KillNow holds a busy scope around this loop, so the items cannot be cleared while kill
    // callbacks run.
    for (Item& item : items_) {
        if (item.tween) item.tween->KillNow();
    }
}

// --- Tweens --------------------------------------------------------------------------------------

Ease Tweens::defaultEase() { return TweenManager::Get().defaultEase; }

// Existing tweens keep the ease they took when they were made or last set.
void Tweens::SetDefaultEase(Ease ease) { TweenManager::Get().defaultEase = ease == Ease::Unset ? Ease::OutQuad : ease; }

std::shared_ptr<Sequence> Tweens::NewSequence() {
    auto s = std::make_shared<Sequence>(Sequence::Key{});
    // Managed at once, so the sequence runs even if the caller drops the returned share.
    detail::Manage(s);
    return s;
}

namespace {
template <class Test>
int KillSelected(Test test, bool complete) {
    auto selected = TweenManager::Get().Select(test);
    int n = 0;
    for (const auto& t : selected) {
        // An earlier kill callback may already have killed this one; it is then not counted.
        if (!t->IsActive()) continue;
        t->Kill(complete);
        ++n;
    }
    return n;
}
}  // namespace

int Tweens::KillAll(bool complete) {
    // A sequence counts as one, whatever number of tweens dies with it.
    return KillSelected([](const Tween&) { return true; }, complete);
}

int Tweens::Kill(const engine::Object* targetOrId, bool complete) {
    if (targetOrId == nullptr) return 0;
    return KillSelected([targetOrId](const Tween& t) { return t.IsFor(targetOrId); }, complete);
}

int Tweens::Kill(const TweenId& id, bool complete) {
    // An empty id selects nothing, rather than all tweens without an id.
    if (std::holds_alternative<std::monostate>(id)) return 0;
    // An object id goes through the object overload, so it also finds tweens that have the object
    // as their target.
    if (const auto* object = std::get_if<engine::Ref<engine::Object>>(&id)) return Kill(object->Get(), complete);
    return KillSelected([&id](const Tween& t) { return t.Id() == id; }, complete);
}

void Tweens::Update(double scaledDelta, double unscaledDelta) { TweenManager::Get().Update(scaledDelta, unscaledDelta); }

int Tweens::ActiveCount() { return TweenManager::Get().ActiveCount(); }

void Tweens::ResetForTesting() { TweenManager::Get().Reset(); }

}  // namespace mw::tween
