// A scene beyond the sensor's full scale, at the default profile with unit gains and a fixed
// exposure, on the colour and the grey camera: the clipped picture shows white, live and in
// a still.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <Base/CameraDeviceInterface.h>

#include "ClippedHighlight.h"
#include "GigeTestHost.h"

using namespace GigeTest;

namespace {

// Fifteen times the exposure under which the cameras render the scene at its levels: its
// darkest level, 30, lies beyond full scale in every channel.
constexpr double kLongExposureMs = 15 * kProfileExposureMs;
constexpr int kWhite = 250;

class GigeClippedHighlight : public ::testing::TestWithParam<const char*> {};

TEST_P(GigeClippedHighlight, ShowsWhiteLiveAndInAStill)
{
    // 32 is the cameras' unit gain.
    writeProfileFile({{"GlobalGain", 32},
                      {"RedGain", 32},
                      {"GreenGain", 32},
                      {"BlueGain", 32},
                      {"AeState", false},
                      {"ExposureTime", kLongExposureMs}});
    Cameras cameras({camera(GetParam())});
    Host host;
    const QStringList names = host.device()->scanDevice();
    ASSERT_EQ(names.size(), 1);
    ASSERT_TRUE(host.open(names.front()));
    host.nextFrame(3);
    EXPECT_TRUE(showsClippedWhite(host.nextFrame(2), kWhite)) << "live";

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("still.png"));
    ASSERT_TRUE(host.device()->snapPhoto(path));
    EXPECT_TRUE(showsClippedWhite(QImage(path), kWhite)) << "still";
}

INSTANTIATE_TEST_SUITE_P(ColourAndGrey, GigeClippedHighlight, ::testing::Values("JX284DK", "JX716DW"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
