// Routes across scenes: the queue's re-parenting rule, repeated ids, unreachable scenes and the
// cap on the queue.
#include <gtest/gtest.h>

#include <vector>

#include "resources/ResTestSupport.h"
#include "world/CrossScenePathFinder.h"

namespace {

using Framework::CrossScenePathFinder;
using Framework::CrossScenePathResult;
using Ids = std::vector<int>;

struct Link {
    int teleport, in, out;
};

TEST(CrossScenePathFinder, RoutesFollowTheQueueRules) {
    enum { A = 1, B = 2, C = 3, D = 4 };
    struct Case {
        const char* what;
        std::vector<Link> links;
        int src, dest;
        bool found;
        Ids route;
    };
    const std::vector<Case> cases = {
        {"same scene", {{1, A, B}}, A, A, true, {}},
        {"chain", {{1, A, B}, {2, B, C}}, A, C, true, {2, 1}},
        // C is reached from A first, then re-parented by B before its first dequeue.
        {"re-parented", {{1, A, B}, {2, A, C}, {3, B, C}}, A, C, true, {3, 1}},
        {"no incoming teleport", {{1, A, B}, {2, C, A}}, A, C, false, {}},
        {"one-way", {{1, A, B}}, B, A, false, {}},
        // Id 1 now leads from C to D; A still lists it and so leads to D as well.
        {"re-registered id", {{1, A, B}, {1, C, D}}, A, D, true, {1}},
    };
    for (const Case& c : cases) {
        CrossScenePathFinder finder;
        for (const Link& l : c.links) finder.SetConnection(l.teleport, l.in, l.out);
        CrossScenePathResult result;
        result.GetTeleports()->push_back(99);  // a search appends, and a failed one leaves it alone
        EXPECT_EQ(finder.Find(c.src, c.dest, result), c.found) << c.what;
        Ids expected = {99};
        expected.insert(expected.end(), c.route.begin(), c.route.end());
        EXPECT_EQ(*result.GetTeleports(), expected) << c.what;
        // The finder is reusable: a second search gives the same answer.
        CrossScenePathResult again;
        EXPECT_EQ(finder.Find(c.src, c.dest, again), c.found) << c.what;
        EXPECT_EQ(again.Length(), static_cast<int>(c.route.size())) << c.what;
    }
    CrossScenePathResult r;
    r.GetTeleports()->push_back(7);
    EXPECT_EQ(r.GetTeleport(0), 7);
    EXPECT_EQ(r.GetTeleport(1), 0);
    EXPECT_EQ(r.GetTeleport(-1), 0);
}

TEST(CrossScenePathFinder, ADenselyLinkedChainHitsTheQueueCap) {
    restest::LogCapture log;
    // 24 layers of two scenes, each linked to both scenes of the next layer: every expansion
    // queues both successors again, so the queue doubles per layer.
    CrossScenePathFinder finder;
    int teleport = 1;
    const int layers = 24;
    for (int layer = 0; layer < layers; ++layer) {
        for (int from = 0; from < 2; ++from) {
            for (int to = 0; to < 2; ++to) {
                finder.SetConnection(teleport++, 2 * layer + from + 10, 2 * (layer + 1) + to + 10);
            }
        }
    }
    CrossScenePathResult result;
    EXPECT_FALSE(finder.Find(10, 2 * layers + 10, result));
    EXPECT_EQ(result.Length(), 0);
    EXPECT_EQ(log.Errors("from scene 10 to scene 58"), 1);
    // A near destination is still found by the same finder.
    EXPECT_TRUE(finder.Find(10, 14, result));
    EXPECT_EQ(result.Length(), 2);
}

}  // namespace
