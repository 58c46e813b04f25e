/*
 * Drives an irregular list through its public calls on a built UI scene and checks layout, cell
 * reuse, refused calls and the transition's moves. A test hands entries with their own length and
 * type to Init, asks for a pass, then scrolls or swaps the entries and reads back the shown cells.
 * The fixture's callback is the only witness of binding, so expectations about order or reuse rest
 * on what it recorded. Init lays nothing out by itself, so a layout check has to follow
 * UpdateCells, UpdateIrregularInfo or a position write.
 */
#include "ui/lists/IrregularLoop.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../engine/EngineTestSupport.h"
#include "ScrollScene.h"
#include "ui/lists/IrregularTransition.h"

using engine::Vector2;
using Framework::IrregularInfo;
using Framework::IrregularInfoList;
using Framework::IrregularLoop;
using Framework::IrregularTransition;
using Framework::ScrollDir;

namespace {

// Types cycle with the index and the parameter is ten times the index: three lengths with types =
// 2 give types 0, 1, 0 and parameters 0, 10, 20. Empty lengths give an empty array, not a null
// one, and Init and UpdateCells treat those two differently.
IrregularInfoList Entries(const std::vector<int>& lengths, int types = 1) {
    auto list = std::make_shared<std::vector<Framework::IrregularInfoPtr>>();
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        list->push_back(std::make_shared<IrregularInfo>(static_cast<int>(i) % types, lengths[i],
                                                        lunex::Value(static_cast<int>(i) * 10)));
    }
    return list;
}

// A scroll view of `view` size with a top-left pinned content rectangle and an irregular list on
// it whose typed callback records every binding and which types each cell has shown.
struct IrregularFixture : kivtest::ScrollScene {
    // Unrestricted movement lets a test put the content beyond its end. The base is constructed
    // before the members, so viewRect is already set when loop is looked up on its object.
    IrregularFixture(kivtest::UiScenario& ui, Vector2 view)
        : ScrollScene(ui, "Chat", view, engine::ScrollRect::MovementType::Unrestricted),
          loop(IrregularLoop::Get(&viewRect->sceneObject())) {}
    // The callback keeps `this` and `into`, so both must outlive the last binding. `into`
    // redirects the indices only; cell types and parameters still go to the fixture. A parameter
    // that is not a number is stored as -1, which the multiples of ten from Entries cannot
    // produce.
    Framework::IrregularUpdateDelegate Recorder(std::vector<int>* into = nullptr) {
        return [this, into](engine::Transform* cell, int index, int type, const lunex::Value& param) {
            (into != nullptr ? *into : binds).push_back(index);
            typesShown[cell].insert(type);
            params.push_back(param.GetKind() == lunex::Value::Kind::Number ? param.AsNumber() : -1);
        };
    }
    int Live() const { return static_cast<int>(loop->RenderCells().size()); }

    IrregularLoop* loop = nullptr;
    std::vector<int> binds;
    std::vector<double> params;
    // Keyed by the cell's transform, so its size is the number of different cells ever bound, and
    // a set with one element means that cell kept its type through every reuse.
    std::map<engine::Transform*, std::set<int>> typesShown;
};

}  // namespace

// Lengths 100, 50 and 80 add up to 230 and start at 0, 100 and 150. The view shows 0 to 120, which
// touches entries 0 and 1 only, so entry 2 is neither bound nor visual.
TEST(IrregularLoop, EntriesStackByLengthAndTheRangeIsFoundFromTheEnd) {
    kivtest::UiScenario ui;
    IrregularFixture f(ui, {300, 120});
    ASSERT_TRUE(f.loop->Init(ScrollDir::Vertical, Entries({100, 50, 80}), f.Recorder()));
    EXPECT_EQ(f.Live(), 0) << "Init lays nothing out";
    f.loop->UpdateCells();
    EXPECT_FLOAT_EQ(f.content->rect().height, 230);
    const float tops[] = {0, -100, -150};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ((*f.loop->InfoList())[i]->rect.y, tops[i]);
        EXPECT_FLOAT_EQ((*f.loop->InfoList())[i]->rect.width, 300);
    }
    engine::RectTransform* cell1 = f.loop->GetRenderCellRect(1);
    ASSERT_NE(cell1, nullptr);
    EXPECT_EQ(cell1->sceneObject().GetName(), "cell1");
    EXPECT_FLOAT_EQ(cell1->rect().width, 300);
    EXPECT_FLOAT_EQ(cell1->rect().height, 50);
    // Positions are cell centres measured from the content's top-left corner: x is half of 300,
    // and y is the top at -100 less half the length of 50, giving -125.
    EXPECT_FLOAT_EQ(cell1->localPosition().x, 150);
    EXPECT_FLOAT_EQ(cell1->localPosition().y, -125);
    EXPECT_EQ(f.binds, (std::vector<int>{0, 1}));
    EXPECT_EQ(f.params, (std::vector<double>{0, 10}));
    EXPECT_FALSE(f.loop->IsVisual(2));

    // Scrolled far beyond the end: the last entry is the anchor and keeps its cell.
    f.scroll->SetVerticalNormalizedPosition(-2);
    f.loop->UpdateCells(false, false);
    EXPECT_EQ(f.Live(), 1);
    EXPECT_TRUE(f.loop->IsVisual(2));

    // An empty array: no cells and no length.
    f.loop->UpdateIrregularInfo(Entries({}));
    EXPECT_EQ(f.Live(), 0);
    EXPECT_FLOAT_EQ(f.content->rect().height, 0);
}

// Entries of 50 in a view of 120 show at most four at once: at pixel 35 the view ends at 155 and
// touches entries 0 to 3. With two types that allows four cells for each, hence the limit of eight
// distinct cells over the whole scroll.
TEST(IrregularLoop, CellsAreReusedWithinTheirTypeAndAShorterArrayPoolsTheRest) {
    kivtest::UiScenario ui;
    IrregularFixture f(ui, {300, 120});
    std::vector<int> lengths(40, 50);
    ASSERT_TRUE(f.loop->Init(ScrollDir::Vertical, Entries(lengths, 2), f.Recorder()));
    f.loop->UpdateCells();
    // The last step lands on 1470, not 1500. The view then covers 1470 to 1590, so entry 30, at
    // 1500 to 1550, is in it.
    for (int px = 0; px <= 1500; px += 35) {
        f.loop->SetVerticalScrollPixel(static_cast<float>(px));
        EXPECT_LE(f.Live(), 4);
    }
    EXPECT_TRUE(f.loop->IsVisual(30));
    EXPECT_LE(f.typesShown.size(), 8u) << "the pool, not new cells";
    for (const auto& [cell, types] : f.typesShown) EXPECT_EQ(types.size(), 1u);

    f.loop->SetVerticalScrollPixel(0);
    // At pixel 0 the view touches entries 0, 1 and 2. The one-entry array keeps a single cell
    // live, so the other two join the pool, and the count is taken first to measure just that
    // change.
    const std::size_t pooled = f.loop->PooledCellCount();
    f.loop->UpdateIrregularInfo(Entries({50}), true, false);
    EXPECT_EQ(f.Live(), 1);
    EXPECT_EQ(f.loop->PooledCellCount(), pooled + 2);
}

TEST(IrregularLoop, InitOnceSwapsTheCallbackAndBadCallsChangeNothing) {
    kivtest::UiScenario ui;
    IrregularFixture f(ui, {300, 120});
    // The value 4 is rejected before the list counts as initialised, which is why the valid Init
    // below can still succeed.
    EXPECT_THROW(f.loop->Init(static_cast<ScrollDir>(4), Entries({10}), f.Recorder()), std::invalid_argument);
    EXPECT_FALSE(f.loop->HasInit());
    // A null array is accepted here and only refused by the first pass; UpdateIrregularInfo can
    // supply the entries later.
    ASSERT_TRUE(f.loop->Init(ScrollDir::Vertical, nullptr, f.Recorder()));
    EXPECT_THROW(f.loop->UpdateCells(), std::invalid_argument) << "no entry array yet";
    std::vector<int> second;
    kivtest::LogCapture log;
    // The refused call returns false and keeps the first direction, but its callback does replace
    // the old one: the next bindings go to `second` while binds stays empty.
    EXPECT_FALSE(f.loop->Init(ScrollDir::Horizontal, Entries({1, 2}), f.Recorder(&second)));
    EXPECT_EQ(log.Count(engine::LogType::Error, "IrregularLoop can only Initialize once!"), 1);
    EXPECT_EQ(f.loop->Direction(), ScrollDir::Vertical);
    f.loop->UpdateIrregularInfo(Entries({100, 50, 80}));
    EXPECT_TRUE(f.binds.empty());
    EXPECT_EQ(second, (std::vector<int>{0, 1}));

    // The array is checked before it replaces the current one, so a single null entry leaves the
    // three old entries in place and valid indices remain 0 to 2.
    auto holed = Entries({10, 10});
    (*holed)[1] = nullptr;
    EXPECT_THROW(f.loop->UpdateIrregularInfo(holed), std::invalid_argument);
    EXPECT_EQ(f.loop->InfoList()->size(), 3u);
    EXPECT_THROW(f.loop->UpdateCell(3), std::out_of_range);
    EXPECT_THROW(f.loop->UpdateCell(-1), std::out_of_range);

    // UpdateCell binds outside the range; the next pass pools it again. A position write
    // rebinds every shown cell.
    f.loop->UpdateCell(2);
    EXPECT_TRUE(f.loop->IsVisual(2));
    // Drops the bindings recorded so far, including the one UpdateCell(2) made, so that only those
    // of the position write are compared.
    second.clear();
    f.loop->SetVerticalScrollPixel(0);
    EXPECT_FALSE(f.loop->IsVisual(2));
    EXPECT_EQ(second, (std::vector<int>{0, 1}));

    // Clear empties the pool as well as the shown cells and lifts the once-only rule, so Init
    // succeeds again.
    f.loop->Clear();
    EXPECT_FALSE(f.loop->HasInit());
    EXPECT_EQ(f.Live(), 0);
    EXPECT_EQ(f.loop->PooledCellCount(), 0u);
    EXPECT_TRUE(f.loop->Init(ScrollDir::Vertical, Entries({10}), f.Recorder()));
}

// The content is 230 long in a view of 120, so 110 can be scrolled and the normalised position
// runs from 1 at the top to 0 at the end. Entry 1 starts at 100, giving 1 - 100/110, about 0.09.
// Entry 2 starts at 150, past the range, and is held at 0.
TEST(IrregularTransition, AppendGlidesToTheEndAndFocusJumpsOrGlides) {
    kivtest::UiScenario ui;
    IrregularFixture f(ui, {300, 120});
    ASSERT_TRUE(f.loop->Init(ScrollDir::Vertical, Entries({100, 50, 80}), f.Recorder()));
    f.loop->UpdateCells();
    auto* t = IrregularTransition::Get(&f.viewRect->sceneObject());
    t->FocusCell(1, false);
    EXPECT_NEAR(f.scroll->verticalNormalizedPosition(), 1 - 100.0f / 110, 1e-3f);
    t->FocusCell(2, false);
    EXPECT_NEAR(f.scroll->verticalNormalizedPosition(), 0, 1e-4f);
    t->FocusCell(9, false);  // ignored
    t->FocusCell(0, false);
    EXPECT_NEAR(f.scroll->verticalNormalizedPosition(), 1, 1e-4f);

    // The new entry spans 230 to 290 while the view still shows the top, so there is no cell to
    // return yet, although the array and the content have already grown.
    EXPECT_EQ(t->AppendCell(std::make_shared<IrregularInfo>(0, 60)), nullptr) << "not in view yet";
    EXPECT_EQ(f.loop->InfoList()->size(), 4u);
    EXPECT_FLOAT_EQ(f.content->rect().height, 290);
    int frames = 0;
    // A target of -1 means no glide is pending. The limit of 100 keeps a glide that never settles
    // from hanging the test; the tighter bound of 22 frames, about 0.6 s at 36 a second, is
    // checked afterwards.
    while (t->TargetNormalizedPos() != -1 && frames < 100) {
        ui.Step(1, 1.0 / 36);
        ++frames;
    }
    EXPECT_LE(frames, 22);
    EXPECT_NEAR(f.scroll->verticalNormalizedPosition(), 0, 1e-4f);
    EXPECT_TRUE(f.loop->IsVisual(3));

    // AddCell inside the array replaces; beyond it is an error that changes nothing.
    EXPECT_NE(t->AddCell(std::make_shared<IrregularInfo>(0, 70), 3, false), nullptr);
    EXPECT_EQ(f.loop->InfoList()->size(), 4u);
    EXPECT_FLOAT_EQ(f.content->rect().height, 300);
    EXPECT_THROW(t->AddCell(std::make_shared<IrregularInfo>(0, 70), 5), std::out_of_range);
    // The array holds four entries, so index 4 is just past the last; the null entry is reported
    // as an invalid argument, not as a range error.
    EXPECT_THROW(t->AddCell(nullptr, 4), std::invalid_argument);
    EXPECT_EQ(f.loop->InfoList()->size(), 4u);

    // The defaults: FocusLastCell jumps, FocusCell glides.
    t->FocusCell(0, false);
    t->FocusLastCell();
    EXPECT_NEAR(f.scroll->verticalNormalizedPosition(), 0, 1e-4f);
    t->FocusCell(0);
    // A glide sets its target at once but moves only as frames are stepped, so the position still
    // reads 0 here.
    EXPECT_FLOAT_EQ(t->TargetNormalizedPos(), 1);
    EXPECT_NEAR(f.scroll->verticalNormalizedPosition(), 0, 1e-4f);
}
