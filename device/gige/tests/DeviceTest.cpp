// The GigE device plug-in through the host's loader, with simulated cameras on the GigE
// library's in-memory network.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <opencv2/imgcodecs.hpp>
#include <ostream>

#include <Base/CameraDeviceInterface.h>
#include <Base/StateRoot.h>
#include <Gui/Dialogs.h>
#include <yrgige/YRGigE_WP.h>

#include "CameraList.h"
#include "FrameCopy.h"
#include "GigeSettings.h"
#include "GigeTestHost.h"
#include "LogCapture.h"

using namespace GigeTest;
using CameraDevice::ListedAdapter;

namespace {

// Requests of a camera's log that read the model string: one per opening of the device.
int modelReads(const outside::gige::SimulatedCamera& camera)
{
    int reads = 0;
    // The length test comes first, so the four byte reads up to index 17 stay inside the request;
    // a shorter request adds 0. Each match adds 1.
    for (const auto& request : camera.requests())
        reads += request.size() >= 18 && request[14] == 'Z' && request[15] == 'X' && request[16] == 0x40 &&
                 request[17] == 0x00;
    return reads;
}

// Frames the library completed for the device at `index`; each went to the frame callback first.
int framesCompleted(int index)
{
    // All four start at 0, so a call that fills nothing counts as no frames. The lost and damaged
    // counts are taken because the call hands out all three.
    int frames = 0;
    int lostPackets = 0;
    int damagedFrames = 0;
    YR_GetTestInfo(&frames, &lostPackets, &damagedFrames, index);
    return frames;
}

// Gains under which the 1280 x 960 colour camera shows the scene as it is (its unit gain is 32).
void writeNeutralProfile()
{
    // Call this before the Host is built, as the tests below do, so that the plug-in finds the
    // profile at its start. The three colour gains are equal, which keeps the scene's colours from
    // shifting.
    writeProfileFile({{"GlobalGain", 32}, {"RedGain", 32}, {"GreenGain", 32}, {"BlueGain", 32}});
}

// The colour at scene point (u, v) of a frame: frames show the scene upright.
QColor sceneColourAt(const QImage& frame, double u, double v)
{
    // The products are cut to whole pixels: v = 0.35 of 960 rows is row 336. Both u and v must be
    // at least 0 and below 1, since 1 would give a column or row just past the image.
    return frame.pixelColor(int(u * frame.width()), int(v * frame.height()));
}

}  // namespace

// The number in a name is the adapter's own ordinal, not its place in the list: the second "Cam"
// becomes "Cam-2" although it is listed second. "MICROSOFT" is filtered in capitals too, and the
// adapter with ordinal 10 is left out.
TEST(CameraNames, DescriptionDashOrdinalWithoutMicrosoftOrOrdinalsBeyondTheLibrary)
{
    const std::vector<ListedAdapter> adapters = {
        {"Cam", 0}, {"WAN Miniport (MICROSOFT)", 1}, {"Cam", 2}, {"Other", 3}, {"Far", 10}};
    const auto names = CameraDevice::cameraNames(adapters);
    // The names are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], (std::pair<QString, int>{"Cam-0", 0}));
    EXPECT_EQ(names[1], (std::pair<QString, int>{"Cam-2", 2}));
    EXPECT_EQ(names[2], (std::pair<QString, int>{"Other-3", 3}));
}

TEST(CameraNames, ResolutionListsByLargestFrame)
{
    // The first entry is the camera's largest frame. A size outside the known ones gets a list of
    // itself alone: 1280 x 1000 offers no 1024 x 768, though that would fit, and 0 x 0 still gives
    // one entry.
    const struct {
        QSize largest;
        std::vector<QSize> sizes;
    } cases[] = {
        {{752, 480}, {{752, 480}, {640, 480}}},
        {{1280, 960}, {{1280, 960}, {1024, 768}, {800, 600}, {752, 480}, {640, 480}}},
        {{2592, 1944}, {{2592, 1944}, {2048, 1536}, {1600, 1200}, {1280, 1024}, {1024, 768}, {800, 600}, {752, 480}, {640, 480}}},
        {{0, 0}, {{0, 0}}},
        {{1280, 1000}, {{1280, 1000}}},
    };
    for (const auto& c : cases) {
        const QMap<int, QSize> list = CameraDevice::resolutionList(c.largest);
        ASSERT_EQ(size_t(list.size()), c.sizes.size()) << c.largest.width();
        // The keys have to run from 0 without a gap, since they serve as list positions. A missing
        // key yields Qt's invalid size of -1 x -1, which matches none of the expected sizes.
        for (int key = 0; key < list.size(); ++key)
            EXPECT_EQ(list.value(key), c.sizes[size_t(key)]) << c.largest.width() << " key " << key;
    }
}

TEST(ExposureTime, MillisecondsBecomeWholeMicrosecondsCutOff)
{
    // Digits below a microsecond are cut: 12.3456 ms is 12345.6 and gives 12345. The value 1.001
    // has no exact binary form, so a bare multiply and cut could land on 1000 instead of 1001. NaN
    // gives 0 and values beyond int stop at its limits, because converting such a double to int
    // directly is undefined.
    const struct {
        double milliseconds;
        int microseconds;
    } cases[] = {
        {12.3456, 12345}, {12.345, 12345}, {1.001, 1001}, {0.0015, 1}, {0.5, 500}, {130.0, 130000},
        {std::nan(""), 0}, {1e12, std::numeric_limits<int>::max()}, {-1e12, std::numeric_limits<int>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CameraDevice::exposureMicroseconds(c.milliseconds), c.microseconds) << c.milliseconds;
}

TEST(FrameCopy, RowsLandOnTheImagesPaddedRowsColourTurnedTopDownWithRedAndBlueSwapped)
{
    // Widths whose rows are no multiple of 4 bytes: the image pads each row. Colour frames
    // come bottom-up, grey frames top-down.
    const struct {
        // Row bytes against the image's padded row: 750 becomes 752, 750 x 3 = 2250 becomes 2252,
        // 15 becomes 16, 18 becomes 20, 33 becomes 36 and 1 becomes 4. One block copy of the whole
        // frame would shift every row after the first.
        int width, height, channels;
    } cases[] = {{750, 3, 1}, {750, 3, 3}, {5, 4, 3}, {6, 2, 3}, {11, 2, 3}, {1, 2, 1}};
    for (const auto& c : cases) {
        std::vector<uint8_t> frame(size_t(c.width) * c.height * c.channels);
        // The i / 251 term keeps the pattern from repeating after 256 bytes: byte 0 is 0, while
        // byte 256 is 1792 + 1, which wraps to 1. Data copied from a wrong row is therefore likely
        // to show.
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = uint8_t(i * 7 + i / 251);
        QImage image(c.width, c.height, c.channels == 1 ? QImage::Format_Indexed8 : QImage::Format_RGB888);
        CameraDevice::copyFrameInto(frame.data(), c.width, c.height, c.channels, image);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // For a colour frame of height 3, image row 0 is frame row 2. The frame is packed,
                // so its offset is row times width, while the image's row start comes from
                // constScanLine, which allows for the padding.
                const int row = c.channels == 1 ? y : c.height - 1 - y;
                const uint8_t* in = &frame[(size_t(row) * c.width + x) * c.channels];
                const uint8_t* out = image.constScanLine(y) + x * c.channels;
                // ASSERT stops at the first wrong pixel; EXPECT could print thousands of lines for
                // one shifted row.
                if (c.channels == 1)
                    ASSERT_EQ(out[0], in[0]) << c.width << " at " << x << "," << y;
                else
                    ASSERT_TRUE(out[0] == in[2] && out[1] == in[1] && out[2] == in[0])
                        << c.width << " at " << x << "," << y;
            }
    }
}

TEST(GigeDevice, ScanListsEveryCameraAdapterAndKeepsEarlierOnes)
{
    // The cameras sit on adapters 0 and 1 and the Microsoft adapter is number 2, so the expected
    // names also show that it is left out. Scanning twice has to give the same list, with no entry
    // doubled or dropped.
    Cameras cameras({camera("JX716DW"), camera("JX716DW")}, QStringLiteral("Lab switch"));
    cameras.plugAdapter(QStringLiteral("Microsoft Wi-Fi Direct Virtual Adapter"));
    Host host;
    ASSERT_NE(host.device(), nullptr);
    EXPECT_EQ(host.device()->scanDevice(), (QStringList{"Lab switch-0", "Lab switch-1"}));
    EXPECT_EQ(host.device()->scanDevice(), (QStringList{"Lab switch-0", "Lab switch-1"}));
    // A name that was not listed is refused, and the failed start leaves no current camera name
    // behind.
    EXPECT_FALSE(host.device()->startCapture(QStringLiteral("Lab switch-7"), nullptr));
    EXPECT_TRUE(host.device()->cameraName().isEmpty());
}

TEST(GigeDevice, NoAdapterListsNothing)
{
    // Even without cameras this object puts an empty in-memory network in place, so the adapters
    // of the machine running the test do not appear in the scan.
    Cameras cameras({});
    Host host;
    ASSERT_NE(host.device(), nullptr);
    EXPECT_TRUE(host.device()->scanDevice().isEmpty());
}

TEST(GigeDevice, ColourCameraShowsTheScenesPatchesAndOpensOnce)
{
    writeNeutralProfile();
    Cameras cameras({camera("JX284DK")});
    Host host;
    const QStringList names = host.device()->scanDevice();
    ASSERT_EQ(names.size(), 1);
    ASSERT_TRUE(host.open(names.front()));
    // The returned frame is dropped; the call lets the stream run on before the frame that is
    // judged.
    host.nextFrame(3);
    const QImage frame = host.nextFrame(2);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.format(), QImage::Format_RGB888);
    EXPECT_EQ(frame.size(), QSize(1280, 960));
    EXPECT_EQ(host.device()->imageType(), "bmp");
    for (const auto& patch : outside::gige::scenePatches()) {
        // The patch's centre is read because it lies farthest from the borders, where neighbouring
        // colours could mix. The checks allow three levels of difference per channel.
        const QColor seen = sceneColourAt(frame, (patch.left + patch.right) / 2, (patch.top + patch.bottom) / 2);
        EXPECT_NEAR(seen.red(), patch.colour.r, 3) << patch.name;
        EXPECT_NEAR(seen.green(), patch.colour.g, 3) << patch.name;
        EXPECT_NEAR(seen.blue(), patch.colour.b, 3) << patch.name;
    }
    EXPECT_GT(host.device()->frames(names.front()), 0);
    // Closing and opening again must reuse the device the plug-in already holds. The frame shows
    // that capture runs again, and the single model read shows that no second opening took place.
    host.close();
    ASSERT_TRUE(host.open(names.front()));
    EXPECT_FALSE(host.nextFrame(2).isNull());
    EXPECT_EQ(modelReads(cameras.at(0)), 1) << "a camera is opened once";
}

TEST(GigeDevice, GreyCameraGivesIndexedGreyFrames)
{
    Cameras cameras({camera("JX716DW")});
    Host host;
    const QStringList names = host.device()->scanDevice();
    ASSERT_TRUE(host.open(names.front()));
    const QImage frame = host.nextFrame(3);
    ASSERT_FALSE(frame.isNull());
    // The pixels are indices into a table of 256 greys in which entry n is the grey level n, so
    // the frame's bytes can be read as brightness directly.
    EXPECT_EQ(frame.format(), QImage::Format_Indexed8);
    EXPECT_EQ(frame.colorTable().size(), 256);
    EXPECT_EQ(frame.color(200), qRgb(200, 200, 200));
}

TEST(GigeDevice, SnapshotsAreWrittenAsPngAndBmpOfTheCaptureSize)
{
    writeNeutralProfile();
    Cameras cameras({camera("JX284DK")});
    Host host;
    const QStringList names = host.device()->scanDevice();
    ASSERT_TRUE(host.open(names.front()));
    ASSERT_FALSE(host.nextFrame(2).isNull());
    const QDir folder(Base::stateRoot());
    // Both recorders have to exist before the first snapshot, because the log line and any dialog
    // come up during snapPhoto.
    const ovik::testing::LogCapture log;
    const Gui::DialogScript dialogs;
    for (const char* suffix : {"png", "bmp"}) {
        const QString path = folder.filePath(QStringLiteral("snap.%1").arg(suffix));
        ASSERT_TRUE(host.device()->snapPhoto(path)) << suffix;
        EXPECT_EQ(log.captured().filter(QStringLiteral("Snap image successfully! [%1]").arg(path)).size(), 1)
            << "the written file is logged";
        // OpenCV tells the image format from the file's content, not its ending, so this shows a
        // readable picture but not which of the two types was written.
        const cv::Mat read = cv::imread(path.toStdString(), cv::IMREAD_COLOR);
        ASSERT_FALSE(read.empty()) << suffix;
        EXPECT_EQ(read.cols, 1280);
        EXPECT_EQ(read.rows, 960);
        const auto& red = outside::gige::scenePatches().front();
        // Mat::at takes the row first: this is row 336, column 352. OpenCV stores blue, green,
        // red, hence red at index 2. A picture saved upside down or with red and blue swapped
        // would miss the patch's colour.
        const cv::Vec3b pixel = read.at<cv::Vec3b>(int(0.35 * read.rows), int(0.275 * read.cols));
        EXPECT_NEAR(pixel[2], red.colour.r, 3) << suffix;
        EXPECT_NEAR(pixel[1], red.colour.g, 3) << suffix << ": the red patch, not the yellow one below it";
        EXPECT_NEAR(pixel[0], red.colour.b, 3) << suffix;
    }
    EXPECT_TRUE(dialogs.asked().isEmpty()) << "a written snapshot asks nothing";
    EXPECT_FALSE(host.nextFrame(2).isNull()) << "the camera captures again after a snapshot";
}

struct UnwritableType {
    const char* type;
    // The end of the expected message, without the full stop, which the test adds.
    const char* reason;
};

// GoogleTest finds this overload through the argument's type and prints the parameter with it, in
// place of the struct's raw bytes.
void PrintTo(const UnwritableType& unwritable, std::ostream* out)
{
    *out << unwritable.type;
}

class UnwritableSnapshot : public ::testing::TestWithParam<UnwritableType> {};

// A snapshot type of the list that cannot be written here, chosen in the profile: types no
// image writer here takes, and icons, which hold at most 256 x 256 pixels (Qt would shrink
// the frame and report success). The snapshot fails and writes nothing, the log and a
// message to the user say which type and why, and the live view goes on.
TEST_P(UnwritableSnapshot, IsRefusedWithItsReasonLoggedAndShown)
{
    // Which writers exist depends on the installed Qt plug-ins. The icon case needs its writer, or
    // it would fail for the other reason, while the remaining types need theirs to be absent. A
    // machine with a tga writer skips "tga".
    const QString type = QString::fromLatin1(GetParam().type);
    const bool installed = QImageWriter::supportedImageFormats().contains(type.toLatin1());
    if (type == "ico" ? !installed : installed)
        GTEST_SKIP() << "the image writer for " << GetParam().type << (installed ? " is" : " is not") << " installed";
    writeProfileFile({{"ImageType", type}});
    Cameras cameras({camera("JX284DK")});
    Host host;
    ASSERT_TRUE(host.open(host.device()->scanDevice().front()));
    ASSERT_FALSE(host.nextFrame(1).isNull());
    ASSERT_EQ(host.device()->imageType(), type);
    const QString path = QDir(Base::stateRoot()).filePath(QStringLiteral("snap.") + host.device()->imageType());
    const ovik::testing::LogCapture log;
    Gui::DialogScript dialogs;
    EXPECT_FALSE(host.device()->snapPhoto(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    // Built once, because the log and the dialog must carry the same sentence. For "gif" it reads:
    // Snap image failed: the image type "gif" cannot be written here: no image writer for it is
    // installed.
    const QString said = QStringLiteral("Snap image failed: the image type \"%1\" %2.").arg(type, GetParam().reason);
    // The matching lines are joined before the comparison, so a failure logged twice does not
    // pass.
    EXPECT_EQ(log.captured().filter(QStringLiteral("Snap image failed")).join('\n').toStdString(), said.toStdString());
    ASSERT_EQ(dialogs.asked().size(), 1) << "the user is told";
    EXPECT_EQ(dialogs.asked()[0].kind, Gui::DialogScript::Kind::Message);
    EXPECT_EQ(dialogs.asked()[0].text.toStdString(), said.toStdString());
    EXPECT_FALSE(host.nextFrame(2).isNull()) << "the live view goes on";
}

constexpr const char* kNoWriter = "cannot be written here: no image writer for it is installed";

// The last argument names each case after its type. GoogleTest accepts only letters, digits and
// underscores there and needs the names to differ, which a new type has to respect.
INSTANTIATE_TEST_SUITE_P(
    ListedTypes, UnwritableSnapshot,
    ::testing::Values(UnwritableType{"gif", kNoWriter}, UnwritableType{"mng", kNoWriter},
                      UnwritableType{"svg", kNoWriter}, UnwritableType{"svgz", kNoWriter},
                      UnwritableType{"tga", kNoWriter},
                      UnwritableType{"ico", "cannot hold the whole frame: an icon has at most 256 x 256 pixels, the "
                                            "frame 1280 x 960"}),
    [](const ::testing::TestParamInfo<UnwritableType>& info) { return std::string(info.param.type); });

TEST(GigeDevice, LinkLossLeavesTheCameraClosableAndReopenable)
{
    Cameras cameras({camera("JX716DW")});
    Host host;
    const QStringList names = host.device()->scanDevice();
    ASSERT_TRUE(host.open(names.front()));
    ASSERT_FALSE(host.nextFrame(4).isNull());
    // Silence on the link takes both settings: without heartbeats the frames alone would still
    // show a living camera, and 0.01 frames per second leaves 100 seconds between two frames.
    cameras.at(0).setHeartbeats(false);
    cameras.at(0).setFramesPerSecond(0.01);
    // Time runs fast until the library's watchdog has ended the capture thread; its frame
    // copy goes with it.
    auto offset = std::make_shared<std::atomic<uint64_t>>(0);
    // The function holds its own share of the offset, so the counter lives as long as anything can
    // still call this clock, whatever thread that is.
    const platform::ClockFunction previous = platform::setClockFunction([offset] {
        return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count()) +
               offset->load();
    });
    // Each poll moves the clock 500 ms ahead, so a watchdog of several seconds runs out after a
    // few polls. The library may hand over a new buffer each time, which is freed at once; free
    // accepts null.
    const auto frameCopyGone = [&] {
        *offset += 500;
        uint32_t size = 0;
        uint8_t* buffer = nullptr;
        int width = 0, height = 0;
        const YR_STATUS status = YR_GetFrameBuffer(&size, &buffer, &width, &height, 0);
        std::free(buffer);
        return status == YR_ERR_NO_ANSWER;
    };
    // EXPECT, not ASSERT: the lines after it put the real clock back, and they have to run even
    // when the wait fails, or later tests would keep the shifted one.
    EXPECT_TRUE(QTest::qWaitFor(frameCopyGone, kFrameTimeoutMs)) << "the capture thread outlived its watchdog";
    platform::setClockFunction(previous);
    cameras.at(0).setHeartbeats(true);
    cameras.at(0).setFramesPerSecond(15);
    host.close();
    ASSERT_TRUE(host.open(names.front()));
    EXPECT_FALSE(host.nextFrame(2).isNull());
}

TEST(GigeDevice, ACameraWhoseCaptureSetUpFailedStartsAtTheNextTry)
{
    Cameras cameras({camera("JX716DW")});
    Host host;
    const QStringList names = host.device()->scanDevice();
    // Without heartbeats the capture set-up finds no frame on the link and fails after the
    // device was opened.
    cameras.at(0).setHeartbeats(false);
    // This failing try already reads the model string once. The count of 1 at the end shows that
    // the second try goes on with the device left open here.
    EXPECT_FALSE(host.open(names.front()));
    cameras.at(0).setHeartbeats(true);
    ASSERT_TRUE(host.open(names.front()));
    EXPECT_FALSE(host.nextFrame(2).isNull());
    EXPECT_EQ(modelReads(cameras.at(0)), 1) << "the device was opened once";
}

TEST(GigeDevice, OnlyTheCurrentCamerasFramesAreShownWhileAnotherStillCaptures)
{
    Cameras cameras({camera("JX284DK"), camera("JX716DW")});
    Host host;
    const QStringList names = host.device()->scanDevice();
    ASSERT_EQ(names.size(), 2);
    Base::CameraDeviceInterface* device = host.device();
    // Both captures start on the device itself, without a stop in between, so the first camera
    // keeps sending after the second has become the current one.
    ASSERT_TRUE(device->startCapture(names[0], nullptr));
    ASSERT_TRUE(device->startCapture(names[1], nullptr));
    QObject receiver;
    std::vector<QSize> sizes;
    // The queued connection runs the lambda from this thread's event loop even when a frame is
    // emitted on another thread, so the vector needs no lock.
    QObject::connect(
        device, QOverload<const QImage&>::of(&Base::CameraDeviceInterface::updateFrame), &receiver,
        [&sizes](const QImage& frame) { sizes.push_back(frame.size()); }, Qt::QueuedConnection);
    // Taken after the switch, because frames of the first camera that came before it may rightly
    // have been counted.
    const long firstCount = device->frames(names[0]);
    // The first camera's first frame, of a larger sensor, may come after the second camera's
    // sixth on a loaded machine; the frames shown are judged once two more of the first
    // camera's frames went through the frame callback, the second surely after the switch.
    const int firstCompleted = framesCompleted(0);
    const auto bothCapture = [&] { return sizes.size() >= 6 && framesCompleted(0) >= firstCompleted + 2; };
    ASSERT_TRUE(QTest::qWaitFor(bothCapture, kFrameTimeoutMs))
        << "six frames shown while the first camera still captures: " << sizes.size() << " shown, "
        << framesCompleted(0) - firstCompleted << " of the first camera's since the switch";
    QCoreApplication::processEvents();  // frames emitted before the count rose
    // 752 x 480 is the second camera's size; a 1280 x 960 entry would be a frame of the first.
    for (const QSize& size : sizes)
        EXPECT_EQ(size, QSize(752, 480));
    EXPECT_EQ(device->frames(names[0]), firstCount) << "the first camera's frames are not counted";
    EXPECT_GE(device->frames(names[1]), 6);
    device->stopCapture(names[0]);
    device->stopCapture(names[1]);
}
