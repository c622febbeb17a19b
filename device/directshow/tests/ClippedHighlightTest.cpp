// A camera whose picture is white at its full scale, in each kind of sample it sends, at
// the default profile: the picture shows white, live and in a still.

#include <gtest/gtest.h>

#include <QDir>

#include <Base/CameraDeviceInterface.h>
#include <Base/StateRoot.h>

#include "ClippedHighlight.h"
#include "StreamTestHost.h"

using namespace StreamTest;

namespace {

constexpr int kWhite = 250;

struct SampleKind {
    const char* name;
    int subtype;  // the profile's MediaSubtype
    int width;
    int height;
};

class StreamClippedHighlight : public ::testing::TestWithParam<SampleKind> {};

TEST_P(StreamClippedHighlight, ShowsWhiteLiveAndInAStill)
{
    const SampleKind& kind = GetParam();
    plugCamera("Cam")->setScene({outside::capture::Scene::Kind::Flat, 255, 255, 255});
    writeProfileFile("Cam_0", {{"TryWidth", kind.width}, {"TryHeight", kind.height}, {"MediaSubtype", kind.subtype}});
    Host host;
    ASSERT_TRUE(host.open("Cam_0"));
    const QImage frame = host.nextFrame(2);
    ASSERT_EQ(frame.size(), QSize(kind.width, kind.height)) << "the sample kind asked for";
    EXPECT_TRUE(showsClippedWhite(frame, kWhite)) << "live";

    const QString path = QDir(Base::stateRoot()).filePath(QStringLiteral("still.png"));
    ASSERT_TRUE(host.device()->snapPhoto(path));
    EXPECT_TRUE(showsClippedWhite(QImage(path), kWhite)) << "still";
}

INSTANTIATE_TEST_SUITE_P(EverySampleKind, StreamClippedHighlight,
                         ::testing::Values(SampleKind{"Rgb24", 0, 640, 480}, SampleKind{"Yuy2", 4, 640, 480},
                                           SampleKind{"Mjpg", 18, 1280, 720}),
                         [](const ::testing::TestParamInfo<SampleKind>& info) { return std::string(info.param.name); });

}  // namespace
