// Every USB2 camera the README names, opened at its default profile as the application's
// simulated camera (its sensor, the specimen it looks at): once the auto exposure has
// settled, the grey patch shows grey and the picture is neither black nor burnt out.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>
#include <Base/KitSwitch.h>
#include <outside/usb2/SimulatedCamera2010.h>
#include <outside/usb2/Specimen.h>
#include <tqvorere/Protocol2010.h>

#include "Usb2TestHost.h"

using namespace Usb2Test;

namespace {

// The grey patch's channels lie this close together.
constexpr double kGreyTolerance = 3.0;
// The mean luminance of a picture that is neither dark nor burnt out, and the least a
// white patch reads (the default contrast of the kit pipeline halves the tonal range).
constexpr double kDarkest = 80.0;
constexpr double kBrightest = 200.0;
constexpr double kDimmestWhite = 110.0;

struct DefaultCase {
    const char* plugin;
    bool kit;
};

void PrintTo(const DefaultCase& c, std::ostream* out)
{
    *out << c.plugin << (c.kit ? " kit" : " library");
}

std::string caseName(const ::testing::TestParamInfo<DefaultCase>& info)
{
    return std::string(info.param.plugin) + (info.param.kit ? "Kit" : "Library");
}

QString cameraName(const char* typeWord)
{
    return YrBaseDeviceTypeName(QString::fromLatin1(typeWord)) + QStringLiteral("-0");
}

// The auto exposure, which takes a step at each frame it measures, settles within this many
// looks at every fourth frame shown (a loaded machine shows fewer of the frames it measures,
// never more): ten times what the slowest to settle takes.
constexpr int kMostSettleLooks = 400;

// Frames until the auto exposure has settled: three in a row within a level of the mean
// before; the last frame, or a null image when frames stop or never settle.
QImage settledDefaultFrame(Host& host)
{
    double previous = -100.0;
    int steady = 0;
    for (int look = 0; look < kMostSettleLooks; ++look) {
        const QImage frame = host.nextFrame(4);
        if (frame.isNull())
            return frame;
        const double mean = meanLuminance(frame);
        steady = std::abs(mean - previous) <= 1.0 ? steady + 1 : 0;
        previous = mean;
        if (steady == 3)
            return frame;
    }
    return QImage();
}

// Plugs the camera looking at the application's specimen, opens it in a fresh host at its
// default profile and answers its first settled frame (null when none settles).
template <typename Camera>
QImage settledFrameAtDefaults(Camera& camera, const ModelUnderTest& model, Host& host)
{
    camera.setSpeedUp(2.0);
    outside::usb2::showApplicationSpecimen(camera);
    camera.plug();
    QFile::remove(profileFilePath(model, host.kitMode()));
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    if (device == nullptr) {
        ADD_FAILURE() << "no device plug-in " << model.plugin;
        return QImage();
    }
    device->scanDevice();
    if (!host.open(model, cameraName(model.typeWord))) {
        ADD_FAILURE() << "the camera did not open";
        return QImage();
    }
    return settledDefaultFrame(host);
}

void expectGreyAndExposed(const QImage& frame, const PatchLayout& layout)
{
    const MeanColour grey = patchColour(frame, layout, 3);
    const double low = std::min({grey.red, grey.green, grey.blue});
    const double high = std::max({grey.red, grey.green, grey.blue});
    EXPECT_LE(high - low, kGreyTolerance) << "grey patch reads " << grey.red << "," << grey.green << "," << grey.blue;
    const double mean = meanLuminance(frame);
    EXPECT_GT(mean, kDarkest) << "a dark picture";
    EXPECT_LT(mean, kBrightest) << "a burnt-out picture";
    EXPECT_GT(patchColour(frame, layout, 4).luminance(), kDimmestWhite) << "white shows dim";
}

class DefaultPicture : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultPicture, GreyPatchIsGreyAndThePictureExposed)
{
    const ModelUnderTest& model = Usb2Test::model(GetParam().plugin);
    const bool kit = GetParam().kit;
    auto camera = std::make_unique<outside::usb2::SimulatedCamera>(*model.firmware, 0);
    Host host(kit);
    const QImage frame = settledFrameAtDefaults(*camera, model, host);
    ASSERT_FALSE(frame.isNull()) << "no settled frames within " << kMostSettleLooks << " looks";
    const PatchLayout layout = findPatches(*camera, frame.width(), frame.height());
    ASSERT_GE(layout.centre[3], 0) << "the grey patch is out of view";
    expectGreyAndExposed(frame, layout);
}

std::vector<DefaultCase> defaultCases()
{
    std::vector<DefaultCase> cases;
    for (const ModelUnderTest& model : allModels()) {
        cases.push_back({model.plugin, true});
        cases.push_back({model.plugin, false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryModelBothPipelines, DefaultPicture, ::testing::ValuesIn(defaultCases()), caseName);

class DefaultPicture2010 : public ::testing::TestWithParam<DefaultCase> {};

// Live and in a still snapped meanwhile, the scene shows upright: the red patch in the
// upper half, the grey ramp below it. The grey patch is grey in the kit pipeline, the
// default one, and in the Ombr library's. (The Zath library stretches the tones before it applies its gains, so its
// default gains tint grey on any sensor whose grey the kit shows grey; only exposure is
// checked there.)
TEST_P(DefaultPicture2010, UprightAndGreyLiveAndInAStill)
{
    const bool zath = QLatin1String(GetParam().plugin) == QLatin1String("ZathDevice");
    const bool kit = GetParam().kit;
    const ModelUnderTest model{GetParam().plugin, zath ? "ZATHEN" : "OMBREL", nullptr, 0};
    auto camera = std::make_unique<outside::usb2::SimulatedCamera2010>(zath ? tqvorere2010::kSorbat
                                                                            : tqvorere2010::kOmbrel, 0);
    Host host(kit);
    const QImage frame = settledFrameAtDefaults(*camera, model, host);
    ASSERT_FALSE(frame.isNull()) << "no settled frames within " << kMostSettleLooks << " looks";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("still.png"));
    ASSERT_TRUE(host.device(model)->snapPhoto(path));
    const struct {
        const char* what;
        QImage picture;
    } pictures[] = {{"live", frame}, {"still", readStill(path)}};
    for (const auto& shown : pictures) {
        SCOPED_TRACE(shown.what);
        ASSERT_EQ(shown.picture.size(), frame.size());
        expectSceneTop2010(shown.picture, true);
        const PatchLayout layout = patches2010(shown.picture.size(), false);
        if (kit || !zath) {
            expectGreyAndExposed(shown.picture, layout);
        } else {
            const double mean = meanLuminance(shown.picture);
            EXPECT_GT(mean, kDarkest);
            EXPECT_LT(mean, kBrightest);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothPluginsBothPipelines, DefaultPicture2010,
                         ::testing::Values(DefaultCase{"ZathDevice", true}, DefaultCase{"ZathDevice", false},
                                           DefaultCase{"OmbrDevice", true}, DefaultCase{"OmbrDevice", false}),
                         caseName);

}  // namespace
