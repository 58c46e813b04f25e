// Tweens and sequences stepped by a player on a manual clock, through the engine's after-update
// frame hook.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "middleware/tween/Tweens.h"

namespace {

using mw::tween::Ease;
using mw::tween::Sequence;
using mw::tween::Tween;
using mw::tween::TweenId;
using mw::tween::Tweens;

// 18 of these frames make the half second. 1/36 has no exact binary form, so the tween must reach
// its end even though the summed time may be a hair off.
constexpr double kFrame = 1.0 / 36;

// A float that a tween drives, counting the tween's reads and writes.
struct Probe {
    float value = 0;
    int reads = 0;
    int writes = 0;
};

// Frames is made public because RunKind, a free function outside the fixture, steps the clock
// through it.
class TweenTest : public kivtest::EngineTest {
public:
    using EngineTest::Frames;

protected:
    void SetUp() override {
        EngineTest::SetUp();
        Tweens::ResetForTesting();
    }
    // Tweens left over from a test still hold references to probes that died with the test body,
    // so they are dropped before the engine goes down and no frame may run in between.
    void TearDown() override {
        Tweens::ResetForTesting();
        EngineTest::TearDown();
    }

    // Linear unless told otherwise, so expected values are plain fractions of the way; the
    // library's own default is out-quad. The lambdas keep a reference to the probe, which must
    // outlive every step of the tween.
    std::shared_ptr<Tween> To(Probe& p, float end, double duration, Ease ease = Ease::Linear) {
        auto t = Tweens::To<float>(
            [&p] {
                ++p.reads;
                return p.value;
            },
            [&p](float v) {
                ++p.writes;
                p.value = v;
            },
            end, duration);
        t->SetEase(ease);
        return t;
    }
    // The callback appends to the shared event list, so the order of the entries is the order in
    // which callbacks fired, across all tweens of a test.
    mw::tween::Callback Note(std::string what) {
        return [this, what] { events.push_back(what); };
    }
    // Joins the notes with single spaces, giving "" when nothing has fired; "lap" and "complete"
    // become "lap complete".
    std::string Events() const {
        std::string s;
        for (const auto& e : events) s += (s.empty() ? "" : " ") + e;
        return s;
    }

    std::vector<std::string> events;
};

TEST_F(TweenTest, HalfSecondTweenAt36FpsEndsInTheFrameThatReachesHalfASecondAndCompletesOnce) {
    Probe p;
    auto t = Tweens::To<float>([&] { return p.value; },
                               [&](float v) {
                                   ++p.writes;
                                   p.value = v;
                               },
                               10.f, 0.5);
    t->OnComplete(Note("complete"));
    // Stops one frame short of the end: after 17 frames the tween must still be under way with no
    // completion reported. At frame 9, for example, the value is 10 * (1 - 0.25) = 7.5.
    for (int f = 1; f < 18; ++f) {
        Frame(kFrame);
        const double e = 1 - std::pow(1 - f / 18.0, 2);  // the default ease, out-quad
        EXPECT_NEAR(p.value, 10 * e, 1e-4) << "frame " << f;
    }
    EXPECT_EQ(Events(), "");
    Frame(kFrame);  // 18 / 36 s
    EXPECT_EQ(p.value, 10.f);
    EXPECT_EQ(Events(), "complete");
    EXPECT_FALSE(t->IsActive());
    Frames(3, kFrame);
    // One write for each of the 18 frames, the final value included, and none in the three frames
    // after completion.
    EXPECT_EQ(p.writes, 18);
    EXPECT_EQ(Events(), "complete");
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, StartValueIsReadAtTheFirstStepAndZeroDurationCompletesOnIt) {
    Probe p, q;
    // The returned pointer is dropped on purpose: the library keeps a running tween alive without
    // the caller's share.
    To(p, 10, 1);
    p.value = 4;  // changed after the tween was made, before its first step
    Frame(0.25);
    EXPECT_FLOAT_EQ(p.value, 4 + 6 * 0.25f);
    EXPECT_EQ(p.reads, 1);

    q.value = 3;
    auto zero = To(q, 7, 0);
    zero->OnComplete(Note("complete"));
    EXPECT_EQ(q.writes, 0);  // nothing before the frame's step
    Frame(0.25);
    EXPECT_EQ(q.value, 7.f);
    EXPECT_EQ(q.reads, 1);
    EXPECT_EQ(Events(), "complete");
    EXPECT_FALSE(zero->IsActive());
}

TEST_F(TweenTest, TimeScaleZeroFreezesTweensUnlessTheyIgnoreIt) {
    Probe scaled, unscaled;
    To(scaled, 1, 1);
    To(unscaled, 1, 1)->SetIgnoreTimeScale(true);
    engine::Time::SetTimeScale(0);
    // Five frames of 0.1 s bring the unscaled tween half-way, while the scaled one gets steps of
    // length zero.
    Frames(5, 0.1);
    EXPECT_EQ(scaled.value, 0.f);
    EXPECT_EQ(scaled.writes, 1);  // the first step sets the start value, then nothing moves
    EXPECT_NEAR(unscaled.value, 0.5f, 1e-5);
    engine::Time::SetTimeScale(1);
    Frame(0.1);
    // The frozen frames are not made up for: only the 0.1 s after the release counts.
    EXPECT_NEAR(scaled.value, 0.1f, 1e-5);
}

TEST_F(TweenTest, KillWithoutAndWithCompletion) {
    struct Case {
        bool complete;
        float value;
        const char* events;
    };
    // A plain kill leaves the value where it is and reports just the kill. With completion the
    // tween first jumps to 10 and fires the update, lap and complete callbacks, then the kill.
    for (const Case& c : {Case{false, 5, "kill"}, Case{true, 10, "update lap complete kill"}}) {
        SCOPED_TRACE(c.complete);
        Probe p;
        auto t = To(p, 10, 1);
        Frames(2, 0.25);
        // Attached after the two frames, so that their updates are not recorded and only what the
        // kill itself fires is seen.
        t->OnUpdate(Note("update")).OnStepComplete(Note("lap")).OnComplete(Note("complete")).OnKill(Note("kill"));
        events.clear();
        t->Kill(c.complete);
        EXPECT_FLOAT_EQ(p.value, c.value);
        EXPECT_EQ(Events(), c.events);
        EXPECT_FALSE(t->IsActive());
        // From here on the tween is dead: frames, a second kill and a late Complete must neither
        // write nor fire anything.
        const int writes = p.writes;
        Frames(3, 0.25);
        t->Kill(true);
        t->Complete();
        EXPECT_EQ(p.writes, writes);
        EXPECT_EQ(Events(), c.events);
    }
}

TEST_F(TweenTest, CompleteJumpsToTheEndOfTheLastLapAndAutoKillCanBeTurnedOff) {
    Probe p, q;
    auto looped = To(p, 10, 1);
    looped->SetLoops(3).OnStepComplete(Note("lap")).OnComplete(Note("complete"));
    Frame(0.5);
    looped->Complete();
    EXPECT_EQ(p.value, 10.f);
    // Completing half-way through lap one of three reports a single lap, although all three count
    // as completed afterwards.
    EXPECT_EQ(Events(), "lap complete");
    EXPECT_EQ(looped->CompletedLoops(), 3);
    EXPECT_FALSE(looped->IsActive());

    auto kept = To(q, 1, 0.5);
    // Without auto-kill a finished tween stays registered: active and complete, but no longer
    // playing or writing. It has to be killed explicitly, and KillAll then finds this one alone,
    // since the looped tween is already gone.
    kept->SetAutoKill(false);
    Frames(3, 0.25);
    EXPECT_TRUE(kept->IsActive());
    EXPECT_TRUE(kept->IsComplete());
    EXPECT_FALSE(kept->IsPlaying());
    const int writes = q.writes;
    Frames(2, 0.25);
    EXPECT_EQ(q.writes, writes);
    EXPECT_EQ(Tweens::KillAll(), 1);
}

TEST_F(TweenTest, TweenKilledFromItsOwnCallbackStopsAtOnce) {
    Probe p;
    auto t = To(p, 10, 1);
    int updates = 0;
    // The callback holds a share of its own tween: the kill must let go of it.
    t->OnUpdate([&updates, self = t] {
         if (++updates == 3) self->Kill();
     })
        .OnComplete(Note("complete"))
        .OnKill(Note("kill"));
    Frames(10, 0.05);
    EXPECT_EQ(updates, 3);
    // The update callback runs after the write, so the third value is still set before the kill
    // stops the tween.
    EXPECT_EQ(p.writes, 3);
    EXPECT_EQ(Events(), "kill");
    // The tween's callback owns the tween, a cycle that would keep it alive for good. Once the
    // local share is released, the weak pointer can expire only if the kill dropped both the
    // callback and the library's own share.
    std::weak_ptr<Tween> weak = t;
    t.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(TweenTest, TweensMadeOrKilledInACallbackTakeEffectWithoutBreakingThePass) {
    Probe a, b, c;
    // Tweens step in the order they were made, so this one completes before the victim has had its
    // turn in the same frame.
    auto first = To(a, 1, 0.1);
    auto victim = To(b, 1, 1);
    first->OnComplete([&] {
        victim->Kill();
        To(c, 1, 1);
    });
    Frame(0.1);  // first completes, kills the next tween in the same pass and makes a new one
    EXPECT_EQ(b.writes, 0);
    EXPECT_EQ(c.reads, 0);  // the new tween steps from the next frame on
    // Only the new tween is left: the first completed and the victim was killed.
    EXPECT_EQ(Tweens::ActiveCount(), 1);
    Frame(0.1);
    EXPECT_EQ(c.reads, 1);
    EXPECT_NEAR(c.value, 0.1f, 1e-5);
}

TEST_F(TweenTest, LoopsRestartFromTheFirstLapsStartAndReportEveryLap) {
    Probe p;
    auto t = To(p, 10, 0.5);
    t->SetLoops(3).OnStepComplete(Note("lap")).OnComplete(Note("complete"));
    std::vector<float> seen;
    for (int f = 0; f < 8; ++f) {
        Frame(0.25);
        seen.push_back(p.value);
    }
    // Each lap takes two frames. A frame that lands on a lap's end shows the end value 10, not the
    // next lap's start, and the two frames after the third lap change nothing.
    EXPECT_EQ(seen, (std::vector<float>{5, 10, 5, 10, 5, 10, 10, 10}));
    EXPECT_EQ(Events(), "lap lap lap complete");
    // The start is read once and kept, so lap two begins from 0 again and not from the 10 the
    // probe then holds.
    EXPECT_EQ(p.reads, 1);
}

TEST_F(TweenTest, PausedTweensWaitAndEndlessLoopsRunUntilKilled) {
    Probe p;
    auto t = To(p, 10, 0.5);
    t->SetLoops(-1).OnStepComplete(Note("lap"));
    t->Pause();
    Frames(2, 0.25);
    EXPECT_EQ(p.reads, 0);  // the start is read at the first step that runs
    EXPECT_FALSE(t->IsPlaying());
    t->Play();
    // 8 frames of 0.25 s are 2 s, or four laps of 0.5 s. The time spent paused does not count.
    Frames(8, 0.25);
    EXPECT_EQ(Events(), "lap lap lap lap");
    EXPECT_TRUE(t->IsPlaying());
    t->Kill();
    EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenTest, SequenceOfTweenCallbackTweenLoopsThreeTimesEachFromTheFirstLapsStart) {
    Probe x, y;
    auto s = Tweens::NewSequence();
    s->Append(To(x, 10, 0.5)).AppendCallback(Note("call")).Append(To(y, 5, 0.5));
    s->SetLoops(3).OnStepComplete(Note("lap")).OnComplete(Note("done"));
    EXPECT_DOUBLE_EQ(s->Duration(), 1.0);
    // Set after the tween joined the sequence but before its first step, so the start is 2 and
    // half-way is 2 + 8 / 2 = 6.
    x.value = 2;
    Frame(0.25);
    EXPECT_FLOAT_EQ(x.value, 6);
    EXPECT_EQ(y.reads, 0);  // the second tween has not started
    Frame(0.25);
    EXPECT_FLOAT_EQ(x.value, 10);
    // The callback sits at 0.5 s, between the two tweens, and fires in the frame that reaches that
    // time.
    EXPECT_EQ(Events(), "call");
    Frames(2, 0.25);
    EXPECT_FLOAT_EQ(y.value, 5);
    EXPECT_EQ(Events(), "call lap");
    Frame(0.25);  // lap 2 restarts both tweens from the first lap's start values
    EXPECT_FLOAT_EQ(x.value, 6);
    EXPECT_FLOAT_EQ(y.value, 0);
    // With the five frames before, these make 12 of 0.25 s, exactly three laps of 1 s. The last
    // lap reports its end before the sequence reports that it is done.
    Frames(7, 0.25);
    EXPECT_EQ(Events(), "call lap call lap call lap done");
    EXPECT_FLOAT_EQ(x.value, 10);
    EXPECT_FLOAT_EQ(y.value, 5);
    // Three laps but one read each: nested tweens also keep the start value of their first lap.
    EXPECT_EQ(x.reads, 1);
    EXPECT_EQ(y.reads, 1);
    EXPECT_FALSE(s->IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, JoinRunsBesideTheLastItemAndIntervalsAddTime) {
    Probe a, b;
    auto s = Tweens::NewSequence();
    // The joined tween starts at 0 with the first one and ends earlier, so it adds no time. The
    // interval then runs from 0.5 to 0.75 s, and the callback sits on the very end.
    s->Append(To(a, 1, 0.5)).Join(To(b, 1, 0.25)).AppendInterval(0.25).AppendCallback(Note("end"));
    s->OnComplete(Note("done"));
    EXPECT_DOUBLE_EQ(s->Duration(), 0.75);
    Frame(0.25);
    EXPECT_FLOAT_EQ(a.value, 0.5);
    EXPECT_FLOAT_EQ(b.value, 1);
    Frame(0.25);
    EXPECT_FLOAT_EQ(a.value, 1);
    EXPECT_EQ(Events(), "");
    Frame(0.25);
    // A callback at the sequence's end still fires, and does so before the completion is reported.
    EXPECT_EQ(Events(), "end done");
}

TEST_F(TweenTest, SequenceOwnsItsTweensAndKillsThemWithIt) {
    Probe a, b;
    auto s = Tweens::NewSequence();
    auto first = To(a, 1, 1);
    auto second = To(b, 1, 1);
    second->OnKill(Note("second killed"));
    s->Append(first).Append(second).OnKill(Note("sequence killed"));
    EXPECT_EQ(Tweens::ActiveCount(), 1);  // the sequence alone
    Frame(0.5);
    first->Kill();  // controlled through the sequence only
    first->Pause();
    EXPECT_TRUE(first->IsActive());
    Frame(0.25);
    // Three quarters after 0.75 s: neither the kill nor the pause on the nested tween had any
    // effect.
    EXPECT_FLOAT_EQ(a.value, 0.75);
    s->Kill();
    EXPECT_FALSE(s->IsActive());
    EXPECT_FALSE(first->IsActive());
    EXPECT_FALSE(second->IsActive());
    // Nested tweens are killed before the sequence reports its own end, even the second, which had
    // not started yet.
    EXPECT_EQ(Events(), "second killed sequence killed");
    const int writes = a.writes;
    Frames(3, 0.5);
    EXPECT_EQ(a.writes, writes);
    EXPECT_EQ(b.writes, 0);
}

TEST_F(TweenTest, SequencesTakeOnlyFreshTweensAndFreezeAtTheirFirstStep) {
    Probe a, b;
    auto ran = To(a, 1, 1);
    // One step is enough to make the tween unfit for a sequence.
    Frame(0.1);
    auto s = Tweens::NewSequence();
    EXPECT_THROW(s->Append(ran), std::logic_error);
    EXPECT_THROW(s->Append(s), std::logic_error);
    // std::invalid_argument derives from std::logic_error, so this line asks for the narrower type
    // that tells a null tween from a misplaced one.
    EXPECT_THROW(s->Append(nullptr), std::invalid_argument);
    auto fresh = To(b, 1, 1);
    s->Append(fresh);
    auto other = Tweens::NewSequence();
    EXPECT_THROW(other->Append(fresh), std::logic_error);  // already in a sequence
    Frame(0.1);
    EXPECT_THROW(s->AppendInterval(1), std::logic_error);
    // The refused calls left the sequence intact: its tween made its first step of 0.1 s as usual.
    EXPECT_NEAR(b.value, 0.1f, 1e-5);
}

TEST_F(TweenTest, KillByTargetOrIdTakesTheMatchingTopLevelTweens) {
    engine::SceneObject* o1 = engine::SceneObject::Create("one");
    engine::SceneObject* o2 = engine::SceneObject::Create("two");
    Probe p[5];
    To(p[0], 1, 1)->SetTarget(o1);
    To(p[1], 1, 1)->SetId(engine::Ref<engine::Object>(o1));
    To(p[2], 1, 1)->SetTarget(o2).SetId(std::string("hp"));
    To(p[3], 1, 1)->SetId(7.0);
    auto untouched = To(p[4], 1, 1);
    Frame(0.5);
    // An object matches both as a target and as an id, so this takes the first two tweens.
    EXPECT_EQ(Tweens::Kill(o1), 2);
    EXPECT_EQ(Tweens::Kill(TweenId(std::string("hp")), true), 1);
    EXPECT_EQ(p[2].value, 1.f);  // completed first
    EXPECT_EQ(Tweens::Kill(TweenId(7.0)), 1);
    EXPECT_EQ(Tweens::Kill(TweenId()), 0);  // no id matches nothing, not every id-less tween
    // The cast picks the overload for objects. A null object matches nothing, not every tween that
    // has no target.
    EXPECT_EQ(Tweens::Kill(static_cast<engine::Object*>(nullptr)), 0);
    EXPECT_TRUE(untouched->IsActive());
    EXPECT_EQ(Tweens::KillAll(true), 1);
    EXPECT_EQ(p[4].value, 1.f);
}

TEST_F(TweenTest, DestroyedTargetKillsItsTweenBeforeAnotherSetterCall) {
    engine::SceneObject* go = engine::SceneObject::Create("target");
    Probe p, inner, after;
    auto t = To(p, 1, 1);
    t->SetTarget(go).OnKill(Note("killed"));
    // Inside a sequence the tween of the destroyed object stops; the sequence goes on.
    auto s = Tweens::NewSequence();
    auto nested = To(inner, 1, 1);
    nested->SetTarget(go);
    s->Append(nested).Join(To(after, 1, 2));
    Frame(0.25);
    // Counted before the destroy: the frame that follows may write once more, as the object lives
    // until that frame's end, and later ones may not.
    const int writes = p.writes, innerWrites = inner.writes;
    engine::Object::Destroy(go);
    Frame(0.25);  // the destroy happens at the end of this frame
    EXPECT_EQ(p.writes, writes + 1);
    EXPECT_EQ(inner.writes, innerWrites + 1);
    Frames(2, 0.25);
    EXPECT_EQ(p.writes, writes + 1);
    EXPECT_EQ(inner.writes, innerWrites + 1);
    EXPECT_FALSE(t->IsActive());
    EXPECT_FALSE(nested->IsActive());
    EXPECT_EQ(Events(), "killed");
    EXPECT_TRUE(s->IsActive());
    // The joined 2 s tween has run through all four frames: 1 s of 2 is 0.5.
    EXPECT_FLOAT_EQ(after.value, 0.5);
}

TEST_F(TweenTest, ThrowingCallbackIsLoggedAndKillsOnlyItsTween) {
    Probe ok, nestedOk;
    float broken = 0;
    int sets = 0;
    auto bad = Tweens::To<float>([&] { return broken; },
                                 [&](float v) {
                                     // The call is counted before it throws, so a final count of 2
                                     // also shows that the setter was not called again.
                                     if (++sets == 2) throw std::runtime_error("setter broke");
                                     broken = v;
                                 },
                                 1.f, 1);
    auto good = To(ok, 1, 1);
    auto s = Tweens::NewSequence();
    // At 0.5 s the nested tween has reached its end value when the callback throws; the error ends
    // the sequence but leaves that value in place.
    s->Append(To(nestedOk, 1, 0.5)).AppendCallback([] { throw std::runtime_error("callback broke"); });
    Frames(4, 0.25);
    EXPECT_FALSE(bad->IsActive());
    EXPECT_EQ(sets, 2);
    EXPECT_FALSE(s->IsActive());
    EXPECT_FLOAT_EQ(nestedOk.value, 1);
    // One log entry for each error: a broken tween is not retried in later frames.
    EXPECT_EQ(log->Count(engine::LogType::Error, "setter broke"), 1);
    EXPECT_EQ(log->Count(engine::LogType::Error, "callback broke"), 1);
    EXPECT_FLOAT_EQ(ok.value, 1);
    EXPECT_FALSE(good->IsActive());  // completed
}

// Every value kind through a getter/setter pair: the start is read once, the end is exact.
template <class T>
void RunKind(TweenTest& test, const char* kind, T start, T end) {
    // The tween refers to this local, so it must have ended before the function returns; the check
    // below covers that.
    T value = start;
    int reads = 0;
    auto t = Tweens::To<T>(
        [&] {
            ++reads;
            return value;
        },
        [&](T v) { value = v; }, end, 0.5);
    // 0.75 s runs well past the 0.5 s duration. The end is then compared exactly, and a failure
    // names its kind without stopping the others.
    test.Frames(3, 0.25);
    if (!(value == end) || reads != 1 || t->IsActive()) ADD_FAILURE() << kind << " did not end on its end value";
}

TEST_F(TweenTest, EveryValueKindTweensThroughGetterAndSetter) {
    RunKind<float>(*this, "float", 0, 2);
    RunKind<double>(*this, "double", 0, 2);
    RunKind<int>(*this, "int", -3, 9);
    RunKind<std::uint32_t>(*this, "std::uint32_t", 1, 40);
    RunKind<std::int64_t>(*this, "std::int64_t", 0, 1LL << 40);
    // The end lies just above the largest signed 64-bit value, so a detour through a signed type
    // would show.
    RunKind<std::uint64_t>(*this, "std::uint64_t", 5, 1ULL << 63);
    RunKind<std::string>(*this, "std::string", "", "typed");
    RunKind<engine::Vector2>(*this, "engine::Vector2", {0, 0}, {1, 2});
    RunKind<engine::Vector3>(*this, "engine::Vector3", {0, 0, 0}, {1, 2, 3});
    RunKind<engine::Vector4>(*this, "engine::Vector4", {0, 0, 0, 0}, {1, 2, 3, 4});
    RunKind<engine::Quaternion>(*this, "engine::Quaternion", engine::Quaternion::Identity(), engine::Quaternion::Euler(0, 90, 0));
    RunKind<engine::Color>(*this, "engine::Color", engine::Color::Black(), engine::Color::White());
    RunKind<engine::Rect>(*this, "engine::Rect", {0, 0, 1, 1}, {2, 2, 3, 3});
}

TEST(TweenValuesTest, EachValueKindMovesBetweenItsEnds) {
    namespace v = mw::tween::values;
    EXPECT_EQ(v::At(0, 5, 0.5), 2);     // 2.5 rounds to the even neighbour
    EXPECT_EQ(v::At(0, 7, 0.5), 4);     // 3.5 too
    EXPECT_EQ(v::At(0u, 10u, -0.2), 0u);  // an overshooting ease is held to the type's range
    EXPECT_EQ(v::At<std::int64_t>(0, 1LL << 60, 1), 1LL << 60);
    // Floating-point values do follow an overshoot: 1 + 2 * 1.5 = 4, past the end at 3.
    EXPECT_FLOAT_EQ(v::At(1.0f, 3.0f, 1.5), 4.0f);
    EXPECT_EQ(v::At(engine::Vector3{0, 0, 0}, engine::Vector3{2, 4, 6}, 0.5), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(v::At(engine::Color{0, 0, 0, 0}, engine::Color{1, 1, 1, 1}, 0.25), (engine::Color{0.25f, 0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(v::At(engine::Rect{0, 0, 2, 2}, engine::Rect{2, 2, 4, 4}, 0.5), (engine::Rect{1, 1, 3, 3}));
    const auto q = v::At(engine::Quaternion::Identity(), engine::Quaternion::Euler(0, 90, 0), 0.5);
    EXPECT_NEAR(engine::Quaternion::Angle(q, engine::Quaternion::Euler(0, 45, 0)), 0, 0.01);
    // 0.4 of five characters is two, typed over the first two of the start text. The accented
    // letter counts as one character although it takes two bytes in UTF-8.
    EXPECT_EQ(v::At(std::string("xxxx"), std::string("héllo"), 0.4), "hé" + std::string("xx"));
    EXPECT_EQ(v::At(std::string("xxxx"), std::string("héllo"), 1), "héllo");
}

}  // namespace
