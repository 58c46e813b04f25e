// Mask progress bars and timer bars on a bar built the way the user interface authors it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GeometryUtil.h"
#include "engine/UiTestSupport.h"
#include "engine/ui/Text.h"
#include "ui/widgets/ProgressBars.h"

namespace {

using Framework::GeometryUtil;
using Framework::UIMaskProgressBar;
using Framework::UITimerProgressBar;

// Fixture that keeps the mask and label of the bar made last, so tests read the drawn result from
// the scene and compare it with what the component reports. The label pointer is null when MakeBar
// is told to leave it out.
class ProgressBarTest : public kivtest::UiTest {
protected:
    // A bar whose picture has the given size, with a label unless told otherwise; the component
    // of type T is added last, so that it wakes with its parts in place.
    template <class T>
    T* MakeBar(engine::Vector2 picture, bool label = true) {
        engine::RectTransform* root = Rect("Bar", picture);
        mask = Rect("BarMask", picture, root);
        Rect("BarImage", picture, mask);
        text = label ? Add<engine::Text>(Rect("BarText", {100, 20}, root)) : nullptr;
        return root->sceneObject().AddComponent<T>();
    }
    float MaskWidth() const { return GeometryUtil::GetWidth(*mask); }
    float MaskHeight() const { return GeometryUtil::GetHeight(*mask); }

    engine::RectTransform* mask = nullptr;
    engine::Text* text = nullptr;
};

TEST_F(ProgressBarTest, TheMaskFollowsTheClampedFractionAndTheLabelTheValueAsGiven) {
    auto* bar = MakeBar<UIMaskProgressBar>({200, 20});
    EXPECT_TRUE(bar->isHorizontal());
    EXPECT_EQ(UIMaskProgressBar::Get(&bar->sceneObject()), bar);
    bar->SetTotalProgress(10);
    struct Case {
        float value;
        float total;
        float width;
        float percent;
        const char* label;
    };
    // The mask follows value / total clamped to 0..1: 15/10 fills all 200, -3/10 nothing, 3/10
    // gives 60. The label keeps the unclamped numbers to seven digits, hence 1.234568E+07. A total
    // as small as 0.0001 yields the fraction 0, so 5 over it shows an empty bar rather than a full
    // one.
    for (const Case& c : std::vector<Case>{{15, 10, 200, 1, "15/10"},
                                           {-3, 10, 0, 0, "-3/10"},
                                           {3, 10, 60, 0.3f, "3/10"},
                                           {2.5f, 10, 50, 0.25f, "2.5/10"},
                                           {0.1f, 1, 20, 0.1f, "0.1/1"},
                                           {1234567, 12345678, 20, 0.1f, "1234567/1.234568E+07"},
                                           {5, 0.0001f, 0, 0, "5/0.0001"}}) {
        SCOPED_TRACE(c.label);
        bar->SetTotalProgress(c.total);
        bar->SetCurProgress(c.value);
        // 1234567 / 12345678 falls just short of 0.1, so the width is about 19.99999 and needs the
        // tolerance.
        EXPECT_NEAR(MaskWidth(), c.width, 1e-3);
        EXPECT_NEAR(bar->GetPercent(), c.percent, 1e-6);
        EXPECT_EQ(text->text(), c.label);
    }
    // The prefix is stored only; it shows at the next value.
    bar->SetTextPrefix("HP ");
    EXPECT_EQ(text->text(), "5/0.0001");
    bar->SetTotalProgress(10);
    bar->SetCurProgress(4);
    EXPECT_EQ(text->text(), "HP 4/10");
}

TEST_F(ProgressBarTest, ASquareBarIsVerticalAndALabelIsOptional) {
    auto* bar = MakeBar<UIMaskProgressBar>({50, 50}, false);
    // Equal sides count as vertical, so progress of 1/4 cuts the height, 50 / 4 = 12.5, and leaves
    // the width alone.
    EXPECT_FALSE(bar->isHorizontal());
    bar->SetTotalProgress(4);
    bar->SetCurProgress(1);
    EXPECT_FLOAT_EQ(MaskHeight(), 12.5f);
    EXPECT_FLOAT_EQ(MaskWidth(), 50);
}

TEST_F(ProgressBarTest, ATimerFiresOnceAndPausesOrEveryDurationWithRepeat) {
    auto* timer = MakeBar<UITimerProgressBar>({200, 20});
    EXPECT_EQ(UIMaskProgressBar::Get(&timer->sceneObject()), timer) << "a timer bar is a mask bar";
    int fired = 0;
    timer->AddFinishListener([&] { ++fired; });
    Frames(5, 1.0);
    EXPECT_EQ(fired, 0) << "paused at start";

    timer->StartTime(5);
    Frames(3, 1.0);
    EXPECT_EQ(text->text(), "3/5");
    EXPECT_FLOAT_EQ(MaskWidth(), 120);
    // Ten seconds in all against a duration of 5: without repeat the timer fires once, pauses and
    // stays full.
    Frames(7, 1.0);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(timer->paused());
    EXPECT_FLOAT_EQ(MaskWidth(), 200);

    // The arguments are duration, start, counting up and repeat. fired goes on from 1, so 15 / 5 =
    // 3 more rounds make 4.
    timer->StartTime(5, 0, true, true);
    Frames(15, 1.0);
    EXPECT_EQ(fired, 4);
    EXPECT_FALSE(timer->paused());

    // A start at the duration fires on the first advance.
    fired = 0;
    timer->StartTime(5, 5);
    Frame(0.01);
    EXPECT_EQ(fired, 1);

    // StopTime leaves the bar as it was until the timer runs again.
    timer->StartTime(10, 5);
    Frame(0.01);
    const float shown = MaskWidth();
    timer->StopTime();
    Frames(3, 1.0);
    EXPECT_FLOAT_EQ(MaskWidth(), shown);
    timer->ResumeTime();
    // StopTime put the time back to 0 but kept the duration of 10 and the drawn width; one second
    // after resuming, the mask is 1/10 of 200.
    Frame(1.0);
    EXPECT_FLOAT_EQ(MaskWidth(), 20) << "restarted from 0";

    timer->RemoveFinishListener();
    timer->StartTime(1, 1);
    Frame(0.01);
    EXPECT_EQ(fired, 1) << "no listener: completion only pauses";
    EXPECT_TRUE(timer->paused());
}

TEST_F(ProgressBarTest, ADecreasingTimerReportsWhatIsLeftWhileTheBarFills) {
    auto* timer = MakeBar<UITimerProgressBar>({200, 20});
    timer->StartTime(10, 1, false);
    // From 1 to 2 of 10 seconds: the mask shows the elapsed 0.2 * 200 = 40, GetPercent the
    // remaining 1 - 0.2 = 0.8.
    Frame(1.0);
    EXPECT_NEAR(timer->GetPercent(), 0.8f, 1e-6);
    EXPECT_FLOAT_EQ(MaskWidth(), 40);
    timer->PauseTime();
    Frames(3, 1.0);
    EXPECT_FLOAT_EQ(timer->curTime(), 2);
    timer->Reset();
    EXPECT_FLOAT_EQ(timer->curTime(), 0);
}

}  // namespace
