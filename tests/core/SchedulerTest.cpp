#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Scheduler.h"
#include "engine/EngineTestSupport.h"
#include "engine/SceneObject.h"

namespace {

using Framework::ObjectPool;
using Framework::ScheduleHandler;
using Framework::Scheduler;
using Framework::SchedulerEntry;

// A timer that records the passes it fired in and can run an extra action when it fires.
struct Timer {
    Timer() = default;
    Timer(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    std::string name;
    std::vector<std::string>* log = nullptr;
    int fired = 0;
    std::function<void()> onFire;
    void Fire() {
        ++fired;
        if (log != nullptr) log->push_back(name);
        if (onFire) onFire();
    }
    ScheduleHandler Handler() { return ScheduleHandler(this, &Timer::Fire); }
};

class SchedulerTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        kivtest::EngineTest::SetUp();
        Scheduler::ResetQuittingForTesting();  // an earlier test may have quit the application
    }
    Scheduler& scheduler() { return *Scheduler::Instance(); }
};

TEST_F(SchedulerTest, SpawnsItsObjectAndSizesTheRecordPool) {
    Scheduler* s = Scheduler::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->sceneObject().GetName(), "Singleton Framework.Scheduler");
    EXPECT_EQ(Scheduler::Instance(), s);

    // Twelve timers given back through the pool leave at most ten records in it.
    std::vector<Timer> timers(12);
    ObjectPool<SchedulerEntry>::Instance().ClearObjects();
    for (auto& t : timers) s->AddListener(t.Handler(), 1);
    for (auto& t : timers) s->RemoveListener(t.Handler());
    EXPECT_EQ(ObjectPool<SchedulerEntry>::Instance().GetObjectCount(), Scheduler::MAX_POOL_ENTRY);
    EXPECT_EQ(ObjectPool<SchedulerEntry>::Instance().GetObject()->Status(), SchedulerEntry::EntryStatus::Idle);
}

TEST_F(SchedulerTest, FiresWhenTheElapsedTimeIsAboveTheInterval) {
    struct Case {
        const char* what;
        float interval;
        std::vector<float> steps;
        std::vector<int> firingPasses;  // 1-based
    };
    const std::vector<Case> cases = {
        {"0.4 s steps against 1 s: 1.2 > 1 in the third, restart from 0", 1.0f, {0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f}, {3, 6}},
        {"one long step fires once, the excess is dropped", 1.0f, {5.0f, 0.5f, 0.6f}, {1, 3}},
        {"exactly the interval does not fire", 1.0f, {0.5f, 0.5f, 0.25f}, {3}},
        {"interval 0 fires on every positive step, never on a zero one", 0.0f, {0.1f, 0.0f, 0.0f, 0.1f}, {1, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Timer t;
        scheduler().AddListener(t.Handler(), c.interval);
        std::vector<int> passes;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            int before = t.fired;
            scheduler().Tick(c.steps[i]);
            if (t.fired != before) passes.push_back(static_cast<int>(i) + 1);
        }
        EXPECT_EQ(passes, c.firingPasses);
        scheduler().RemoveListener(t.Handler());
    }
}

TEST_F(SchedulerTest, TicksFromTheFrameUpdateInScaledTime) {
    Timer t;
    scheduler().AddListener(t.Handler(), 0.5f);
    Frames(2, 0.3);  // 0.6 s
    EXPECT_EQ(t.fired, 1);
    engine::Time::SetTimeScale(0);
    Frames(10, 0.3);
    EXPECT_EQ(t.fired, 1);
    engine::Time::SetTimeScale(1);
    Frames(2, 0.3);
    EXPECT_EQ(t.fired, 2);
    scheduler().RemoveListener(t.Handler());
}

TEST_F(SchedulerTest, ASecondRegistrationKeepsTheFirst) {
    Timer t;
    scheduler().AddListener(t.Handler(), 1.0f);
    scheduler().Tick(0.6f);
    scheduler().AddListener(t.Handler(), 0.1f);  // ignored: interval and elapsed time stay
    scheduler().Tick(0.3f);
    EXPECT_EQ(t.fired, 0);
    scheduler().Tick(0.2f);
    EXPECT_EQ(t.fired, 1);
    scheduler().RemoveListener(t.Handler());
    EXPECT_FALSE(scheduler().HasListener(t.Handler()));
    scheduler().RemoveListener(t.Handler());  // not registered: nothing
}

TEST_F(SchedulerTest, ChangesDuringAPassApplyWhenItEnds) {
    std::vector<std::string> order;
    Timer a{"a", &order}, b{"b", &order}, c{"c", &order}, late{"late", &order}, never{"never", &order};
    auto& s = scheduler();

    // a removes itself and b; c, after them, still runs; `late` is added; `never` is added and
    // removed again, and a handler that was never registered is removed.
    Timer stranger;
    a.onFire = [&] {
        s.RemoveListener(a.Handler());
        s.RemoveListener(b.Handler());
        s.AddListener(late.Handler(), 0);
        EXPECT_TRUE(s.HasListener(late.Handler()));
        EXPECT_FALSE(s.HasListener(a.Handler()));
        s.AddListener(never.Handler(), 0);
        s.RemoveListener(never.Handler());
        EXPECT_FALSE(s.HasListener(never.Handler()));
        s.RemoveListener(stranger.Handler());
    };
    s.AddListener(a.Handler(), 0);
    s.AddListener(b.Handler(), 0);
    s.AddListener(c.Handler(), 0);

    s.Tick(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c"}));  // b was removed earlier in the pass
    s.Tick(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "c", "late"}));
    EXPECT_FALSE(s.HasListener(never.Handler()));
    s.RemoveListener(c.Handler());
    s.RemoveListener(late.Handler());
}

TEST_F(SchedulerTest, RemoveThenAddInOnePassLeavesOneFreshTimer) {
    Timer t, driver;
    auto& s = scheduler();
    s.AddListener(t.Handler(), 0.15f);
    s.Tick(0.1f);  // t has 0.1 s elapsed
    driver.onFire = [&] {
        s.RemoveListener(t.Handler());
        s.AddListener(t.Handler(), 10.0f);
        EXPECT_TRUE(s.HasListener(t.Handler()));
        driver.onFire = nullptr;
    };
    s.AddListener(driver.Handler(), 0);
    s.Tick(0.01f);
    EXPECT_EQ(t.fired, 0);
    s.Tick(1.0f);  // the old timer would fire; the new one has 10 s from 0
    EXPECT_EQ(t.fired, 0);
    s.RemoveListener(t.Handler());
    EXPECT_FALSE(s.HasListener(t.Handler()));  // exactly one was left
    s.RemoveListener(driver.Handler());
}

TEST_F(SchedulerTest, AThrowingHandlerEndsThePassButNotTheScheduler) {
    Timer thrower, after, added;
    auto& s = scheduler();
    thrower.onFire = [&] {
        s.AddListener(added.Handler(), 0);
        throw std::runtime_error("timer failed");
    };
    s.AddListener(thrower.Handler(), 0);
    s.AddListener(after.Handler(), 0);

    EXPECT_THROW(s.Tick(0.1f), std::runtime_error);
    EXPECT_EQ(after.fired, 0);  // the rest of that pass did not run
    // The change queued before the throw was applied, and the scheduler is out of its pass:
    // a removal now takes effect at once.
    EXPECT_TRUE(s.HasListener(added.Handler()));
    s.RemoveListener(thrower.Handler());
    EXPECT_FALSE(s.HasListener(thrower.Handler()));
    s.Tick(0.1f);
    EXPECT_EQ(after.fired, 1);
    EXPECT_EQ(added.fired, 1);

    // Through the frame loop the exception is the engine's to log, and the next frame ticks.
    s.AddListener(thrower.Handler(), 0);
    Frame(0.1);
    EXPECT_EQ(log->Count(engine::LogType::Exception, "timer failed"), 1);
    s.RemoveListener(thrower.Handler());
    Frame(0.1);
    EXPECT_EQ(after.fired, 3);
    s.RemoveListener(after.Handler());
    s.RemoveListener(added.Handler());
}

TEST_F(SchedulerTest, ATickFromInsideAHandlerIsRefused) {
    Timer t, other;
    auto& s = scheduler();
    t.onFire = [&] { s.Tick(1.0f); };
    s.AddListener(t.Handler(), 0);
    s.AddListener(other.Handler(), 0);
    EXPECT_THROW(s.Tick(0.1f), std::logic_error);
    s.RemoveListener(t.Handler());
    s.Tick(0.1f);
    EXPECT_EQ(other.fired, 1);
    s.RemoveListener(other.Handler());
}

}  // namespace
