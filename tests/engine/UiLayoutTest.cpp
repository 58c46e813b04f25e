// Layout groups, the content-size fitter and layout elements, rebuilt in the frame's UI phase.
#include <vector>

#include "engine/UiTestSupport.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace {

using engine::RectTransform;
using engine::Vector2;

// Fixture for the layout tests. Helpers build labels of a known line height and measure where a
// child ended up, so the expected values can be written as plain sums of padding, lines and
// spacing.
class Layouts : public kivtest::UiTest {
protected:
    // The built-in font at size 10 gives 12 units per line, so one line is 12 high and "a\nb\nc"
    // is 36. The sums in the tests rest on this font and size.
    engine::Text* Label(const char* name, RectTransform* parent, const char* text) {
        auto* t = Add<engine::Text>(Rect(name, {0, 0}, parent));
        t->SetFont(engine::Text::BuiltinFont());
        t->SetFontSize(10);
        t->SetText(text);
        return t;
    }
    // Where a child's top-left corner lies in its parent's rectangle, from the parent's
    // top-left corner (x right, y down).
    static Vector2 FromTopLeft(const RectTransform& child) {
        // The child has to sit directly under a RectTransform, because the parent's rectangle is
        // read at once.
        const auto* parent = dynamic_cast<const RectTransform*>(child.parent());
        const engine::Rect p = parent->rect();
        const auto corners = child.GetLocalCorners();
        // Corner 1 is the top-left one. Local y grows upwards, so it is subtracted from the
        // parent's top edge: in a list 200 wide with its pivot at the top centre, a corner at
        // (-98, -19) gives -98 + 100 = 2 across and 0 + 19 = 19 down.
        return {child.localPosition().x + corners[1].x - p.xMin(), p.yMax() - (child.localPosition().y + corners[1].y)};
    }
};

TEST_F(Layouts, AFittedGroupResizesInTheFrameOfATextChange) {
    RectTransform* list = Rect("List", {200, 10});
    // With the pivot on the top edge, a change of height moves the bottom edge and leaves the top
    // where it is.
    list->SetPivot({0.5f, 1});
    auto* group = Add<engine::VerticalLayoutGroup>(list);
    group->SetSpacing(4);
    // The order is left, right, top, bottom: the sides leave 200 - 2 - 2 = 196 for the children,
    // and 3 and 5 go into the height.
    group->SetPadding({2, 2, 3, 5});
    auto* fitter = Add<engine::ContentSizeFitter>(list);
    fitter->SetVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
    engine::Text* first = Label("first", list, "a");
    engine::Text* second = Label("second", list, "b");
    Frame();
    EXPECT_FLOAT_EQ(list->rect().height, 3 + 12 + 4 + 12 + 5);
    EXPECT_FLOAT_EQ(first->rectTransform()->rect().width, 196) << "controlled and expanded across";
    kivtest::ExpectVec(FromTopLeft(*second->rectTransform()), {2, 3 + 12 + 4}, "second below the first");

    first->SetText("a\nb\nc");
    Frame();
    EXPECT_FLOAT_EQ(list->rect().height, 3 + 36 + 4 + 12 + 5) << "in the same frame";
    kivtest::ExpectVec(FromTopLeft(*second->rectTransform()), {2, 3 + 36 + 4}, "moved down");

    // The spacing goes with the child: one remaining label needs no gap, so the height is 3 + 36 +
    // 5 = 44.
    second->sceneObject().SetActive(false);
    Frame();
    EXPECT_FLOAT_EQ(list->rect().height, 3 + 36 + 5) << "inactive children take no part";
}

TEST_F(Layouts, HorizontalAndGridGroups) {
    RectTransform* row = Rect("Row", {300, 50});
    auto* h = Add<engine::HorizontalLayoutGroup>(row);
    // Without forced expansion only the flexible widths share the surplus: 300 - 60 leaves 240, or
    // 120 for each of the two, and the third cell starts at 60 + 120 = 180.
    h->SetChildForceExpandWidth(false);
    std::vector<RectTransform*> cells;
    for (const char* name : {"a", "b", "c"}) cells.push_back(Rect(name, {10, 10}, row));
    Add<engine::LayoutElement>(cells[0])->SetMinWidth(60);
    Add<engine::LayoutElement>(cells[1])->SetFlexibleWidth(1);
    Add<engine::LayoutElement>(cells[2])->SetFlexibleWidth(1);
    Frame();
    // The first keeps its minimum (it is not flexible); the others split the rest.
    EXPECT_FLOAT_EQ(cells[0]->rect().width, 60);
    EXPECT_FLOAT_EQ(cells[1]->rect().width, 120);
    kivtest::ExpectVec(FromTopLeft(*cells[2]), {180, 0}, "third cell");
    // Now the first cell takes a share too: the surplus of 240 is split in three, giving 60 + 80 =
    // 140 for it and 80 for each of the others.
    h->SetChildForceExpandWidth(true);
    Frame();
    EXPECT_FLOAT_EQ(cells[0]->rect().width, 140) << "forced to expand: an equal share of the surplus";
    EXPECT_FLOAT_EQ(cells[2]->rect().height, 50) << "expanded to the row's height";

    // Two columns need 100 + 10 + 100 = 210 of the 220 units; a third would need 320.
    RectTransform* grid = Rect("Grid", {220, 200});
    auto* g = Add<engine::GridLayoutGroup>(grid);
    g->SetCellSize({100, 50});
    g->SetSpacing({10, 10});
    std::vector<RectTransform*> items;
    // The items start at 1 x 1, so a size of 100 x 50 later can only come from the grid.
    for (int i = 0; i < 5; ++i) items.push_back(Rect("item", {1, 1}, grid));
    Frame();
    kivtest::ExpectVec(FromTopLeft(*items[3]), {110, 60}, "two columns fit: the fourth is second in row two");
    kivtest::ExpectVec(FromTopLeft(*items[4]), {0, 120}, "the fifth starts row three");
    kivtest::ExpectVec(items[4]->rect().size(), {100, 50}, "cell size");
    g->SetConstraint(engine::GridLayoutGroup::Constraint::FixedColumnCount);
    g->SetConstraintCount(3);
    // The fixed count holds even though 320 units do not fit into 220. Filling starts at the
    // right-hand column, whose left edge is 2 x (100 + 10) = 220.
    g->SetStartCorner(engine::GridLayoutGroup::Corner::UpperRight);
    Frame();
    kivtest::ExpectVec(FromTopLeft(*items[0]), {220, 0}, "three columns from the right (overflowing)");
    // Five items in three columns make two rows.
    EXPECT_FLOAT_EQ(g->preferredHeight(), 50 + 10 + 50);

    // Immediate rebuild outside the phase.
    g->SetCellSize({20, 20});
    // No frame runs between the new cell size and the checks, so the sizes can only come from this
    // call.
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*grid);
    kivtest::ExpectVec(items[4]->rect().size(), {20, 20}, "rebuilt at once");
    EXPECT_FLOAT_EQ(engine::LayoutUtility::GetPreferredWidth(*grid), 3 * 20 + 2 * 10);
}

}  // namespace
