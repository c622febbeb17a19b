// The GigE device plug-in on a real wire: the simulated camera runs as a program of its own
// on the far end of a veth pair, the library captures packets on the near end.

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <opencv2/imgcodecs.hpp>

#include <Base/CameraDeviceInterface.h>
#include <Base/StateRoot.h>
#include <yrgige/Link.h>

#include "GigeTestHost.h"
#include "VethPair.h"

using namespace GigeTest;
using ovik::testing::VethPair;

namespace {

class VethDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string reason = ovik::testing::vethUnavailableReason(); !reason.empty())
            GTEST_SKIP() << "veth tests skipped: " << reason;
        ASSERT_TRUE(pair.create()) << pair.error();
        yrgige::setNetwork(yrgige::packetCaptureNetwork());
    }

    void TearDown() override { yrgige::setNetwork(nullptr); }

    VethPair pair;
};

// The grey level the camera shows at scene point (u, v) (this sensor's frames show the scene
// upright).
int greyAt(const QImage& frame, double u, double v)
{
    return qGreen(frame.pixel(int(u * frame.width()), int(v * frame.height())));
}

// What a grey sensor sees of a colour.
double luma(const outside::gige::Rgb& colour)
{
    return 0.299 * colour.r + 0.587 * colour.g + 0.114 * colour.b;
}

}  // namespace

TEST_F(VethDevice, ProgramCameraIsListedShownAndSnapped)
{
    ASSERT_GT(pair.startPeerProgram({GIGE_CAMERA_PROGRAM, VethPair::kPeerName, "--model", "JX716DW", "--fps", "15",
                                     "--still", "--unit-exposure-ms", std::to_string(kProfileExposureMs)}),
              0);
    Host host;
    ASSERT_NE(host.device(), nullptr);
    const QString name = QStringLiteral("%1-0").arg(VethPair::kLocalName);
    EXPECT_EQ(host.device()->scanDevice(), QStringList{name});
    // The program may still be starting: the first openings can go unanswered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.open(name); }, kFrameTimeoutMs)) << "no opening answered";
    host.nextFrame(2);
    const QImage frame = host.nextFrame(2);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.format(), QImage::Format_Indexed8);
    EXPECT_EQ(frame.size(), QSize(752, 480));
    for (const auto& patch : outside::gige::scenePatches())
        EXPECT_NEAR(greyAt(frame, (patch.left + patch.right) / 2, (patch.top + patch.bottom) / 2), luma(patch.colour),
                    3)
            << patch.name;

    for (const char* suffix : {"png", "bmp"}) {
        const QString path = QDir(Base::stateRoot()).filePath(QStringLiteral("veth-snap.%1").arg(suffix));
        ASSERT_TRUE(host.device()->snapPhoto(path)) << suffix;
        const cv::Mat read = cv::imread(path.toStdString(), cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(read.empty()) << suffix;
        EXPECT_EQ(read.cols, 752) << suffix;
        EXPECT_EQ(read.rows, 480) << suffix;
        const auto& patch = outside::gige::scenePatches().front();
        const int u = int((patch.left + patch.right) / 2 * read.cols);
        const int v = int((patch.top + patch.bottom) / 2 * read.rows);
        EXPECT_NEAR(read.at<uint8_t>(v, u), luma(patch.colour), 3) << suffix;
    }
    EXPECT_FALSE(host.nextFrame(2).isNull()) << "the camera streams again after the snapshot";
    host.close();
}
