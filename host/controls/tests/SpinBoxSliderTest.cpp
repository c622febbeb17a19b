/*
 * Checks a control that joins a label, a slider and a spin box around one value. The tests change
 * the value through the control or through either part, then compare all of them and count
 * valueChanged signals with a spy. The control is not shown in these tests; the parts are looked
 * up among its children by type.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <functional>

#include "Controls/SpinBoxSlider.h"

namespace {

QSlider* sliderOf(Controls::SpinBoxSlider& control)
{
    return control.findChild<QSlider*>();
}

QSpinBox* spinBoxOf(Controls::SpinBoxSlider& control)
{
    return control.findChild<QSpinBox*>();
}

}  // namespace

// The expected range of 0 to 99, step 1 and value 0 are QSpinBox's own defaults. The label is
// asked with isVisibleTo because isVisible would be false for a child of an unshown control
// whatever its own state.
TEST(SpinBoxSlider, StartsLikeAPlainSpinBox)
{
    Controls::SpinBoxSlider control(nullptr);
    EXPECT_EQ(control.minimum(), 0);
    EXPECT_EQ(control.maximum(), 99);
    EXPECT_EQ(control.singleStep(), 1);
    EXPECT_EQ(control.value(), 0);
    EXPECT_TRUE(control.labelText().isEmpty());
    EXPECT_FALSE(control.findChild<QLabel*>()->isVisibleTo(&control));
}

// Runs each route on a fresh control. A change made in one part has to be copied to the other
// without the copy coming back as a second signal.
TEST(SpinBoxSlider, EveryWayOfChangingTheValueMovesBothPartsAndSignalsOnce)
{
    const struct {
        const char* how;
        std::function<void(Controls::SpinBoxSlider&)> change;
    } ways[] = {
        {"setValue", [](Controls::SpinBoxSlider& c) { c.setValue(150); }},
        {"spin box", [](Controls::SpinBoxSlider& c) { spinBoxOf(c)->setValue(150); }},
        {"slider", [](Controls::SpinBoxSlider& c) { sliderOf(c)->setValue(150); }},
        {"property", [](Controls::SpinBoxSlider& c) { c.setProperty("value", 150); }},
    };
    for (const auto& way : ways) {
        Controls::SpinBoxSlider control;
        // With the default maximum of 99 the value 150 would be clamped, so the range is widened
        // first, before the spy starts counting.
        control.setMaximum(5000);
        QSignalSpy changes(&control, &Controls::SpinBoxSlider::valueChanged);
        way.change(control);
        EXPECT_EQ(control.value(), 150) << way.how;
        EXPECT_EQ(sliderOf(control)->value(), 150) << way.how;
        EXPECT_EQ(spinBoxOf(control)->value(), 150) << way.how;
        ASSERT_EQ(changes.count(), 1) << way.how;
        EXPECT_EQ(changes[0][0].toInt(), 150) << way.how;
        // The value is 150 already, so the count has to stay at 1.
        way.change(control);
        EXPECT_EQ(changes.count(), 1) << way.how << ": the same value signalled again";
    }
}

TEST(SpinBoxSlider, RangesClampTheValueInBothParts)
{
    Controls::SpinBoxSlider control;
    control.setRange(0, 5000);
    control.setValue(4000);
    QSignalSpy changes(&control, &Controls::SpinBoxSlider::valueChanged);

    // 4000 no longer fits, so the value drops to 1280 and this counts as one change.
    control.setMaximum(1280);
    EXPECT_EQ(control.value(), 1280);
    EXPECT_EQ(sliderOf(control)->maximum(), 1280);
    EXPECT_EQ(sliderOf(control)->value(), 1280);
    EXPECT_EQ(changes.count(), 1);

    control.setRange(100, 200);
    EXPECT_EQ(control.value(), 200);
    EXPECT_EQ(sliderOf(control)->minimum(), 100);
    control.setValue(5);
    EXPECT_EQ(control.value(), 100);
    // A minimum above the maximum pulls the maximum up with it: 100 to 200 becomes 300 to 300,
    // which leaves 300 as the only possible value.
    control.setMinimum(300);
    EXPECT_EQ(control.minimum(), 300);
    EXPECT_EQ(control.maximum(), 300);
    EXPECT_EQ(control.value(), 300);
}

TEST(SpinBoxSlider, BlockedSignalsStayQuietWhileThePartsFollow)
{
    Controls::SpinBoxSlider control;
    control.setMaximum(5000);
    QSignalSpy changes(&control, &Controls::SpinBoxSlider::valueChanged);
    control.blockSignals(true);
    control.setValue(640);
    // Clamps 640 to 320 while signals are still blocked, so both the setter and the clamping have
    // to stay quiet. The slider must follow all the same, so keeping the parts in step can't
    // depend on the control's own signal.
    control.setMaximum(320);
    control.blockSignals(false);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(control.value(), 320);
    EXPECT_EQ(sliderOf(control)->value(), 320);
}

TEST(SpinBoxSlider, StepAndLabelReachTheParts)
{
    Controls::SpinBoxSlider control;
    control.setMaximum(5000);
    control.setSingleStep(2);
    EXPECT_EQ(spinBoxOf(control)->singleStep(), 2);
    EXPECT_EQ(sliderOf(control)->singleStep(), 2);
    // The key goes to the spin box part; one step of 2 from 0 gives 2.
    QTest::keyClick(spinBoxOf(control), Qt::Key_Up);
    EXPECT_EQ(control.value(), 2);

    // Setting it by property name also checks that the property exists under that name.
    control.setProperty("labelText", QStringLiteral("Speed"));
    EXPECT_EQ(control.labelText(), QStringLiteral("Speed"));
    EXPECT_TRUE(control.findChild<QLabel*>()->isVisibleTo(&control));
    control.setLabelText(QString());
    EXPECT_FALSE(control.findChild<QLabel*>()->isVisibleTo(&control));
}
