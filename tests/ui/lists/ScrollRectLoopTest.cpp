#include "ui/lists/ScrollRectLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>
#include <vector>

#include "../../support/UiScenario.h"
#include "engine/Application.h"
#include "engine/SceneDescription.h"
#include "engine/ui/UiTypes.h"
#include "engine/ui/ScrollRect.h"
#include "ui/lists/ListsTypes.h"
#include "ui/lists/ScrollRectTransition.h"

using engine::Vector2;
using Framework::ScrollDir;
using Framework::ScrollRectLoop;
using Framework::SortType;

namespace {

struct Bind {
    std::string name;
    int index;
    int prev;
};

// A scroll view of `view` size with a content rectangle pinned at its top-left corner, the same
// size unless given, and a list on it that records every binding.
struct ListFixture {
    explicit ListFixture(kivtest::UiScenario& ui, Vector2 view, Vector2 contentSize = {}) {
        viewRect = ui.Rect("List", view);
        scroll = ui.Add<engine::ScrollRect>(viewRect);
        scroll->SetMovementType(engine::ScrollRect::MovementType::Clamped);
        content = ui.Rect("Content", contentSize.x > 0 ? contentSize : view, {}, viewRect);
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        loop = ScrollRectLoop::Get(&viewRect->sceneObject());
    }
    Framework::CellUpdateDelegate Recorder() {
        return [this](engine::Transform* cell, int index, int prev) {
            binds.push_back({cell->sceneObject().GetName(), index, prev});
            if (onBind) onBind();
        };
    }
    // Destroying the scene disables the list, which rebinds: not into this recorder any more.
    ~ListFixture() { loop->RemoveUpdateDelegate(); }
    int LiveCount() const { return static_cast<int>(loop->RenderCells().size()); }
    engine::Vector3 PositionOf(int index) const { return loop->GetRenderCellRect(index)->localPosition(); }

    engine::RectTransform* viewRect = nullptr;
    engine::RectTransform* content = nullptr;
    engine::ScrollRect* scroll = nullptr;
    ScrollRectLoop* loop = nullptr;
    std::vector<Bind> binds;
    std::function<void()> onBind;
};

}  // namespace

TEST(ScrollRectLoop, FixedGridPlacesItemsByRowAndColumn) {
    kivtest::UiScenario ui;
    ListFixture f(ui, {250, 400});
    ASSERT_TRUE(f.loop->InitFix(ScrollDir::Vertical, {100, 100}, {0, 0}, 3, f.Recorder()));
    EXPECT_FLOAT_EQ(f.content->rect().width, 300);
    EXPECT_FLOAT_EQ(f.viewRect->rect().width, 300);
    f.loop->SetTotalCellNum(10);
    EXPECT_EQ(f.loop->RankCellNum().x, 3);
    EXPECT_EQ(f.loop->RankCellNum().y, 4);
    EXPECT_FLOAT_EQ(f.content->rect().height, 400);
    // Item 4: row 1, column 1, centred in its cell.
    EXPECT_FLOAT_EQ(f.PositionOf(4).x, 150);
    EXPECT_FLOAT_EQ(f.PositionOf(4).y, -150);
    EXPECT_EQ(f.LiveCount(), 10);
    EXPECT_EQ(f.loop->TotalPage(), 1);
}

TEST(ScrollRectLoop, HorizontalKeysRunDownEachColumnFirst) {
    kivtest::UiScenario ui;
    ListFixture f(ui, {300, 200});
    ASSERT_TRUE(f.loop->InitFix(ScrollDir::Horizontal, {100, 100}, {0, 0}, 2, f.Recorder()));
    f.loop->SetTotalCellNum(7);
    EXPECT_EQ(f.loop->RankCellNum().x, 4);
    EXPECT_EQ(f.loop->RankCellNum().y, 2);
    // key = column * 2 + row
    EXPECT_FLOAT_EQ(f.PositionOf(1).x, 50);
    EXPECT_FLOAT_EQ(f.PositionOf(1).y, -150);
    EXPECT_FLOAT_EQ(f.PositionOf(2).x, 150);
    EXPECT_FLOAT_EQ(f.PositionOf(2).y, -50);
    EXPECT_FALSE(f.scroll->vertical());
    EXPECT_TRUE(f.scroll->horizontal());
}

TEST(ScrollRectLoop, LiveCellsCoverOnlyTheVisibleRangeAndAreRecycled) {
    kivtest::UiScenario ui;
    ListFixture f(ui, {300, 400});
    ASSERT_TRUE(f.loop->InitFix(ScrollDir::Vertical, {90, 90}, {10, 10}, 3, f.Recorder()));
    f.loop->SetTotalCellNum(100);
    EXPECT_EQ(f.LiveCount(), 12);
    f.loop->SetVerticalScrollPixel(50);  // half a pitch down
    f.loop->UpdateCells(false);
    EXPECT_EQ(f.LiveCount(), 15);
    ui.Step(30);
    f.binds.clear();
    // Two pitches down: rows 0 and 1 leave, rows 4 and 5 come in on reused cells.
    f.loop->SetVerticalScrollPixel(200);
    f.loop->UpdateCells(false);
    EXPECT_EQ(f.LiveCount(), 12);
    ASSERT_FALSE(f.binds.empty());
    for (const Bind& b : f.binds) {
        EXPECT_GE(b.index, 12);
        EXPECT_LT(b.prev, 6);  // bound at once, with the index the reused cell showed before
        EXPECT_GE(b.prev, 0);
        EXPECT_EQ(b.name, "cell" + std::to_string(b.index));
    }
    // Moving within one range does nothing.
    f.loop->SetVerticalScrollPixel(210);
    f.loop->UpdateCells(false);
    f.binds.clear();
    f.loop->SetVerticalScrollPixel(280);
    f.loop->UpdateCells(false);
    EXPECT_TRUE(f.binds.empty());
    EXPECT_EQ(f.loop->QueuedCellCount(), 0u);
}

TEST(ScrollRectLoop, StartSpacingShiftsTheFirstLineAndSkipsNegativeKeys) {
    kivtest::UiScenario ui;
    ListFixture f(ui, {100, 300});
    ASSERT_TRUE(f.loop->InitFix(ScrollDir::Vertical, {100, 100}, {0, 0}, 1, f.Recorder(), {}, SortType::None, 50, 20));
    f.loop->SetTotalCellNum(10);
    EXPECT_FLOAT_EQ(f.content->rect().height, 1000 + 70);
    EXPECT_FLOAT_EQ(f.PositionOf(0).y, -100);
    EXPECT_FALSE(f.loop->IsVisual(-1));
    EXPECT_EQ(f.LiveCount(), 3);  // the range starts one line early, at key -1

    f.loop->SetTotalCellNum(0);
    EXPECT_EQ(f.LiveCount(), 0);
    EXPECT_FLOAT_EQ(f.content->rect().height, 70);
}

TEST(ScrollRectLoop, SortDownPutsTheLowestIndexOnTop) {
    kivtest::UiScenario ui;
    ListFixture f(ui, {100, 300});
    ASSERT_TRUE(f.loop->InitFix(ScrollDir::Vertical, {100, 100}, {0, 0}, 1, f.Recorder(), {}, SortType::Down));
    f.loop->SetTotalCellNum(3);
    EXPECT_EQ(f.loop->GetRenderCellRect(0)->GetSiblingIndex(), 2);
    EXPECT_EQ(f.loop->GetRenderCellRect(2)->GetSiblingIndex(), 0);
}

TEST(ScrollRectLoop, SecondInitIsRefusedUntilCleared) {
    kivtest::UiScenario ui;
    std::vector<std::string> errors;
    const int hook = engine::Application::AddLogHandler(
        [&](const std::string& m, const std::string&, engine::LogType t) {
            if (t == engine::LogType::Error) errors.push_back(m);
        });
    ListFixture f(ui, {300, 300});
    ASSERT_TRUE(f.loop->InitFix(ScrollDir::Vertical, {100, 100}, {0, 0}, 3, f.Recorder()));
    EXPECT_FALSE(f.loop->InitFix(ScrollDir::Horizontal, {50, 50}, {0, 0}, 2, f.Recorder()));
    EXPECT_EQ(errors, std::vector<std::string>{"ScrollRectLoop can only Initialize once!"});
    EXPECT_EQ(f.loop->Direction(), ScrollDir::Vertical);
    EXPECT_EQ(f.loop->CellSize().x, 100);
    EXPECT_FLOAT_EQ(f.content->rect().height, 100);  // the sizing step still ran

    f.loop->SetTotalCellNum(5);
    f.loop->Clear();
    EXPECT_FALSE(f.loop->HasInit());
    EXPECT_EQ(f.LiveCount(), 0);
    EXPECT_TRUE(f.loop->Init(ScrollDir::Horizontal, {50, 50}, {0, 0}, f.Recorder()));
    engine::Application::RemoveLogHandler(hook);
}

TEST(ScrollRectLoop, DrainBindsUnderTheRealTimeBudget) {
    struct Case {
        double costPerBind;
        int frameCount;
        bool separate;
        int firstFrame;
    };
    const Case cases[] = {
        {0.02, 0, true, 1},     // over budget: still one a frame
        {0.02, 4, true, 4},     // frameUpdateCellCount regardless of time
        {0.004, 0, true, 3},    // more while under 0.01 s
        {0.02, 0, false, 15},   // not spread: everything at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.costPerBind);
        kivtest::UiScenario ui;
        ListFixture f(ui, {300, 500});
        f.loop->enableSeparateFrameUpdate = c.separate;
        f.loop->frameUpdateCellCount = c.frameCount;
        f.onBind = [&] { ui.clock().Advance(c.costPerBind); };
        ASSERT_TRUE(f.loop->InitFix(ScrollDir::Vertical, {100, 100}, {0, 0}, 3, f.Recorder()));
        f.loop->SetTotalCellNum(100);
        EXPECT_TRUE(f.binds.empty());
        EXPECT_EQ(f.loop->QueuedCellCount(), 15u);
        ui.Step();
        EXPECT_EQ(static_cast<int>(f.binds.size()), c.firstFrame);
        ui.Step(20);
        EXPECT_EQ(f.binds.size(), 15u);
        for (const Bind& b : f.binds) EXPECT_EQ(b.prev, -1);
    }
}

TEST(ScrollRectLoop, PooledQueuedCellsAreDroppedAndReusedCellsBindAtOnce) {
    kivtest::UiScenario ui;
    ListFixture f(ui, {100, 200});
    ASSERT_TRUE(f.loop->InitFix(ScrollDir::Vertical, {100, 100}, {0, 0}, 1, f.Recorder()));
    f.loop->SetTotalCellNum(100);
    ASSERT_EQ(f.loop->QueuedCellCount(), 2u);
    // Emptied before the drain ran: the two queued cells are pooled and inactive.
    f.loop->SetTotalCellNum(0);
    EXPECT_EQ(f.loop->PooledCellCount(), 2u);
    ui.Step();
    EXPECT_TRUE(f.binds.empty());
    EXPECT_EQ(f.loop->QueuedCellCount(), 0u);
    // Reused from the pool: bound at once, with the index each showed before.
    f.loop->SetVerticalScrollPixel(0);
    f.loop->SetTotalCellNum(10);
    ASSERT_EQ(f.binds.size(), 2u);
    EXPECT_EQ(f.binds[0].index, 0);
    EXPECT_EQ(f.binds[0].prev, 0);
    EXPECT_EQ(f.binds[1].index, 1);
    EXPECT_EQ(f.binds[1].prev, 1);
    EXPECT_EQ(f.loop->QueuedCellCount(), 0u);
}

TEST(ScrollRectLoop, PositionViewsAndTheirGuards) {
    kivtest::UiScenario ui;
    ListFixture f(ui, {100, 200});
    EXPECT_EQ(f.loop->TotalPage(), 0);  // before initialisation
    f.loop->UpdateCells();              // nothing to do yet
    ASSERT_TRUE(f.loop->InitFix(ScrollDir::Vertical, {100, 100}, {0, 0}, 1, f.Recorder()));
    f.loop->SetTotalCellNum(10);
    EXPECT_EQ(f.loop->TotalPage(), 5);
    struct Case {
        float pixel;
        int page;
        int first;
    };
    // Halves go to the even neighbour: 100 px is half a page, 50 px half a pitch.
    for (const Case& c : {Case{0, 1, 0}, Case{100, 1, 1}, Case{300, 3, 3}, Case{50, 1, 0}, Case{150, 2, 2}}) {
        SCOPED_TRACE(c.pixel);
        f.loop->SetVerticalScrollPixel(c.pixel);
        EXPECT_NEAR(f.loop->VerticalScrollPixel(), c.pixel, 1e-3);
        EXPECT_EQ(f.loop->CurrPage(), c.page);
        EXPECT_EQ(f.loop->FirstVisualCellIndex(), c.first);
    }
    f.loop->SetVerticalScrollPixel(99999);
    EXPECT_FLOAT_EQ(f.loop->NormalizedScrollPos().y, 0);
    // Content that fits the view: any pixel value means the start.
    f.loop->SetTotalCellNum(1);
    f.loop->SetVerticalScrollPixel(40);
    f.loop->SetHorizontalScrollPixel(40);
    EXPECT_FLOAT_EQ(f.content->anchoredPosition().x, 0);
    EXPECT_FLOAT_EQ(f.content->anchoredPosition().y, 0);
    EXPECT_EQ(f.loop->CurrPage(), 1);
}

TEST(ScrollRectLoop, DisablingScrollsBackToTheStart) {
    kivtest::UiScenario ui;
    ListFixture f(ui, {100, 200});
    ASSERT_TRUE(f.loop->InitFix(ScrollDir::Vertical, {100, 100}, {0, 0}, 1, f.Recorder()));
    f.loop->SetTotalCellNum(10);
    f.loop->SetVerticalScrollPixel(500);
    f.loop->UpdateCells(false);
    EXPECT_TRUE(f.loop->IsVisual(5));
    f.loop->SetEnabled(false);
    EXPECT_FLOAT_EQ(f.loop->NormalizedScrollPos().y, 1);
    EXPECT_TRUE(f.loop->IsVisual(0));
    EXPECT_FALSE(f.loop->IsVisual(5));
}

TEST(ScrollRectLoop, MissingScrollViewIsAnErrorNamingTheClass) {
    kivtest::UiScenario ui;
    auto* rt = ui.Rect("Bare", {100, 100});
    auto* loop = ScrollRectLoop::Get(&rt->sceneObject());
    try {
        loop->Init(ScrollDir::Vertical, {10, 10}, {0, 0}, Framework::CellUpdateDelegate{});
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("ScrollRectLoop"), std::string::npos);
    }
}

// The scene setup a list expects, written as a scene description: the scroll view with its
// content, the list and its transition, their public settings as fields.
TEST(ScrollRectLoop, ASceneDescriptionSetsUpAListAndItsSettings) {
    kivtest::UiScenario ui;
    engine::RegisterUiTypes();
    Framework::RegisterListsTypes();
    std::vector<std::string> warnings;
    const int hook = engine::Application::AddLogHandler(
        [&](const std::string& m, const std::string&, engine::LogType t) {
            if (t == engine::LogType::Warning) warnings.push_back(m);
        });
    const auto tree = nlohmann::json::parse(R"({"name": "List", "layer": 5, "components": [
        {"type": "Engine.RectTransform", "fields": {"sizeDelta": [300, 400]}},
        {"type": "Engine.UI.ScrollRect", "fields": {"content": {"path": "Content"}, "movementType": 2}},
        {"type": "Framework.ScrollRectLoop", "fields": {"enableSeparateFrameUpdate": false, "frameUpdateCellCount": "many"}},
        {"type": "Framework.ScrollRectTransition",
         "fields": {"isMoveDock": true, "dockDistance": 100, "smoothTime": 0.1, "DragMoveNextRatio": 0.5}}],
      "children": [{"name": "Content", "layer": 5, "components": [{"type": "Engine.RectTransform",
          "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [300, 400]}}]}]})");
    engine::SceneObject* list = engine::SceneDescription::Instantiate(tree, ui.canvasRect);
    engine::Application::RemoveLogHandler(hook);
    ASSERT_NE(list, nullptr);
    auto* loop = list->GetComponent<ScrollRectLoop>();
    auto* transition = list->GetComponent<Framework::ScrollRectTransition>();
    ASSERT_NE(loop, nullptr);
    ASSERT_NE(transition, nullptr);
    EXPECT_FALSE(loop->enableSeparateFrameUpdate);
    EXPECT_EQ(loop->frameUpdateCellCount, 0);  // not a number: left at its default, with a warning
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("'frameUpdateCellCount' of Framework.ScrollRectLoop"), std::string::npos) << warnings[0];
    EXPECT_TRUE(transition->IsMoveDock());
    EXPECT_FLOAT_EQ(transition->DockDistance(), 100);
    EXPECT_FLOAT_EQ(transition->SmoothTime(), 0.1f);
    EXPECT_FLOAT_EQ(transition->DragMoveNextRatio, 0.5f);

    int binds = 0;
    ASSERT_TRUE(loop->InitFix(ScrollDir::Vertical, {100, 100}, {0, 0}, 3, [&](engine::Transform*, int, int) { ++binds; }));
    loop->SetTotalCellNum(30);
    ui.Step();
    EXPECT_EQ(binds, 12);  // not spread over frames
    loop->RemoveUpdateDelegate();  // the scene's teardown rebinds, after `binds` is gone
}

// A bind that changes the list (more items once the last one shows, a rebind of everything) runs
// its pass after the current one, never inside it; one that keeps asking is stopped with an error.
TEST(ScrollRectLoop, CallbacksThatChangeTheListRunTheirPassAfterTheCurrentOne) {
    kivtest::UiScenario ui;
    ListFixture f(ui, {100, 200});
    f.loop->enableSeparateFrameUpdate = false;
    bool grown = false;
    f.onBind = [&] {
        if (!grown && f.binds.back().index == f.loop->TotalCellNum() - 1) {
            grown = true;
            f.loop->SetTotalCellNum(f.loop->TotalCellNum() + 10);  // load more at the end
        }
    };
    ASSERT_TRUE(f.loop->InitFix(ScrollDir::Vertical, {100, 100}, {0, 0}, 1, f.Recorder()));
    f.loop->SetTotalCellNum(10);
    ui.Step();
    // At the end: the reused cells are bound inside the pass, and the last one grows the list.
    f.loop->SetVerticalScrollPixel(800);
    f.loop->UpdateCells(false);
    EXPECT_TRUE(grown);
    EXPECT_EQ(f.loop->TotalCellNum(), 20);
    EXPECT_FLOAT_EQ(f.content->rect().height, 2000);
    for (const auto& [index, cell] : f.loop->RenderCells()) {
        EXPECT_EQ(cell->cellIndex, index);
        EXPECT_FLOAT_EQ(f.PositionOf(index).y, -50 - 100.0f * static_cast<float>(index));
    }
    // Exactly the lines in view at the scroll position the grown content has.
    const float px = f.loop->VerticalScrollPixel();
    const int from = static_cast<int>(std::floor(px / 100));
    const int to = static_cast<int>(std::ceil((px + 200) / 100));
    EXPECT_EQ(f.LiveCount(), to - from) << px;
    EXPECT_TRUE(f.loop->IsVisual(from));
    EXPECT_TRUE(f.loop->IsVisual(to - 1));

    std::vector<std::string> errors;
    const int hook = engine::Application::AddLogHandler(
        [&](const std::string& m, const std::string&, engine::LogType t) {
            if (t == engine::LogType::Error) errors.push_back(m);
        });
    f.onBind = [&] { f.loop->UpdateCells(true); };  // every bind asks for a forced pass
    f.loop->UpdateCells(true);
    engine::Application::RemoveLogHandler(hook);
    f.onBind = nullptr;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("keep asking for new passes"), std::string::npos) << errors[0];
}
