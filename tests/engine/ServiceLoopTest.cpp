#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/ServiceLoop.h"

namespace {

using kivtest::EngineTest;

class ServiceLoopTest : public EngineTest {
protected:
    void TearDown() override {
        engine::ServiceLoop::Reset();
        EngineTest::TearDown();
    }
};

// A job that throws is logged and the rest of the frame's jobs still run, in posting order.
TEST_F(ServiceLoopTest, AThrowingJobDoesNotDropTheLaterOnes) {
    std::vector<int> ran;
    engine::ServiceLoop::Post([&] { ran.push_back(1); });
    engine::ServiceLoop::Post([] { throw std::runtime_error("job one broke"); });
    engine::ServiceLoop::Post([&] { ran.push_back(2); });
    engine::ServiceLoop::Post([] { throw 42; });
    engine::ServiceLoop::Post([&] { ran.push_back(3); });
    engine::ServiceLoop::Tick();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(log->Count(engine::LogType::Exception, "job one broke"), 1);
    EXPECT_EQ(log->Count(engine::LogType::Exception, "unknown exception"), 1);

    // Nothing is left over or run twice.
    engine::ServiceLoop::Tick();
    EXPECT_EQ(ran.size(), 3u);
}

}  // namespace
