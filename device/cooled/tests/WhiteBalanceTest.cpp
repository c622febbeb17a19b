// The panel's one-shot white balance on the grey scene, clicked as a user does, from a
// profile whose red and blue gains tint the picture: the grey patch comes out grey, for a
// type whose colour matrix holds its sensor's own balance (0x10110) as for one whose
// matrix keeps grey grey (0x31200, the second frame road).

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>

#include "CooledTestHost.h"

using namespace CooledTest;

namespace {

constexpr double kBalancedGreyTolerance = 6;

class OneShotWhiteBalance : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(OneShotWhiteBalance, TurnsTheGreyPatchGrey)
{
    const std::uint32_t type = GetParam();
    auto camera = plugCamera(type);
    QVariantMap profile = quickProfile(type);
    profile.insert(QStringLiteral("RedGain"), 150);
    profile.insert(QStringLiteral("BlueGain"), 70);
    writeProfileFile(type, profile);
    Host host;
    const QStringList names = host.scan();
    ASSERT_EQ(names.size(), 1);
    ASSERT_TRUE(host.open(names[0]));
    auto* red = host.control<QDoubleSpinBox>("redSpinBox");
    ASSERT_EQ(red->value(), 1.5);
    ASSERT_FALSE(host.nextFrame(2).isNull());

    QTest::mouseClick(host.control<QPushButton>("awbBtn"), Qt::LeftButton);
    ASSERT_TRUE(host.waitFor([&] { return red->value() != 1.5; })) << "the balance never reached the panel";
    const QImage frame = host.settledFrame();
    ASSERT_FALSE(frame.isNull());
    const MeanColour grey = meanColour(frame, 7 * frame.width() / 8, frame.height() / 4, 10);
    EXPECT_GT(grey.green, 20) << "grey patch nearly black";
    EXPECT_NEAR(grey.red, grey.green, kBalancedGreyTolerance) << grey.red << "," << grey.green << "," << grey.blue;
    EXPECT_NEAR(grey.blue, grey.green, kBalancedGreyTolerance) << grey.red << "," << grey.green << "," << grey.blue;
}

INSTANTIATE_TEST_SUITE_P(ColourTypes, OneShotWhiteBalance, ::testing::Values(0x10110u, 0x31200u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "Type" + QString::number(info.param, 16).toStdString();
                         });

}  // namespace
