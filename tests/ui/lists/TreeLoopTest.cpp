#include "ui/lists/TreeLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../engine/EngineTestSupport.h"
#include "ScrollScene.h"
#include "engine/ui/Mask.h"
#include "middleware/tween/Tweens.h"
#include "ui/lists/TreeTransition.h"

using engine::Vector2;
using Framework::ScrollDir;
using Framework::TreeLoop;
using Framework::TreeRootInfo;
using Framework::TreeRootInfoList;
using Framework::TreeTransition;

namespace {

constexpr double kFrame36 = 1.0 / 36;

std::shared_ptr<TreeRootInfo> Root(int index, int length, int children, int perLine = 2, int line = 40,
                                   bool open = true, int type = 0, int childType = 1) {
    return std::make_shared<TreeRootInfo>(type, index, length, childType, line, perLine, children, open);
}

// A scroll view of `view` size with a top-left pinned content rectangle and a tree list on it
// that records every binding as "<cell name>" and the cells it has seen.
struct TreeFixture : kivtest::ScrollScene {
    TreeFixture(kivtest::UiScenario& ui, Vector2 view)
        : ScrollScene(ui, "Tree", view), loop(TreeLoop::Get(&viewRect->sceneObject())) {}
    bool Init(TreeRootInfoList roots, ScrollDir dir = ScrollDir::Vertical) {
        return loop->Init(
            dir, std::move(roots),
            [this](engine::Transform* cell, int type, int root) {
                binds.push_back("root " + std::to_string(type) + "/" + std::to_string(root));
                cells.insert(cell);
            },
            [this](engine::Transform* cell, int type, int root, int node) {
                binds.push_back("node " + std::to_string(type) + "/" + std::to_string(root) + "/" +
                                std::to_string(node));
                cells.insert(cell);
            });
    }
    float Ratio(int root) const { return loop->InfoList()[static_cast<std::size_t>(root)]->ChildMaskRatio; }
    engine::RectTransform* Cell(int root, int node) const { return loop->GetRenderCellRect(root, node); }

    TreeLoop* loop = nullptr;
    std::vector<std::string> binds;
    std::set<engine::Transform*> cells;
};

struct Placement {
    float ratio;
    float contentHeight;
    float root1Y;
    // Child index, -1 for hidden, its rectangle's corner y and its cell's centre y and height.
    struct Child {
        int index;
        bool shown;
        float cornerY, centreY, height;
    };
    std::vector<Child> children;
};

}  // namespace

// Root 0 of length 50 with five children two to a line (line 40) and root 1 of length 50, in a
// list 300 wide: open, half open, half open in reverse, and collapsed.
TEST(TreeLoop, RootRatiosLayOutClipAndShowChildLines) {
    const Placement cases[] = {
        {1, 220, -170, {{0, true, -50, -70, 40}, {2, true, -90, -110, 40}, {4, true, -130, -150, 40}}},
        {0.5f, 160, -110, {{0, true, -50, -70, 40}, {2, true, -90, -100, 20}, {3, true, -90, -100, 20}, {4, false, 0, 0, 0}}},
        {-0.5f, 160, -110, {{0, false, 0, 0, 0}, {2, true, -50, -60, 20}, {4, true, -70, -90, 40}}},
        {0, 100, -50, {{0, false, 0, 0, 0}, {4, false, 0, 0, 0}}},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.ratio);
        kivtest::UiScenario ui;
        TreeFixture f(ui, {300, 400});
        auto root0 = Root(0, 50, 5);
        root0->ChildMaskRatio = c.ratio;
        ASSERT_TRUE(f.Init({root0, Root(1, 50, 0)}));
        EXPECT_FLOAT_EQ(f.content->rect().width, 300);
        EXPECT_FLOAT_EQ(f.content->rect().height, c.contentHeight);
        EXPECT_FLOAT_EQ(f.loop->InfoList()[1]->rect.y, c.root1Y);
        ASSERT_NE(f.Cell(1, -1), nullptr);
        EXPECT_EQ(f.Cell(1, -1)->sceneObject().GetName(), "Root1");
        for (const auto& child : c.children) {
            SCOPED_TRACE(child.index);
            engine::RectTransform* cell = f.Cell(0, child.index);
            ASSERT_EQ(cell != nullptr, child.shown);
            if (!child.shown) continue;
            EXPECT_FLOAT_EQ(f.loop->GetNodeInfo(0, child.index)->rect.y, child.cornerY);
            EXPECT_FLOAT_EQ(cell->localPosition().y, child.centreY);
            EXPECT_FLOAT_EQ(cell->rect().height, child.height);
            EXPECT_FLOAT_EQ(cell->rect().width, 150);
            auto* mask = cell->sceneObject().GetComponent<engine::Mask>();
            EXPECT_EQ(mask != nullptr && mask->enabled(), child.height < 40);
        }
    }
    // The open layout in full: corners of all five children, the name and place of child 4 and
    // the flat indices of the two-index lookup.
    kivtest::UiScenario ui;
    TreeFixture f(ui, {300, 400});
    ASSERT_TRUE(f.Init({Root(0, 50, 5), Root(1, 50, 0)}));
    const Vector2 corners[] = {{0, -50}, {150, -50}, {0, -90}, {150, -90}, {0, -130}};
    for (int j = 0; j < 5; ++j) {
        EXPECT_FLOAT_EQ(f.loop->GetNodeInfo(0, j)->rect.x, corners[j].x) << j;
        EXPECT_FLOAT_EQ(f.loop->GetNodeInfo(0, j)->rect.y, corners[j].y) << j;
    }
    engine::RectTransform* child4 = f.Cell(0, 4);
    EXPECT_EQ(child4->sceneObject().GetName(), "Node_0_4");
    EXPECT_FLOAT_EQ(child4->localPosition().x, 75);
    EXPECT_EQ(f.loop->GetRenderCellRect(6), f.Cell(1, -1));
    EXPECT_EQ(f.loop->GetRenderCellRect(5), child4);
    EXPECT_EQ(child4->parent(), f.content);
}

TEST(TreeLoop, TypedInitCellsWaitForALaterPassAndPoolsAreSharedByType) {
    kivtest::UiScenario ui;
    TreeFixture f(ui, {300, 400});
    // Roots and children of one type number: collapsing root 0 frees five cells that a new list
    // of roots takes up again.
    ASSERT_TRUE(f.Init({Root(0, 50, 5, 2, 40, true, 3, 3), Root(1, 50, 0, 2, 40, true, 3, 3)}));
    EXPECT_TRUE(f.binds.empty()) << "the cells Init made are not reported";
    EXPECT_EQ(f.loop->RenderCells().size(), 7u);
    f.loop->UpdateCells();
    EXPECT_EQ(f.binds.size(), 7u);
    EXPECT_EQ(f.binds.front(), "root 3/0");
    EXPECT_EQ(f.binds[1], "node 3/0/0");
    kivtest::LogCapture log;
    EXPECT_FALSE(f.Init({}));
    EXPECT_EQ(log.Count(engine::LogType::Error, "TreeLoop can only Initialize once!"), 1);

    f.loop->ExpandOnly(false, {});
    EXPECT_EQ(f.loop->RenderCells().size(), 2u);
    EXPECT_EQ(f.loop->PooledCellCount(), 5u);
    TreeRootInfoList seven;
    for (int i = 0; i < 7; ++i) seven.push_back(Root(i, 50, 0, 2, 40, true, 3));
    f.loop->UpdateTreeInfoList(seven);
    EXPECT_EQ(f.loop->RenderCells().size(), 7u);
    EXPECT_EQ(f.loop->PooledCellCount(), 0u);
    EXPECT_EQ(f.cells.size(), 7u) << "no new cell was made";
    EXPECT_EQ(f.Cell(6, -1)->sceneObject().GetName(), "Root6");
}

TEST(TreeLoop, ScrollingPoolsAndRebindsAndClearStartsOver) {
    kivtest::UiScenario ui;
    TreeFixture f(ui, {300, 100});
    TreeRootInfoList roots;
    for (int i = 0; i < 10; ++i) roots.push_back(Root(i, 50, 0));
    ASSERT_TRUE(f.Init(roots));
    EXPECT_EQ(f.loop->RenderCells().size(), 2u);
    ui.Step();
    f.loop->UpdateCells();
    f.binds.clear();
    f.loop->SetVerticalScrollPixel(200);
    ui.Step();  // the pass follows the scroll view's value change
    EXPECT_FALSE(f.loop->IsVisual(0, -1));
    EXPECT_TRUE(f.loop->IsVisual(4, -1));
    EXPECT_EQ(f.loop->RenderCells().size(), 2u) << "touching edges do not overlap";
    EXPECT_EQ(f.binds, (std::vector<std::string>{"root 0/4", "root 0/5"}));
    EXPECT_FLOAT_EQ(f.loop->VerticalScrollPixel(), 200);
    f.loop->SetVerticalScrollPixel(0);
    ui.Step();
    EXPECT_TRUE(f.loop->IsVisual(0, -1));
    EXPECT_EQ(f.binds.back(), "root 0/1");
    EXPECT_LE(f.cells.size(), 3u);

    f.loop->Clear();
    EXPECT_FALSE(f.loop->HasInit());
    EXPECT_TRUE(f.loop->RenderCells().empty());
    EXPECT_EQ(f.loop->PooledCellCount(), 0u);
    ui.Step();
    EXPECT_TRUE(f.Init({Root(0, 50, 0)}));
}

TEST(TreeLoop, RecordsQueriesAndBadValues) {
    kivtest::UiScenario ui;
    TreeFixture f(ui, {300, 400});
    // A negative child count gives a root without children; fewer than one per line lays them
    // out one to a line. Both are logged.
    kivtest::LogCapture log;
    auto none = Root(0, 50, -3);
    EXPECT_EQ(none->childNodeInfoList, nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error, "nodeCount >= 0 not satisfy"), 1);
    auto single = Root(1, 50, 3, 0, 40);
    EXPECT_EQ(log.Count(engine::LogType::Error, "one per line"), 1);
    ASSERT_TRUE(f.Init({none, single}));
    EXPECT_FLOAT_EQ(f.content->rect().height, 100 + 120);
    EXPECT_FLOAT_EQ(f.loop->GetNodeInfo(1, 2)->rect.y, -180);
    EXPECT_FLOAT_EQ(f.loop->GetNodeInfo(1, 2)->rect.width, 300);
    EXPECT_EQ(f.loop->GetNodeInfo(0, 0), nullptr);
    EXPECT_EQ(f.loop->GetNodeInfo(1, 3), nullptr);
    EXPECT_EQ(f.loop->GetRootInfo(2), nullptr);
    EXPECT_EQ(f.loop->GetRootInfo(1), single);
    EXPECT_THROW(f.loop->GetRootInfo(-1), std::out_of_range);
    EXPECT_THROW(f.loop->GetNodeInfo(0, -1), std::out_of_range);
    EXPECT_THROW(f.loop->Expand(2), std::out_of_range);
    for (auto [ratio, open] : {std::pair{1.0f, true}, {-1.0f, true}, {0.0011f, true}, {0.0f, false}, {0.001f, false}}) {
        single->ChildMaskRatio = ratio;
        EXPECT_EQ(f.loop->isExpand(1), open) << ratio;
    }
    EXPECT_FALSE(f.loop->isExpand(5));

    TreeFixture g(ui, {300, 400});
    EXPECT_THROW(g.loop->Init(2, nullptr), std::invalid_argument);
    EXPECT_FALSE(g.loop->HasInit());
    EXPECT_THROW(g.loop->UpdateTreeInfoList({nullptr}), std::invalid_argument);
}

TEST(TreeLoop, ExpandAndShrinkTweenTheRatioWithTheDefaultEase) {
    mw::tween::Tweens::ResetForTesting();
    kivtest::UiScenario ui;
    TreeFixture f(ui, {300, 400});
    ASSERT_TRUE(f.Init({Root(0, 50, 5, 2, 40, false), Root(1, 50, 0)}));
    int expanded = 0, shrunk = 0;
    f.loop->Expand(0, true, TreeLoop::DefaultTweenTime, [&] { ++expanded; });
    EXPECT_EQ(f.loop->RunningTweenCount(), 1u);
    ui.Step(9, kFrame36);  // a quarter of a second: out-quad gives 0.75
    EXPECT_NEAR(f.Ratio(0), 0.75f, 0.01f);
    EXPECT_TRUE(f.loop->IsVisual(0, 4)) << "each step lays out and shows the lines";
    ui.Step(10, kFrame36);
    EXPECT_FLOAT_EQ(f.Ratio(0), 1);
    EXPECT_EQ(expanded, 1);
    EXPECT_EQ(f.loop->RunningTweenCount(), 0u);
    EXPECT_FLOAT_EQ(f.content->rect().height, 220);

    // A shrink during an expand takes over at the expand's value; the expand never calls back.
    f.loop->Shrink(0, false);
    f.loop->Expand(0, true, 0.5f, [&] { ++expanded; });
    while (f.Ratio(0) < 0.4f) ui.Step(1, kFrame36);
    const float from = f.Ratio(0);
    f.loop->Shrink(0, true, 0.5f, [&] { ++shrunk; });
    ui.Step(1, kFrame36);
    EXPECT_LT(f.Ratio(0), from);
    EXPECT_GT(f.Ratio(0), from * 0.8f);
    ui.Step(20, kFrame36);
    EXPECT_FLOAT_EQ(f.Ratio(0), 0);
    EXPECT_EQ(shrunk, 1);
    EXPECT_EQ(expanded, 1);

    // Without a transition: at once and no callback; an open root still animates and calls back.
    f.loop->Expand(0, false, 0.5f, [&] { ++expanded; });
    EXPECT_FLOAT_EQ(f.Ratio(0), 1);
    f.loop->Expand(0, true, 0.5f, [&] { ++expanded; });
    ui.Step(20, kFrame36);
    EXPECT_EQ(expanded, 2);

    // Reverse opening ends at -1, laid out as fully open.
    f.loop->ExpandReverse(0, 0.5f, [&] { ++expanded; });
    ui.Step(20, kFrame36);
    EXPECT_FLOAT_EQ(f.Ratio(0), -1);
    EXPECT_FLOAT_EQ(f.content->rect().height, 220);
    EXPECT_EQ(expanded, 3);
}

TEST(TreeLoop, ExpandOnlyAndTweensOutlivingTheirListOrRootList) {
    mw::tween::Tweens::ResetForTesting();
    kivtest::UiScenario ui;
    TreeFixture f(ui, {300, 400});
    ASSERT_TRUE(f.Init({Root(0, 50, 2), Root(1, 50, 2), Root(2, 50, 2)}));
    f.loop->ExpandOnly(true, {2, 7});
    EXPECT_FLOAT_EQ(f.Ratio(0), 0);
    EXPECT_FLOAT_EQ(f.Ratio(1), 0);
    EXPECT_FLOAT_EQ(f.Ratio(2), -1);
    EXPECT_FLOAT_EQ(f.loop->GetNodeInfo(2, 0)->rect.y, -150);
    EXPECT_FLOAT_EQ(f.content->rect().height, 190);
    f.loop->ExpandOnly(false, {});
    EXPECT_FLOAT_EQ(f.content->rect().height, 150);

    // A tween keeps writing the record it started on after the list gets new roots.
    auto old = f.loop->InfoList()[0];
    f.loop->Expand(0);
    f.loop->UpdateTreeInfoList({Root(0, 50, 2, 2, 40, false)});
    ui.Step(20, kFrame36);
    EXPECT_FLOAT_EQ(old->ChildMaskRatio, 1);
    EXPECT_FLOAT_EQ(f.Ratio(0), 0);

    // Destroying the list mid-tween: the tween stops and its callback never runs.
    int called = 0;
    f.loop->Expand(0, true, 0.5f, [&] { ++called; });
    ui.Step(3, kFrame36);
    engine::Object::Destroy(f.loop);
    ui.Step(20, kFrame36);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(mw::tween::Tweens::ActiveCount(), 0);
}

TEST(TreeTransition, FocusJumpsOrGlidesToARootsStart) {
    kivtest::UiScenario ui;
    TreeFixture f(ui, {300, 400});
    TreeRootInfoList roots;
    for (int i = 0; i < 20; ++i) roots.push_back(Root(i, 50, 4, 1, 40, false));
    ASSERT_TRUE(f.Init(roots));
    auto* t = f.viewRect->sceneObject().AddComponent<TreeTransition>();
    t->FocusRoot(3, false);
    EXPECT_NEAR(f.scroll->verticalNormalizedPosition(), 0.75f, 1e-4f);
    t->FocusRoot(20, false);  // ignored
    EXPECT_NEAR(f.scroll->verticalNormalizedPosition(), 0.75f, 1e-4f);

    // A glide over the whole list: about 70 % of the way is left after each step at 36 fps,
    // and it arrives after about 20 frames, then calls back once.
    t->FocusRoot(0, false);
    ui.Step(1, kFrame36);
    int done = 0;
    t->FocusRoot(19, true, [&] { ++done; });
    EXPECT_FLOAT_EQ(t->TargetNormalizedPos(), 0);
    ui.Step(1, kFrame36);
    EXPECT_NEAR(f.scroll->verticalNormalizedPosition(), 0.70f, 0.01f);
    int frames = 1;
    while (t->TargetNormalizedPos() != -1 && frames < 100) {
        ui.Step(1, kFrame36);
        ++frames;
    }
    EXPECT_GE(frames, 18);
    EXPECT_LE(frames, 22);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(f.scroll->verticalNormalizedPosition(), 0);
    EXPECT_TRUE(f.loop->IsVisual(19, -1));

    // A root fully open (4 lines of 40) after the collapsed roots before it outgrows the 400 high
    // view from root 4 on: only then does the list go to its end.
    t->FocusRoot(0, false);
    t->ScrollForExpand(3, false);
    EXPECT_FLOAT_EQ(f.scroll->verticalNormalizedPosition(), 1);
    t->ScrollForExpand(4, false);
    EXPECT_FLOAT_EQ(f.scroll->verticalNormalizedPosition(), 0);
}
