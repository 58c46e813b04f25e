/*
 * Runs routines on a player whose frames the tests step by hand, and checks in which frame, and
 * where within it, each kind of wait lets a routine go on. StartRoutine takes the first step at
 * once; later steps come from Frame(), which advances time by 0.02 s. The component callbacks and
 * the routines write into one shared list, events, so their relative order can be compared.
 * Further tests cover stopping, failing predicates and steps, and the AsyncOperation that a
 * routine can wait for.
 */
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/AsyncOperation.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"

namespace {

using engine::Routine;
using engine::RoutineHandle;
using engine::SceneObject;
using engine::Time;
using engine::Wait;

// Shared by the whole file, so SetUp clears it, and tests clear it again before a stretch whose
// order they compare.
std::vector<std::string> events;

// Marks where routine steps land relative to the component callbacks of the frame.
class Recorder : public engine::Component {
    KIV_TYPE(Recorder, engine::Component, "Test.RoutineRecorder")
    std::function<void()> onUpdate;
    void FixedUpdate() override { events.push_back("fixed"); }
    void Update() override {
        // Recorded before onUpdate runs, so whatever the hook starts comes after "update" in the
        // list.
        events.push_back("update");
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { events.push_back("late"); }
};

// Opens the base's completion and progress calls to the tests, which play the part of the work
// being waited for.
class TestOperation : public engine::AsyncOperation {
public:
    void Finish() { Complete(); }
    void Report(float p) { SetProgress(p); }
};

// A routine of two steps: the first returns `wait`, the second records the frame it ran in.
std::unique_ptr<Routine> TwoSteps(std::function<Wait()> wait, int* resumedAt) {
    // The lambda copies step and changes its own copy, so each routine counts for itself.
    // resumedAt is copied as a pointer, and its target must outlive the routine.
    int step = 0;
    return Routine::From([=]() mutable {
        if (step++ == 0) return wait();
        *resumedAt = Time::frameCount();
        events.push_back("resumed");
        return Wait::Done();
    });
}

class Routines : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        events.clear();
        host = SceneObject::Create("host")->AddComponent<Recorder>();
    }
    Recorder* host = nullptr;
};

TEST_F(Routines, EveryWaitKindResumesOnItsFrame) {
    struct Context {
        // Built anew for each row, so a finished operation or a raised flag doesn't leak into the
        // next one.
        std::shared_ptr<TestOperation> op = std::make_shared<TestOperation>();
        bool flag = false;
        RoutineHandle other;
        Recorder* host = nullptr;
    };
    struct Row {
        const char* name;
        std::function<Wait(Context&)> wait;
        std::function<void(Context&, int frame)> beforeFrame;  // frame about to run
        int expected;  // frame of the second step; started after frame 1
    };
    auto nothing = [](Context&, int) {};
    // Started after frame 1, this yields at once, yields again in frame 2 and ends in frame 3,
    // which is why the rows that wait for it expect 3.
    auto nested = [] {
        int n = 0;
        return Routine::From([n]() mutable { return n++ < 2 ? Wait::NextFrame() : Wait::Done(); });
    };
    const std::vector<Row> rows = {
        {"next frame", [](Context&) { return Wait::NextFrame(); }, nothing, 2},
        {"end of frame", [](Context&) { return Wait::EndOfFrame(); }, nothing, 2},
        {"fixed step", [](Context&) { return Wait::FixedUpdate(); }, nothing, 2},
        // Started at t = 0.02: due at 0.07, reached by frame 4 (t = 0.08).
        {"scaled seconds", [](Context&) { return Wait::Seconds(0.05); }, nothing, 4},
        {"real seconds under a frozen time scale",
         [](Context&) {
             // Set inside the first step, so scaled time stands still for the whole wait while
             // real time still reaches the due point by frame 4.
             Time::SetTimeScale(0);
             return Wait::SecondsRealtime(0.05);
         },
         nothing, 4},
        {"zero seconds still waits a frame", [](Context&) { return Wait::Seconds(0); }, nothing, 2},
        {"operation done before frame 3", [](Context& c) { return Wait::For(c.op); },
         [](Context& c, int f) {
             // Finished just before frame 3 runs, and the waiting routine goes on in that same
             // frame.
             if (f == 3) c.op->Finish();
         },
         3},
        {"null operation", [](Context&) { return Wait::For(std::shared_ptr<engine::AsyncOperation>()); }, nothing,
         2},
        {"predicate true before frame 4", [](Context& c) { return Wait::Until([&c] { return c.flag; }); },
         [](Context& c, int f) {
             if (f == 4) c.flag = true;
         },
         4},
        {"nested routine: resumes in the frame it ends (two frames later)",
         [nested](Context&) { return Wait::Run(nested()); }, nothing, 3},
        {"another routine's handle",
         [nested](Context& c) {
             // Starts a second routine from within a step of the first, then waits on its handle
             // rather than owning it as Wait::Run does.
             c.other = c.host->StartRoutine(nested());
             return Wait::For(c.other);
         },
         nothing, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The old player has to be gone before the next is built; a plain assignment would
        // construct the new one first. A fresh player also restarts the frame count, on which the
        // expected numbers rest.
        player.reset();
        player = std::make_unique<engine::Player>(clock);
        Context ctx;
        ctx.host = SceneObject::Create("host")->AddComponent<Recorder>();
        Frame();
        int resumedAt = -1;
        // The row's wait is made during this call, because the first step runs before StartRoutine
        // returns.
        RoutineHandle h = ctx.host->StartRoutine(TwoSteps([&] { return row.wait(ctx); }, &resumedAt));
        EXPECT_TRUE(h.IsRunning());
        // Runs on to frame 6, past the latest expected frame, so a routine that resumes late shows
        // its wrong frame number.
        for (int f = 2; f <= 6; ++f) {
            row.beforeFrame(ctx, f);
            Frame();
        }
        EXPECT_EQ(resumedAt, row.expected);
        EXPECT_FALSE(h) << "finished";
    }
}

TEST_F(Routines, ResumePointsWithinAFrame) {
    std::vector<std::string> seen;
    // Like TwoSteps, but leaves a label instead of a frame number. Only the pointer to the label
    // is copied, so pass string literals.
    auto track = [](Wait w, const char* label) {
        int step = 0;
        return Routine::From([=]() mutable {
            if (step++ == 0) return w;
            events.push_back(label);
            return Wait::Done();
        });
    };
    // One frame is run and its records dropped, so the list below holds a single complete frame.
    Frame();
    events.clear();
    host->StartRoutine(track(Wait::FixedUpdate(), "after-fixed"));
    host->StartRoutine(track(Wait::NextFrame(), "after-update"));
    host->StartRoutine(track(Wait::EndOfFrame(), "end-of-frame"));
    Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"fixed", "after-fixed", "update", "after-update", "late", "end-of-frame"}));

    // Yielded during Update: the end of this frame, but the next frame for the rest.
    events.clear();
    host->onUpdate = [&] {
        host->onUpdate = nullptr;
        host->StartRoutine(track(Wait::EndOfFrame(), "same-frame-end"));
        host->StartRoutine(track(Wait::NextFrame(), "next-frame"));
    };
    Frame();
    Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"fixed", "update", "late", "same-frame-end", "fixed", "update",
                                                "next-frame", "late"}));
}

TEST_F(Routines, AFrozenTimeScaleHoldsScaledWaits) {
    int resumedAt = -1;
    Time::SetTimeScale(0);
    host->StartRoutine(TwoSteps([] { return Wait::Seconds(0.03); }, &resumedAt));
    // Twenty frames at scale 0 add no scaled time. The two that follow add 0.02 s each, so 0.03 s
    // is passed in the second of them, frame 22.
    Frames(20);
    EXPECT_EQ(resumedAt, -1);
    Time::SetTimeScale(1);
    Frames(2);  // 0.04 s of scaled time
    EXPECT_EQ(resumedAt, 22);
}

TEST_F(Routines, StoppingEndsARoutineAndFreesIt) {
    // Never returns Done, so it ends only by being stopped. The destructor writes through freed,
    // which shows that the routine object itself was deleted and not merely skipped.
    struct Counted : Routine {
        int* steps;
        bool* freed;
        Counted(int* s, bool* f) : steps(s), freed(f) {}
        ~Counted() override { *freed = true; }
        Wait Step() override {
            ++*steps;
            return Wait::NextFrame();
        }
    };
    struct Row {
        const char* name;
        std::function<void(Recorder&, RoutineHandle&)> stop;
        // One step at the start and one in the single frame before the stop.
        int steps = 2;
    };
    const std::vector<Row> rows = {
        {"handle", [](Recorder&, RoutineHandle& h) { h.Stop(); }},
        {"StopRoutine", [](Recorder& r, RoutineHandle& h) { r.StopRoutine(h); }},
        {"StopAllRoutines", [](Recorder& r, RoutineHandle&) { r.StopAllRoutines(); }},
        {"object deactivated", [](Recorder& r, RoutineHandle&) { r.sceneObject().SetActive(false); }},
        // The component lives to the end of the frame, and its routine with it.
        {"component destroyed", [](Recorder& r, RoutineHandle&) { engine::Object::Destroy(&r); }, 3},
        {"object destroyed at once", [](Recorder& r, RoutineHandle&) { engine::Object::DestroyImmediate(&r.sceneObject()); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* r = SceneObject::Create("r")->AddComponent<Recorder>();
        int steps = 0;
        bool freed = false;
        RoutineHandle h = r->StartRoutine(std::make_unique<Counted>(&steps, &freed));
        Frame();
        EXPECT_EQ(steps, 2);
        row.stop(*r, h);
        // Three more frames would bring three more steps if the stop had failed.
        Frames(3);
        EXPECT_EQ(steps, row.steps);
        EXPECT_FALSE(h);
        // The handle may outlive the routine and even its component; it then reads as false and
        // has no owner.
        EXPECT_EQ(h.Owner(), nullptr);
        EXPECT_TRUE(freed);
    }

    // A disabled component keeps its routines.
    int steps = 0;
    bool freed = false;
    host->StartRoutine(std::make_unique<Counted>(&steps, &freed));
    host->SetEnabled(false);
    Frames(2);
    // One step at the start and two in the frames: disabling doesn't pause routines, unlike
    // deactivating the object, which ended them above.
    EXPECT_EQ(steps, 3);
    host->StopAllRoutines();
    EXPECT_TRUE(freed);
}

TEST_F(Routines, ARoutineMayStopItselfOrItsComponent) {
    int steps = 0;
    // Declared before the start so that the lambda can refer to it. It is still empty during the
    // first step, as StartRoutine has not returned yet, so the stop waits for the second.
    RoutineHandle self;
    self = host->StartRoutine([&]() -> Wait {
        if (++steps == 2) self.Stop();
        return Wait::NextFrame();
    });
    Frames(3);
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(self);

    int other = 0;
    host->StartRoutine([&]() -> Wait {
        // Destroys the routine's own component in the middle of a step. The step still returns a
        // wait, but nothing acts on it: the count stays at 2 through the remaining frames. host
        // must not be used afterwards.
        if (++other == 2) engine::Object::DestroyImmediate(&host->sceneObject());
        return Wait::NextFrame();
    });
    Frames(3);
    EXPECT_EQ(other, 2);
}

TEST_F(Routines, FailuresAreReported) {
    RoutineHandle h = host->StartRoutine([]() -> Wait { throw std::runtime_error("routine broke"); });
    // The throw happens in the first step, inside StartRoutine, so the handle comes back already
    // finished.
    EXPECT_FALSE(h);
    EXPECT_EQ(log->Count(engine::LogType::Exception, "routine broke"), 1);

    int polls = 0;
    h = host->StartRoutine(TwoSteps(
        [&] {
            return Wait::While([&]() -> bool {
                // The second poll throws, which ends the routine without its second step ever
                // running.
                if (++polls == 2) throw std::runtime_error("predicate broke");
                return true;
            });
        },
        &polls));
    Frames(3);
    EXPECT_FALSE(h);
    EXPECT_EQ(log->Count(engine::LogType::Exception, "predicate broke"), 1);

    auto* sleeper = SceneObject::Create("sleeper");
    sleeper->SetActive(false);
    auto* r = sleeper->AddComponent<Recorder>();
    // An inactive object refuses new routines: the handle is empty and an error names the object.
    EXPECT_FALSE(r->StartRoutine([] { return Wait::Done(); }));
    EXPECT_EQ(log->Count(engine::LogType::Error, "'sleeper' is inactive"), 1);
}

TEST(AsyncOperation, CompletesOnceAndLateSubscribersRunAtOnce) {
    auto op = std::make_shared<TestOperation>();
    int calls = 0;
    op->OnCompleted([&](engine::AsyncOperation& o) {
        ++calls;
        EXPECT_TRUE(o.isDone());
    });
    op->Report(0.4f);
    EXPECT_FLOAT_EQ(op->progress(), 0.4f);
    // Progress is clamped to 1, yet full progress alone does not mark the operation as done;
    // completing it does.
    op->Report(7);
    EXPECT_FLOAT_EQ(op->progress(), 1.0f) << "clamped";
    EXPECT_FALSE(op->isDone());
    op->Finish();
    // The second completion changes nothing, so the callback has run once.
    op->Finish();
    EXPECT_EQ(calls, 1);
    // Subscribing after completion calls back immediately: 1 + 10 = 11.
    op->OnCompleted([&](engine::AsyncOperation&) { calls += 10; });
    EXPECT_EQ(calls, 11);
}

}  // namespace
