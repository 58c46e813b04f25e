// Subscribing to a facade's event from another thread while the main thread raises it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "cloud/HalvaneConnector.h"

namespace {

using namespace Halvane;

// Raises one event 2000 times while a second thread keeps adding and removing its own handler. The
// kept handler must run on every raise, so 2000 is the lower bound. The second thread is joined
// before the final removal, which must leave the event empty.
TEST(DrovelEventThreads, HandlersComeAndGoWhileTheEventIsRaised) {
    DrovelEvent<ConnectorState, const ConnectorResult&> event;
    std::atomic<int> calls{0};
    const auto kept = event.Add([&](ConnectorState, const ConnectorResult&) { calls.fetch_add(1); });
    std::atomic<bool> stop{false};
    std::thread subscriber([&] {
        while (!stop.load()) {
            const auto id = event.Add([&](ConnectorState, const ConnectorResult&) { calls.fetch_add(1); });
            event.Remove(id);
        }
    });
    const ConnectorResult result;
    for (int i = 0; i < 2000; ++i) event.Raise("test", ConnectorState::Running, result);
    stop.store(true);
    subscriber.join();
    EXPECT_GE(calls.load(), 2000);
    event.Remove(kept);
    EXPECT_TRUE(event.Empty());
}

}  // namespace
