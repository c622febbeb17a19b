// Manual white balance taken where the user points in the host window's live view: a click
// (kit pipeline) or a window (library pipeline) over the chart's red patch, with the
// profile's mirrors off and on, in every USB2 model.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <deque>
#include <functional>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>
#include <Gui/ImageView.h>
#include <Gui/MainWindow.h>
#include <outside/usb2/SimulatedCamera2010.h>
#include <outside/usb2/Specimen.h>
#include <tqvorere/Protocol2010.h>

#include "PointAnswers.h"
#include "Usb2TestHost.h"

using namespace Usb2Test;

namespace {

struct PickedModel {
    ModelUnderTest host;
    const tqvorere2010::CameraModel* camera2010;  // null for a camera of the 2012 library
};

const std::vector<PickedModel>& pickedModels()
{
    static const std::vector<PickedModel> models = [] {
        std::vector<PickedModel> all;
        for (const ModelUnderTest& model : allModels())
            all.push_back({model, nullptr});
        all.push_back({{"ZathDevice", "ZATHEN", nullptr, -1}, &tqvorere2010::kSorbat});
        all.push_back({{"OmbrDevice", "OMBREL", nullptr, -1}, &tqvorere2010::kOmbrel});
        return all;
    }();
    return models;
}

const PickedModel& pickedModel(const char* plugin)
{
    for (const PickedModel& candidate : pickedModels()) {
        if (QLatin1String(candidate.host.plugin) == QLatin1String(plugin))
            return candidate;
    }
    throw std::invalid_argument(plugin);
}

// A camera of either library generation on the simulated bus, as the application has it:
// its model's sensor looking at the specimen that its default exposure suits.
class PluggedCamera {
public:
    explicit PluggedCamera(const PickedModel& model)
    {
        if (model.camera2010) {
            camera2010 = std::make_unique<outside::usb2::SimulatedCamera2010>(*model.camera2010, 0);
            outside::usb2::showApplicationSpecimen(*camera2010);
        } else {
            camera2012 = std::make_unique<outside::usb2::SimulatedCamera>(*model.host.firmware, 0);
            outside::usb2::showApplicationSpecimen(*camera2012);
        }
        outside::usbcamera::CameraPlug& camera = *plugged();
        camera.setSpeedUp(2.0);
        camera.setWaitsForHost(true);
        camera.plug();
    }
    const outside::usbcamera::CameraPlug& plug() const { return *plugged(); }
    // The scene's patches as the camera frames them in a picture of this size, without the
    // mirrors a picture may carry.
    PatchLayout sceneLayout(QSize frame) const
    {
        return camera2012 ? findPatches(*camera2012, frame.width(), frame.height()) : patches2010(frame, false);
    }

private:
    outside::usbcamera::CameraPlug* plugged() const
    {
        return camera2012 ? static_cast<outside::usbcamera::CameraPlug*>(camera2012.get()) : camera2010.get();
    }

    std::unique_ptr<outside::usb2::SimulatedCamera> camera2012;
    std::unique_ptr<outside::usb2::SimulatedCamera2010> camera2010;
};

// The model's default profile with the mirrors of the case. The 2012 models preview at
// 640 x 480, quick under sanitizers (the 2010 models' defaults are small enough). The Zath
// library stretches the contrast of the raw samples before it balances them: at its default
// contrast every colour patch's weaker channels read 0, and the library keeps its gains.
QVariantMap defaultProfileWithMirrors(const PickedModel& model, bool kit, bool horizontal, bool vertical)
{
    QVariantMap values{{QStringLiteral("Horizontal"), horizontal}, {QStringLiteral("Vertical"), vertical}};
    if (!model.camera2010)
        values.insert(QStringLiteral("Resolution"), model.host.smallResolution);
    if (!kit && QLatin1String(model.host.plugin) == QLatin1String("ZathDevice"))
        values.insert(QStringLiteral("Contrast"), 0);
    return values;
}

// A square well inside a patch: the middle of the patch band, half as wide as the patch.
struct PatchSquare {
    QPoint centre;
    int radius = 0;
};

MeanColour colourOver(const QImage& picture, const PatchSquare& square)
{
    return meanColour(picture, square.centre.x(), square.centre.y(), square.radius);
}

double redExcess(const MeanColour& colour)
{
    return colour.red - std::max(colour.green, colour.blue);
}

// Where the shown picture has the red patch: of the red patch's place in the scene as the
// camera frames it and that place's mirror images, the one that shows reddest.
PatchSquare shownRedPatch(const QImage& shown, const PatchLayout& scene)
{
    const int radius = std::max(1, std::min(scene.halfWidth[0] / 2, shown.height() / 16));
    PatchSquare reddest;
    double mostRed = -1e9;
    for (const int x : {scene.centre[0], shown.width() - 1 - scene.centre[0]}) {
        for (const int y : {scene.row, shown.height() - 1 - scene.row}) {
            const PatchSquare candidate{{x, y}, radius};
            const double red = redExcess(colourOver(shown, candidate));
            if (red > mostRed) {
                mostRed = red;
                reddest = candidate;
            }
        }
    }
    return reddest;
}

bool looksGrey(const MeanColour& colour)
{
    const double low = std::min({colour.red, colour.green, colour.blue});
    const double high = std::max({colour.red, colour.green, colour.blue});
    return high < 1.1 * low + 4;
}

std::string described(const MeanColour& colour)
{
    return std::to_string(qRound(colour.red)) + "/" + std::to_string(qRound(colour.green)) + "/"
           + std::to_string(qRound(colour.blue));
}

struct PickCase {
    const char* plugin;
    bool kit;
    bool horizontal;
    bool vertical;
};

void PrintTo(const PickCase& c, std::ostream* out)
{
    *out << c.plugin << (c.kit ? " kit" : " library") << (c.horizontal ? " horizontal" : "")
         << (c.vertical ? " vertical" : "");
}

std::string pickCaseName(const ::testing::TestParamInfo<PickCase>& info)
{
    const PickCase& c = info.param;
    return std::string(c.plugin) + (c.kit ? "Kit" : "Library") + (c.horizontal ? "Horizontal" : "")
           + (c.vertical ? "Vertical" : "") + (c.horizontal || c.vertical ? "" : "Upright");
}

class PickedWhiteBalance : public ::testing::TestWithParam<PickCase> {
protected:
    // A press at the view position that shows this pixel; the position lies in the view.
    std::function<void()> clickAt(QPoint pixel)
    {
        return [this, pixel] {
            const QPoint position = view->mapFromScene(QPointF(pixel) + QPointF(0.5, 0.5));
            EXPECT_TRUE(view->viewport()->rect().contains(position)) << "a point the user can reach";
            QMouseEvent event(QEvent::MouseButtonPress, position, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
        };
    }

    // The shown picture once the camera's automatic exposure holds the red patch steady and
    // below clipping; null when the frames stop or it never does.
    QImage steadyPicture()
    {
        constexpr int kMostFrames = 60;
        constexpr double kBrightest = 220;
        constexpr double kSteady = 4;
        MeanColour previous;
        for (int frame = 0; frame < kMostFrames; ++frame) {
            const QImage shown = host->settledFrame(camera->plug(), window.cameraSession());
            if (shown.isNull())
                return {};
            const MeanColour red = colourOver(shown, shownRedPatch(shown, camera->sceneLayout(shown.size())));
            const bool steady = std::abs(red.red - previous.red) < kSteady
                                && std::abs(red.green - previous.green) < kSteady
                                && std::abs(red.blue - previous.blue) < kSteady;
            if (steady && std::max({red.red, red.green, red.blue}) < kBrightest)
                return shown;
            previous = red;
        }
        ADD_FAILURE() << "the red patch never held steady below clipping";
        return {};
    }

    std::unique_ptr<PluggedCamera> camera;
    std::unique_ptr<Host> host;
    Gui::MainWindow window;
    Gui::ImageView* view = nullptr;
};

// The user points at the red patch where the live view shows it (a click in the kit
// pipeline, a window inside it in the library's); after the balance that patch shows grey,
// whichever mirrors the picture carries.
TEST_P(PickedWhiteBalance, NeutralisesThePatchThePictureShows)
{
    const PickCase& c = GetParam();
    const PickedModel& model = pickedModel(c.plugin);
    camera = std::make_unique<PluggedCamera>(model);
    writeProfileFile(model.host, c.kit, defaultProfileWithMirrors(model, c.kit, c.horizontal, c.vertical));
    host = std::make_unique<Host>(c.kit);
    host->start();
    Base::CameraDeviceInterface* device = host->device(model.host);
    ASSERT_NE(device, nullptr) << "plug-in " << c.plugin << " not loaded";
    const QString name = YrBaseDeviceTypeName(QString::fromLatin1(model.host.typeWord)) + QStringLiteral("-0");
    ASSERT_TRUE(device->scanDevice().contains(name));
    window.resize(1400, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.openCamera(device, name));
    view = window.activeView();
    ASSERT_NE(view, nullptr);
    view->zoomFit();

    const QImage before = steadyPicture();
    ASSERT_FALSE(before.isNull());
    const PatchLayout scene = camera->sceneLayout(before.size());
    ASSERT_GE(scene.centre[0], 0) << "the red patch is out of view";
    const PatchSquare patch = shownRedPatch(before, scene);
    const MeanColour red = colourOver(before, patch);
    ASSERT_GT(redExcess(red), 12) << "no red patch in the shown picture: " << described(red);

    const QPoint corner(patch.radius, patch.radius);
    std::deque<std::function<void()>> points{clickAt(patch.centre)};
    if (!c.kit)
        points = {clickAt(patch.centre + corner), clickAt(patch.centre - corner)};
    PointAnswers answers(view, points);
    auto* manual = device->cameraSettingsWidget()->findChild<QPushButton*>(QStringLiteral("mwbBtn"));
    ASSERT_NE(manual, nullptr);
    manual->click();
    ASSERT_EQ(answers.prompts.size(), points.size());

    const QImage after = host->settledFrame(camera->plug(), window.cameraSession());
    ASSERT_FALSE(after.isNull());
    const MeanColour balanced = colourOver(after, patch);
    EXPECT_TRUE(looksGrey(balanced)) << "the picked patch, " << described(red) << " before, reads "
                                     << described(balanced) << " after the balance";
    window.closeCamera();
}

std::vector<PickCase> pickCases()
{
    std::vector<PickCase> cases;
    for (const PickedModel& model : pickedModels()) {
        for (const bool kit : {true, false}) {
            // The Ombr library balances over a window of its own: the picked one is not sent.
            if (!kit && QLatin1String(model.host.plugin) == QLatin1String("OmbrDevice"))
                continue;
            for (const bool horizontal : {false, true}) {
                for (const bool vertical : {false, true})
                    cases.push_back({model.host.plugin, kit, horizontal, vertical});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryModelBothPipelinesEveryMirror, PickedWhiteBalance, ::testing::ValuesIn(pickCases()),
                         pickCaseName);

}  // namespace
