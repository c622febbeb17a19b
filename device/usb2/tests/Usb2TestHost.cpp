/*
 * Drives the USB2 plug-ins with simulated cameras and measures the pictures that come out. A test
 * picks a model, may write its profile before the host starts, plugs a camera in, opens it through
 * Host and waits for a frame begun after its last change. Patch positions come from the camera's
 * raw frame, or from fixed fractions of the frame for the 2010 cameras, and colours are then read
 * at those positions in the shown picture. Failed checks are recorded as gtest failures, while an
 * unknown plug-in name or a library that is not loaded throws.
 */
#include "Usb2TestHost.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <dlfcn.h>
#include <stdexcept>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>
#include <Base/FileInfo.h>
#include <Base/KitSwitch.h>
#include <Base/PathDirManager.h>
#include <Gui/ImageDocument.h>

#include "ShownFrames.h"

#include <opencv2/imgcodecs.hpp>

namespace Usb2Test {

namespace fw = outside::usb2;

const std::vector<ModelUnderTest>& allModels()
{
    // Static, so the references that model() hands out stay valid for the rest of the run.
    static const std::vector<ModelUnderTest> models = {
        {"QuessoDevice", "QUESSA", &fw::kQuesso, 3},
        {"FerrioDevice", "FERROW", &fw::kQuarvel, 4},
        {"LumboDevice", "LUMBRA", &fw::kDennor, 4},
        {"OstivoDevice", "OSTIVA", &fw::kPellit, 4},
        {"TarvoDevice", "TARVEL", &fw::kTarvo, 2},
    };
    return models;
}

const ModelUnderTest& model(const char* plugin)
{
    for (const ModelUnderTest& candidate : allModels()) {
        if (QLatin1String(candidate.plugin) == QLatin1String(plugin))
            return candidate;
    }
    // The function answers a reference and has no null to give, so a mistyped name ends the test
    // with an exception that carries it.
    throw std::invalid_argument(plugin);
}

QString profileFilePath(const ModelUnderTest& model, bool kit)
{
    // The two modes keep separate files: in kit mode QUESSA gives Device/QUESSA_ZEL-Settings.ini,
    // while library mode takes the name from YrBaseDeviceTypeName. A test that passes the wrong
    // mode writes a file for the other one.
    const QString word = QString::fromLatin1(model.typeWord);
    const QString type = kit ? word + QStringLiteral("_ZEL") : YrBaseDeviceTypeName(word);
    return Base::FileInfo::pathJoin(YrBasePathDirManager()->getSystemDir(4),
                                    QStringLiteral("Device/%1-Settings.ini").arg(type));
}

void writeProfileFile(const ModelUnderTest& model, bool kit, const QVariantMap& values)
{
    writeTestProfileFile(profileFilePath(model, kit), values);
}

QVariantMap neutralProfile(const ModelUnderTest& model, bool kit)
{
    QVariantMap values{
        {QStringLiteral("AeState"), false},
        {QStringLiteral("AnalogGain"), 0},
        {QStringLiteral("Resolution"), model.smallResolution},
        {QStringLiteral("CaptureResolution"), model.smallResolution},
        {QStringLiteral("Monochrome"), false},
    };
    // The model's own gains make its sensor's grey grey. Kit: hundredths of the kit's
    // factors; library: 128 leaves the saturation, gamma 100 and contrast 0 leave the tones.
    values.insert(QStringLiteral("Gamma"), 100);
    values.insert(QStringLiteral("Contrast"), kit ? 100 : 0);
    values.insert(QStringLiteral("Saturation"), kit ? 100 : 128);
    values.insert(QStringLiteral("Brightness"), 0);
    return values;
}

Host::Host(bool kitMode)
    : DeviceTestHost(QStringLiteral(OVIK_TEST_DEVICE_DIR), QString(), LoadOnStart{}), kit(kitMode)
{
    // The plug-ins are loaded only once the test starts the host, so the switch is already set
    // when they come up.
    YrBaseSetUseZel(kit);
}

Base::CameraDeviceInterface* Host::device(const ModelUnderTest& model) const
{
    return DeviceTestHost::device(YrBaseDeviceTypeName(QString::fromLatin1(model.typeWord)));
}

bool Host::open(const ModelUnderTest& model, const QString& name)
{
    return DeviceTestHost::open(device(model), name);
}

QImage Host::settledFrame(const outside::usbcamera::CameraPlug& camera)
{
    return settledFrame(camera, session());
}

// Waits in three stages: for the camera to finish a frame it began after the call, for the plug-in
// to publish enough frames to flush older ones, and for the view to show one more.
QImage Host::settledFrame(const outside::usbcamera::CameraPlug& camera, Gui::CameraSession* cameraSession)
{
    // The library holds at most one frame in each of its capture, hand-over and callback
    // buffers: once the camera's next frame has left it, that many frames published by
    // the plug-in may still be older, and the one after them is not.
    constexpr long kOlderFramesInTheHost = 3;
    Base::CameraDeviceInterface* cameraDevice = cameraSession != nullptr ? cameraSession->device() : nullptr;
    if (cameraDevice == nullptr) {
        ADD_FAILURE() << "no camera is open";
        // ADD_FAILURE records the failure but does not stop the test, so callers go on with a null
        // image.
        return {};
    }
    const QString name = cameraSession->cameraName();
    const std::uint32_t next = camera.framesProduced();
    // With a count of 10, frame 10 may already be under way with the old settings. Frame 11 is the
    // first one begun after the call, and it is complete at count 12. qWaitFor keeps the event
    // loop running, which the host needs meanwhile.
    if (!QTest::qWaitFor([&] { return camera.framesProduced() >= next + 2; }, kFrameTimeoutMs)) {
        ADD_FAILURE() << "the camera did not finish frame " << next << " within " << kFrameTimeoutMs << " ms";
        return {};
    }
    // The frame after the new one is published once the new one was handed to the view.
    const long published = cameraDevice->frames(name);
    // With 20 frames published so far, 21 to 23 may be old, 24 is new, and 25 shows that 24 has
    // reached the view, so the wait is for 25.
    const long handedOver = published + kOlderFramesInTheHost + 2;
    if (!QTest::qWaitFor([&] { return cameraDevice->frames(name) >= handedOver; }, kFrameTimeoutMs)) {
        ADD_FAILURE() << "the plug-in published " << cameraDevice->frames(name) - published << " of "
                      << handedOver - published << " frames within " << kFrameTimeoutMs << " ms";
        return {};
    }
    const QImage frame = nextShownFrame(cameraSession, 1, kFrameTimeoutMs);
    if (frame.isNull())
        ADD_FAILURE() << "no frame shown within " << kFrameTimeoutMs << " ms";
    return frame;
}

std::unique_ptr<fw::SimulatedCamera> plugCamera(const ModelUnderTest& model, int index)
{
    auto camera = std::make_unique<fw::SimulatedCamera>(*model.firmware, index);
    camera->setSpeedUp(2.0);
    // A still gives up after ten spoilt frames: a host that a loaded machine slows down must
    // not lose them to the camera's small FIFO.
    camera->setWaitsForHost(true);
    camera->setSensorResponse(fw::sensorResponse(*model.firmware));
    fw::Scene specimen;
    specimen.chartWidth = fw::kHalfWidthChart;
    camera->setScene(specimen);
    // Plugged in last, so that the first frame already has this sensor, scene and pacing.
    camera->plug();
    return camera;
}

void exposeSceneAt(fw::SimulatedCamera& camera, double level, fw::Scene scene)
{
    // The sensor shows rows x (64 + gain) / 6400 of the scene; the profiles run at gain 0.
    constexpr std::uint16_t kExposureRowsRegister = 0x3012;
    // The exposure is read once, here: after it changes, the scene must be scaled again. The lower
    // bound of 1 avoids a division by zero.
    const double rows = std::max<double>(1.0, camera.registerValue(kExposureRowsRegister));
    // At 500 rows and gain 0 the sensor shows 500 x 64 / 6400 = 5 times the scene. A level of 0.5
    // gives a brightness of 0.1, and 5 x 0.1 is 0.5 again.
    scene.brightness = level * 100.0 / rows;
    // Replaces whatever chart width the caller's scene had.
    scene.chartWidth = fw::kHalfWidthChart;
    camera.setScene(scene);
}

std::array<int, 3> libraryGains(const ModelUnderTest& model)
{
    const QString path = QStringLiteral(OVIK_TEST_DEVICE_DIR "/%1SDK.dll").arg(QLatin1String(model.plugin));
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so the gains are
    // those of the plug-in's own copy and not of a freshly loaded one.
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        throw std::runtime_error("the plug-in has not loaded " + path.toStdString());
    using GetGain = int (*)(int*, int*, int*);
    auto getGain = reinterpret_cast<GetGain>(dlsym(library, "CameraGetGain"));
    // The values stay at -1 when the library does not export CameraGetGain.
    std::array<int, 3> gains{-1, -1, -1};
    if (getGain)
        getGain(&gains[0], &gains[1], &gains[2]);
    // Gives back only the reference taken by dlopen above; the plug-in's own keeps the library
    // loaded.
    dlclose(library);
    return gains;
}

namespace {

// The patch whose green and red samples (even raw rows read G R G R) are nearest to these,
// as the camera's sensor sees them.
int nearestPatch(int green, int red, double scale, const fw::SensorResponse& sensor)
{
    int best = 0;
    double bestDistance = 1e9;
    for (int patch = 0; patch < 6; ++patch) {
        // The expected sample is the black level plus the scaled patch value: with black 10 and
        // scale 0.5, a green of 200 should read 110. Red is also multiplied by the sensor's red
        // response.
        const double dg = green - sensor.blackLevel - scale * fw::kScenePatches[patch].green;
        const double dr = red - sensor.blackLevel - scale * sensor.red * fw::kScenePatches[patch].red;
        const double distance = dg * dg + dr * dr;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = patch;
        }
    }
    return best;
}

}  // namespace

PatchLayout patches2010(QSize frame, bool turnedOver)
{
    PatchLayout layout;
    // For a height of 1944 this is row 486, or 1457 when turned over, its mirror image.
    layout.row = turnedOver ? frame.height() - 1 - frame.height() / 4 : frame.height() / 4;
    for (int patch = 0; patch < 6; ++patch) {
        // At a width of 2592 the band starts at 648 and each patch is 216 wide, so the centres run
        // from 756 to 1836 and the band ends at 1944.
        layout.centre[patch] = frame.width() / 4 + (2 * patch + 1) * frame.width() / 24;
        layout.halfWidth[patch] = frame.width() / 24;
    }
    return layout;
}

void expectSceneTop2010(const QImage& picture, bool upright)
{
    // How far the red patch's red stands above its other channels, at the default saturation
    // too, and how much less red the ramp below or above it shows.
    constexpr double kLeastRedExcess = 15.0;
    const auto redExcess = [&](bool turnedOver) {
        const MeanColour colour = patchColour(picture, patches2010(picture.size(), turnedOver), 0);
        return colour.red - std::max(colour.green, colour.blue);
    };
    // The argument says whether the layout is turned over, hence the negation: an upright picture
    // must have its red patch in the upper band.
    const double top = redExcess(!upright);
    const double other = redExcess(upright);
    EXPECT_GT(top, kLeastRedExcess) << "no red patch where the scene's top belongs ("
                                    << (upright ? "upper" : "lower") << " half)";
    // The bound is relative: if the top's excess is 40, the other half must stay below 25.
    EXPECT_LT(other, top - kLeastRedExcess) << "the other half looks as red (" << other << " against " << top << ")";
}

PatchLayout findPatches(const fw::SimulatedCamera& camera, int width, int height)
{
    PatchLayout layout;
    const std::vector<std::uint8_t> raw = camera.renderFrame(camera.framesProduced());
    // Too small a frame, or fewer raw bytes than one per pixel, gives a layout with each patch out
    // of view, which expectScenePatches then rejects.
    if (width < 16 || height < 4 || raw.size() < static_cast<size_t>(width) * height)
        return layout;
    // The white patch is the brightest sample of the patch band; it gives the scale.
    const int row = (height / 4) & ~1;
    // The row is rounded down to an even one because nearestPatch expects green and red samples in
    // turn.
    const std::uint8_t* samples = raw.data() + static_cast<size_t>(row) * width;
    // The stamp bytes at the start of the row are left out, so that they cannot pass for the white
    // patch.
    const int brightest = *std::max_element(samples + fw::kStampBytes, samples + width);
    const fw::SensorResponse sensor = fw::sensorResponse(camera.model());
    const double scale = (brightest - sensor.blackLevel) / double(fw::kScenePatches[4].green);
    // Starting on an even column and stepping by two keeps each pair in green, red order.
    int runStart = fw::kStampBytes & ~1;
    int runPatch = nearestPatch(samples[runStart], samples[runStart + 1], scale, sensor);
    // Runs narrower than this are the mixed samples where two patches meet.
    const int narrowest = std::max(8, width / 40);
    auto closeRun = [&](int end) {
        const int runWidth = end - runStart;
        // Of several runs matched to one patch the widest wins. A run from 100 to 160 gives centre
        // 130 and half width 30, and a later one replaces it only if wider than 60.
        if (runWidth >= narrowest && runWidth > 2 * layout.halfWidth[runPatch]) {
            layout.centre[runPatch] = runStart + runWidth / 2;
            layout.halfWidth[runPatch] = runWidth / 2;
        }
    };
    for (int x = runStart; x + 1 < width; x += 2) {
        const int patch = nearestPatch(samples[x], samples[x + 1], scale, sensor);
        if (patch != runPatch) {
            closeRun(x);
            runStart = x;
            runPatch = patch;
        }
    }
    // The last run meets no change of patch, so the loop leaves it open.
    closeRun(width);
    layout.row = row;
    return layout;
}

MeanColour patchColour(const QImage& frame, const PatchLayout& layout, int patch)
{
    if (layout.centre[patch] < 0 || layout.row < 0)
        return {};
    // Keep clear of the patch edges, where demosaicing mixes neighbours.
    const int radius = std::max(1, std::min(layout.halfWidth[patch] / 2, frame.height() / 16));
    // A half width of 30 in a frame 480 high gives a radius of 15, half the way to the patch's
    // edge.
    return meanColour(frame, layout.centre[patch], layout.row, radius);
}

namespace {

bool inView(const PatchLayout& layout, int patch)
{
    return layout.centre[patch] >= 0;
}

}  // namespace

void expectScenePatches(const QImage& frame, const PatchLayout& layout)
{
    int visible = 0;
    for (int patch = 0; patch < 6; ++patch)
        visible += inView(layout, patch) ? 1 : 0;
    // Ends only this function; the calling test goes on unless it checks for the failure.
    ASSERT_GE(visible, 4) << "too few scene patches in view";
    for (int channel = 0; channel < 3; ++channel) {
        // The first three patches are red, green and blue in channel order, so one index names
        // both the patch and the channel that must lead.
        if (!inView(layout, channel))
            continue;
        const MeanColour colour = patchColour(frame, layout, channel);
        const double values[] = {colour.red, colour.green, colour.blue};
        for (int other = 0; other < 3; ++other) {
            if (other != channel) {
                EXPECT_GT(values[channel], 1.5 * values[other])
                    << "patch " << channel << " reads " << colour.red << "," << colour.green << "," << colour.blue;
            }
        }
    }
    for (int patch : {3, 4}) {
        if (!inView(layout, patch))
            continue;
        const MeanColour neutral = patchColour(frame, layout, patch);
        const double low = std::min({neutral.red, neutral.green, neutral.blue});
        const double high = std::max({neutral.red, neutral.green, neutral.blue});
        // The allowance grows with brightness: a lowest channel of 100 permits just under 124,
        // while the added 4 leaves a nearly black reading some room.
        EXPECT_LT(high, 1.2 * low + 4) << "neutral patch " << patch << " reads " << neutral.red << ","
                                       << neutral.green << "," << neutral.blue;
    }
    if (inView(layout, 3) && inView(layout, 4)) {
        EXPECT_LT(patchColour(frame, layout, 3).luminance() + 30, patchColour(frame, layout, 4).luminance());
    }
    if (inView(layout, 3) && inView(layout, 5)) {
        EXPECT_LT(patchColour(frame, layout, 5).luminance() + 30, patchColour(frame, layout, 3).luminance());
    }
}

QImage readStill(const QString& path)
{
    const cv::Mat picture = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR);
    if (picture.empty())
        return QImage();
    // The first QImage only borrows the matrix's pixels, which go when this function returns.
    // Converting to another format makes a copy that owns its data. The step is passed because
    // rows may be padded.
    return QImage(picture.data, picture.cols, picture.rows, static_cast<int>(picture.step), QImage::Format_BGR888)
        .convertToFormat(QImage::Format_RGB888);
}

double meanLuminance(const QImage& frame)
{
    // A radius as long as the longer side takes in the whole frame from its middle: at 640 x 480
    // the corners are 400 away and the radius is 640.
    const MeanColour mean = meanColour(frame, frame.width() / 2, frame.height() / 2,
                                       std::max(frame.width(), frame.height()));
    return mean.luminance();
}

}  // namespace Usb2Test
