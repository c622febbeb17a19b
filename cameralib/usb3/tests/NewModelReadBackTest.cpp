// New-model setters read back through their getters and the driver's journal: windows in
// sensor and image coordinates, black level, strobe and trigger pulses, image sizes of the
// preview and of the capture, resolutions, media types, parameter files and the picture
// resolution; and drawing read back from the preview window.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>

#include <platform/Preview.h>
#include <platform/Window.h>

#include "NewModelFixture.h"

using namespace vantri::testing;

namespace {

// What a row sees: the library, the camera ID and the simulated camera.
struct ReadBackCamera {
    Usb3Library& library;
    int id;
    outside::usb3::SimulatedNewCamera& camera;
};

// One row of the table. The test runs set, compares its return with setResult, then runs read and
// compares the text with expected. The read runs even when set returned an error, so a refusing
// row can also check that the old value stayed.
struct ReadBackCase {
    const char* name;
    std::function<int(ReadBackCamera&)> set;
    int setResult;
    // What the getters (and where it matters the driver) report afterwards, as text; the
    // test's work folder reads "<work>".
    std::function<std::string(ReadBackCamera&)> read;
    std::string expected;
};

// GoogleTest finds this function by argument-dependent lookup and prints a row by its name.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const ReadBackCase& c, std::ostream* out)
{
    *out << c.name;
}

// Writes each value followed by a space, in argument order, then drops the last space: 1, 20, 14
// becomes "1 20 14". Numbers and literal words such as "driver" can be mixed, as long as a stream
// accepts them.
template <typename... Values>
std::string readBackText(Values... values)
{
    std::ostringstream text;
    ((text << values << ' '), ...);
    std::string joined = text.str();
    // pop_back on an empty string is undefined, and a call without values leaves the text empty.
    if (!joined.empty())
        joined.pop_back();
    return joined;
}

// Gives "result roi x y width height" of the preview for capture 0 and of the capture for 1. The
// outputs start at -1, so one that the getter leaves unwritten shows up in the text instead of
// passing for a real 0.
std::string imageSizeOf(ReadBackCamera& c, int capture)
{
    int roi = -1, x = -1, y = -1, width = -1, height = -1;
    const int result = c.library.CameraGetImageSize(c.id, &roi, &x, &y, &width, &height, capture);
    return readBackText(result, roi, x, y, width, height);
}

// Uses the same order of numbers as imageSizeOf, so that a row can put both texts side by side.
// The trigger getter takes no capture argument.
std::string imageSizeForTriggerOf(ReadBackCamera& c)
{
    int roi = -1, x = -1, y = -1, width = -1, height = -1;
    const int result = c.library.CameraGetImageSizeForTrig(c.id, &roi, &x, &y, &width, &height);
    return readBackText(result, roi, x, y, width, height);
}

// Gives "result index width height horizontalOffset verticalOffset roi". The size comes before the
// offsets here, the other way round from imageSizeOf. The record starts zeroed, so of these
// outputs just roi shows -1 when it is left unwritten.
std::string resolutionOf(ReadBackCamera& c, int capture)
{
    HalixResolution resolution{};
    int roi = -1;
    const int result = c.library.CameraGetCurResolution(c.id, &resolution, &roi, capture);
    return readBackText(result, resolution.index, resolution.width, resolution.height, resolution.horizontalOffset,
                        resolution.verticalOffset, roi);
}

// Gives "result x y width height"; a window has no roi number in front, unlike the image sizes.
std::string aeWindowOf(ReadBackCamera& c)
{
    int x = -1, y = -1, width = -1, height = -1;
    const int result = c.library.CameraGetAEWindow(c.id, &x, &y, &width, &height);
    return readBackText(result, x, y, width, height);
}

std::string wbWindowOf(ReadBackCamera& c)
{
    int x = -1, y = -1, width = -1, height = -1;
    const int result = c.library.CameraGetWBWindow(c.id, &x, &y, &width, &height);
    return readBackText(result, x, y, width, height);
}

// The driver's record of a code: the int at an offset.
int32_t driverWord(ReadBackCamera& c, int code, size_t offset)
{
    // The offset counts bytes, so neighbouring ints are 4 apart, such as 164 and 168 for the two
    // AE window offsets. This reads the simulated driver's own record and not a library getter,
    // which shows what really reached the driver.
    return valueAt<int32_t>(c.camera.record(code), offset);
}

// The paths of a parameter-file operation the driver received, kind 1.
std::string parameterFileCalls(ReadBackCamera& c, const std::string& operation)
{
    // Joins the paths with spaces, one for each journal entry. An operation that ran twice gives
    // two paths and fails the comparison, so rows clear the journal first to keep earlier entries
    // out.
    std::string paths;
    for (const outside::usb3::NewModelCall& call : c.camera.calls(operation, 1))
        paths += (paths.empty() ? "" : " ") + call.text;
    return paths;
}

// The name of a row becomes part of the test's name, so it must be unique and made of letters and
// digits. Each row runs with a fixture object of its own and starts from a newly opened camera
// with a 64 x 48 preview.
const ReadBackCase kReadBackCases[] = {
    {"AeWindowInSensorCoordinates",
     [](ReadBackCamera& c) {
         c.library.CameraSetImageSizeSel(c.id, 1, 0);  // 32x24 at (16, 12)
         return c.library.CameraSetAEWindow(c.id, 20, 14, 8, 6);
     },
     1,
     [](ReadBackCamera& c) {
         // The getter answers in the sensor coordinates that were set, while the driver's record
         // counts from the corner of the image: 20 - 16 = 4 and 14 - 12 = 2.
         return aeWindowOf(c) + " driver " + readBackText(driverWord(c, 0x220, 164), driverWord(c, 0x220, 168));
     },
     "1 20 14 8 6 driver 4 2"},
    {"WbWindowExCountsFromTheMirroredEdge",
     [](ReadBackCamera& c) {
         // Direction 0 turns the image left to right, so x counts from the other edge: 64 - 2 - 10
         // = 52. The y of 3 stays, as the vertical mirror is off. The mirror has to be set before
         // the window for this to apply.
         c.library.CameraSetMirror(c.id, 0, 1);
         return c.library.CameraSetWBWindowEx(c.id, 2, 3, 10, 5);
     },
     1, wbWindowOf, "1 52 3 10 5"},
    {"WbWindowExWithoutMirror", [](ReadBackCamera& c) { return c.library.CameraSetWBWindowEx(c.id, 2, 3, 10, 5); }, 1,
     wbWindowOf, "1 2 3 10 5"},
    {"BlackLevelIsTheGreenLevelForAllThree",
     [](ReadBackCamera& c) { return c.library.CameraSetBlackLevel(c.id, 1, 300, 3, 0); }, 1,
     [](ReadBackCamera& c) {
         // Three different levels go in, 1, 300 and 3, so the text shows which one wins: the
         // middle one comes back for red, green and blue alike.
         int red = -1, green = -1, blue = -1;
         const int result = c.library.CameraGetBlackLevel(c.id, &red, &green, &blue);
         return readBackText(result, red, green, blue);
     },
     "1 300 300 300"},
    {"StrobePulseStyleOne", [](ReadBackCamera& c) { return c.library.CameraSetStrobePulse(c.id, 1, 100, 20); }, 1,
     [](ReadBackCamera& c) {
         int style = -1, width = -1, delay = -1;
         const int result = c.library.CameraGetStrobePulse(c.id, &style, &width, &delay);
         return readBackText(result, style, width, delay);
     },
     "1 1 100 20"},
    {"StrobePulseStyleZero", [](ReadBackCamera& c) { return c.library.CameraSetStrobePulse(c.id, 0, 7, 8); }, 1,
     [](ReadBackCamera& c) {
         // Style 0 is a valid style with its own width and delay. The values 7 and 8 differ from
         // those of the style 1 row, so that a mix-up of the two would show.
         int style = -1, width = -1, delay = -1;
         const int result = c.library.CameraGetStrobePulse(c.id, &style, &width, &delay);
         return readBackText(result, style, width, delay);
     },
     "1 0 7 8"},
    {"TriggerPulseStyleThree", [](ReadBackCamera& c) { return c.library.CameraSetTriggerPulse(c.id, 3, 5, 6, 7); }, 1,
     [](ReadBackCamera& c) {
         // The width of 5 reads back as 0 for this style, while delay and filter come back as set.
         // The driver has its own number for the type: style 3 is stored there as 1.
         int style = -1, width = -1, delay = -1, filter = -1;
         const int result = c.library.CameraGetTriggerPulse(c.id, &style, &width, &delay, &filter);
         return readBackText(result, style, width, delay, filter, "driver", driverWord(c, 0x109, 8));
     },
     "1 3 0 6 7 driver 1"},
    {"TriggerPulseStyleTwo", [](ReadBackCamera& c) { return c.library.CameraSetTriggerPulse(c.id, 2, 5, 6, 7); }, 1,
     [](ReadBackCamera& c) {
         // Style 2 is stored in the driver as 3, so the numbers of the library and the driver must
         // not be taken for one another. The width reads back as 0 here too.
         int style = -1, width = -1, delay = -1, filter = -1;
         const int result = c.library.CameraGetTriggerPulse(c.id, &style, &width, &delay, &filter);
         return readBackText(result, style, width, delay, filter, "driver", driverWord(c, 0x109, 8));
     },
     "1 2 0 6 7 driver 3"},
    {"TriggerPulseOfNoStyleKeepsTheType",
     [](ReadBackCamera& c) { return c.library.CameraSetTriggerPulse(c.id, 9, 5, 6, 7); }, 1,
     [](ReadBackCamera& c) {
         // An unknown style is not refused: the setter returns 1 and still takes over delay 6 and
         // filter 7, while the style keeps its earlier 0.
         int style = -1, width = -1, delay = -1, filter = -1;
         const int result = c.library.CameraGetTriggerPulse(c.id, &style, &width, &delay, &filter);
         return readBackText(result, style, delay, filter);
     },
     "1 0 6 7"},
    {"ImageSizeOfThePreviewIsSent",
     [](ReadBackCamera& c) { return c.library.CameraSetImageSize(c.id, 1, 8, 4, 40, 20, 0); }, 1,
     [](ReadBackCamera& c) {
         // The getter alone could be answered from values the library keeps, so the width and
         // height in the driver's record are read as well.
         return imageSizeOf(c, 0) + " driver " + readBackText(driverWord(c, 0x110, 28), driverWord(c, 0x110, 32));
     },
     "1 1 8 4 40 20 driver 40 20"},
    {"ImageSizeOfTheCaptureIsOnlyKept",
     [](ReadBackCamera& c) {
         // Drops what opening the camera sent, so that the count of SetParam calls below covers
         // this setter alone.
         c.camera.clearJournal();
         return c.library.CameraSetImageSize(c.id, 1, 8, 4, 40, 20, 1);
     },
     1,
     [](ReadBackCamera& c) {
         // Three things are checked at once: the capture has the new size, the preview still has
         // its full 64 x 48 frame, and nothing was sent to the driver for the image size.
         return imageSizeOf(c, 1) + " preview " + imageSizeOf(c, 0) + " sent " +
                std::to_string(c.camera.calls("SetParam", 0x110).size());
     },
     "1 1 8 4 40 20 preview 1 0 0 0 64 48 sent 0"},
    {"ImageSizeExCountsFromTheMirroredEdge",
     [](ReadBackCamera& c) {
         // With the horizontal mirror on, an x of 0 means the opposite edge: 64 - 0 - 40 = 24. The
         // roi number reads back as 0 after this setter although 1 was passed, unlike after
         // CameraSetImageSize.
         c.library.CameraSetMirror(c.id, 0, 1);
         return c.library.CameraSetImageSizeEx(c.id, 1, 0, 0, 40, 20, 0);
     },
     1, [](ReadBackCamera& c) { return imageSizeOf(c, 0); }, "1 0 24 0 40 20"},
    // A 40 x 20 window at (4, 6) of the 64 x 48 frame, counted from the edges the mirrors turn
    // over: the vertical mirror counts its offset from the bottom.
    {"ImageSizeExWithoutMirror", [](ReadBackCamera& c) { return c.library.CameraSetImageSizeEx(c.id, 1, 4, 6, 40, 20, 0); },
     1, [](ReadBackCamera& c) { return imageSizeOf(c, 0); }, "1 0 4 6 40 20"},
    {"ImageSizeExCountsFromTheMirroredBottom",
     [](ReadBackCamera& c) {
         // Direction 1 is the vertical mirror. The offset turns into 48 - 6 - 20 = 22, and x stays
         // 4 because the horizontal mirror is off.
         c.library.CameraSetMirror(c.id, 1, 1);
         return c.library.CameraSetImageSizeEx(c.id, 1, 4, 6, 40, 20, 0);
     },
     1, [](ReadBackCamera& c) { return imageSizeOf(c, 0); }, "1 0 4 22 40 20"},
    {"ImageSizeExCountsFromBothMirroredEdges",
     [](ReadBackCamera& c) {
         // Both offsets are turned over independently: x is 64 - 4 - 40 = 20 and y is 48 - 6 - 20
         // = 22.
         c.library.CameraSetMirror(c.id, 0, 1);
         c.library.CameraSetMirror(c.id, 1, 1);
         return c.library.CameraSetImageSizeEx(c.id, 1, 4, 6, 40, 20, 0);
     },
     1, [](ReadBackCamera& c) { return imageSizeOf(c, 0); }, "1 0 20 22 40 20"},
    {"ImageSizeForTriggerIsThePreviewSize",
     [](ReadBackCamera& c) { return c.library.CameraSetImageSizeForTrig(c.id, 1, 8, 4, 40, 20); }, 1,
     [](ReadBackCamera& c) { return imageSizeForTriggerOf(c) + " preview " + imageSizeOf(c, 0); },
     "1 1 8 4 40 20 preview 1 1 8 4 40 20"},
    {"ImageSizeForTriggerEx", [](ReadBackCamera& c) { return c.library.CameraSetImageSizeForTrigEx(c.id, 1, 8, 4, 40, 20); },
     1, imageSizeForTriggerOf, "1 0 8 4 40 20"},
    {"ImageSizeSelectionForTrigger", [](ReadBackCamera& c) { return c.library.CameraSetImageSizeSelForTrig(c.id, 2); }, 1,
     [](ReadBackCamera& c) {
         // The trigger has no selection apart from the preview's: choosing 2 for the trigger also
         // switches the preview, which then reads 16 x 12 at (0, 0).
         int selection = -1;
         const int result = c.library.CameraGetImageSizeSelForTrig(c.id, &selection);
         return readBackText(result, selection) + " preview " + imageSizeOf(c, 0);
     },
     "1 2 preview 1 0 0 0 16 12"},
    {"ImageSizeSelectionBeyondTheTable", [](ReadBackCamera& c) { return c.library.CameraSetImageSizeSel(c.id, 3, 0); }, -4,
     [](ReadBackCamera& c) {
         // The refused choice must leave the selection where it was, at 0, and the getter itself
         // still succeeds.
         int selection = -1;
         const int result = c.library.CameraGetImageSizeSel(c.id, &selection, 0);
         return readBackText(result, selection);
     },
     "1 0"},
    {"CurrentResolutionOfThePreview", [](ReadBackCamera& c) { return c.library.CameraSetImageSizeSel(c.id, 1, 0); }, 1,
     [](ReadBackCamera& c) { return resolutionOf(c, 0); }, "1 1 32 24 16 12 0"},
    {"CurrentResolutionOfTheCapture", [](ReadBackCamera& c) { return c.library.CameraSetImageSizeSel(c.id, 2, 1); }, 1,
     [](ReadBackCamera& c) { return resolutionOf(c, 1) + " preview " + resolutionOf(c, 0); },
     "1 2 16 12 0 0 0 preview 1 0 64 48 0 0 0"},
    {"ImageResolutionSelectsByTheRecordsIndex",
     [](ReadBackCamera& c) {
         // Just the index counts. The width of 999 is deliberately absurd: the read-back must give
         // the table's 32 x 24 at (16, 12) for index 1, not the numbers from this record.
         HalixResolution resolution{};
         resolution.index = 1;
         resolution.width = 999;
         return c.library.CameraSetImageResolution(c.id, resolution, 0);
     },
     1, [](ReadBackCamera& c) { return resolutionOf(c, 0); }, "1 1 32 24 16 12 0"},
    {"MediaTypeSelection", [](ReadBackCamera& c) { return c.library.CameraSetMediaTypeSel(c.id, 2); }, 1,
     [](ReadBackCamera& c) {
         // The selection is checked on both sides, as the library's index and as the "Source"
         // value in the driver's configuration: index 2 stands for RAW16.
         int selection = -1;
         const int result = c.library.CameraGetMediaTypeSel(c.id, &selection);
         return readBackText(result, selection, c.camera.configValue("Source"));
     },
     "1 2 RAW16"},
    {"MediaTypeSelectionBeyondTheChoices", [](ReadBackCamera& c) { return c.library.CameraSetMediaTypeSel(c.id, 4); }, -5,
     [](ReadBackCamera& c) {
         // A refused media type must change neither side, so the index stays 0 and the driver's
         // source stays RAW8.
         int selection = -1;
         const int result = c.library.CameraGetMediaTypeSel(c.id, &selection);
         return readBackText(result, selection, c.camera.configValue("Source"));
     },
     "1 0 RAW8"},
    {"ParameterFileOfTheCamera",
     [](ReadBackCamera& c) {
         c.camera.clearJournal();
         const int saved = c.library.CameraSaveParameterToIni(c.id);
         // What the loaded file holds: anti-flicker on at 60 Hz.
         std::vector<uint8_t> exposure = c.camera.record(0x200);
         exposure[48] = 2;
         // The record is changed in the simulated driver and not through a setter, so it stands
         // for the effect of the load. The frequency read afterwards must then be 1, the getter's
         // number for this record.
         c.camera.setRecord(0x200, exposure);
         const int loaded = c.library.CameraLoadParameterFromIni(c.id);
         // Both calls run in any case; a failed save is reported first, because otherwise a
         // successful load would hide it.
         return saved == 1 ? loaded : saved;
     },
     1,
     [](ReadBackCamera& c) {
         int frequency = -1;
         c.library.CameraGetLightFrequency(c.id, &frequency);
         return "save " + parameterFileCalls(c, "SaveParameters") + " load " + parameterFileCalls(c, "LoadParameters") +
                " frequency " + std::to_string(frequency);
     },
     "save <work>/Sim0.ini load <work>/Sim0.ini frequency 1"},
    {"ParameterFileOfTheCaller",
     [](ReadBackCamera& c) {
         // A path given by the caller must reach the driver unchanged, without the work folder or
         // the camera's name being put in.
         c.camera.clearJournal();
         const int saved = c.library.CameraSaveParameterToIniEx(c.id, "/elsewhere/mine.ini");
         const int loaded = c.library.CameraLoadParameterFromIniEx(c.id, "/elsewhere/mine.ini");
         return saved == 1 ? loaded : saved;
     },
     1,
     [](ReadBackCamera& c) {
         return "save " + parameterFileCalls(c, "SaveParameters") + " load " + parameterFileCalls(c, "LoadParameters");
     },
     "save /elsewhere/mine.ini load /elsewhere/mine.ini"},
    {"ParameterFileTheDriverCannotLoad",
     [](ReadBackCamera& c) {
         // The driver's own error code must come back from the library as it is, not turned into
         // one of the library's. There is nothing to read afterwards, so the expected text is
         // empty.
         c.camera.fail("LoadParameters", 1, -13);
         return c.library.CameraLoadParameterFromIni(c.id);
     },
     -13, [](ReadBackCamera&) { return std::string(); }, ""},
    {"PictureResolutionBelowOne", [](ReadBackCamera& c) { return c.library.CameraSetPictureDPI(c.id, 0); }, -4,
     [](ReadBackCamera&) { return std::string(); }, ""},
    {"PictureResolution", [](ReadBackCamera& c) { return c.library.CameraSetPictureDPI(c.id, 600); }, 1,
     [](ReadBackCamera&) { return std::string(); }, ""},
};

class NewModelReadBack : public NewModelFixture, public ::testing::WithParamInterface<ReadBackCase> {
protected:
    // The base class has to set up first, since listing and opening the camera relies on it. The
    // rows use the id and camera that are valid after this.
    void SetUp() override
    {
        NewModelFixture::SetUp();
        listAndOpen();
    }
};

TEST_P(NewModelReadBack, GettersReportWhatTheSetterDid)
{
    const ReadBackCase& c = GetParam();
    ReadBackCamera target{*library, id, *camera};
    // An EXPECT and not an ASSERT, so that a wrong return value still lets the read-back run and
    // both differences appear in one failure.
    EXPECT_EQ(c.set(target), c.setResult);
    std::string seen = c.read(target);
    // The work folder can occur several times, as in the save and load paths, so the search starts
    // again until none is left. This ends because "<work>" does not contain the folder's path,
    // which must not be empty.
    for (size_t at = seen.find(workFolder); at != std::string::npos; at = seen.find(workFolder))
        seen.replace(at, workFolder.size(), "<work>");
    EXPECT_EQ(seen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, NewModelReadBack, ::testing::ValuesIn(kReadBackCases),
                         [](const ::testing::TestParamInfo<ReadBackCase>& info) { return std::string(info.param.name); });

using NewModelDrawing = NewModelFixture;

// Drawing needs the window the camera was opened with; what was drawn reads back from it.
TEST_F(NewModelDrawing, GoesToTheWindowOfTheOpen)
{
    ASSERT_EQ(list(), 1);
    platform::MessageSink window;
    ASSERT_EQ(library->CameraInit(receiveFrame, config.friendlyName.c_str(), window.handle(), &id), 1);
    ASSERT_EQ(library->CameraSetDisplaySize(id, 320, 240), 1);
    // 4 x 2 pixels of three bytes give 24 bytes, numbered 0 to 23. As no two are alike, swapped
    // channels or turned rows would show in the comparison.
    std::vector<uint8_t> rgb(4 * 2 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i);
    HalixFrameInfo info{};
    info.word[HALIX_FRAME_WIDTH] = 4;
    info.word[HALIX_FRAME_HEIGHT] = 2;
    ASSERT_EQ(library->CameraDisplayRGB24(id, rgb.data(), &info), 1);
    // The image keeps its own size of 4 x 2, while the destination has the display size set
    // before. Scaling is thus left to the window, and the bytes arrive unaltered.
    const std::optional<platform::PreviewImage> image = platform::lastPreviewImage(window.handle());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->destinationWidth, 320);
    EXPECT_EQ(image->destinationHeight, 240);
    EXPECT_EQ(image->bytes, rgb);
    // The arguments are width, height, x, y, whereas the rectangle is compared as x, y, width,
    // height: 10, 20, 3, 4 reads back as 3, 4, 10, 20.
    ASSERT_EQ(library->CameraDisplayROISel(id, 10, 20, 3, 4), 1);
    const std::vector<platform::PreviewRect> rects = platform::previewRects(window.handle());
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(std::vector<int>({rects[0].x, rects[0].y, rects[0].width, rects[0].height}), std::vector<int>({3, 4, 10, 20}));
    // A missing image and an unknown camera ID have different error codes, and the ID is refused
    // even though the image is good.
    EXPECT_EQ(library->CameraDisplayRGB24(id, nullptr, &info), -4);
    EXPECT_EQ(library->CameraDisplayRGB24(id + 5, rgb.data(), &info), -1100);
    // The camera is closed first because the same one is opened again below, this time without a
    // window.
    ASSERT_EQ(library->CameraUnInit(id), 1);

    // Opening without a window succeeds; the drawing calls are what fail, with -3, even though the
    // image and the sizes are the ones accepted above.
    int windowless = 0;
    ASSERT_EQ(library->CameraInit(receiveFrame, config.friendlyName.c_str(), nullptr, &windowless), 1);
    EXPECT_EQ(library->CameraSetDisplaySize(windowless, 320, 240), -3);
    EXPECT_EQ(library->CameraDisplayROISel(windowless, 10, 20, 3, 4), -3);
    EXPECT_EQ(library->CameraDisplayRGB24(windowless, rgb.data(), &info), -3);
}

}  // namespace
