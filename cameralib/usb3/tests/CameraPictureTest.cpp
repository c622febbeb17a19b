// The simulated camera's own picture controls as a client of either driver model sees them:
// loading the defaults returns every setting of the picture to the camera's own, automatic
// exposure brings the picture's mean level to its target from a white or a black start within
// the frames its steps take, gamma, contrast and saturation change the picture, and white
// balance turns the warm white grey, under a steep gamma too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ClientFixture.h"
#include "FrameWaiter.h"

using namespace vantri::testing;

namespace {

// A generous bound for a change to show in the frames of a loaded machine.
constexpr auto kShowLimit = std::chrono::seconds(60);
// Automatic exposure meets its target within this share of it.
constexpr double kTargetShare = 0.10;
// Exposure in 100 ns units that blows the scene out (40 ms).
constexpr uint64_t kWhiteExposure = 400000;

// What the processed frames show: their count, and the last one's mean level, spread
// (standard deviation of all levels), colourfulness (mean of each pixel's largest less its
// smallest channel) and white (its brightest pixel's red, green and blue); the colour gains
// the library read while the frame was in hand.
struct Picture {
    int frames = 0;
    double mean = 0;
    double spread = 0;
    double colour = 0;
    int white[3] = {0, 0, 0};
    float gains[3] = {0, 0, 0};
};

Picture pictureOf(const unsigned char* bgr, int width, int height, int frames)
{
    const size_t pixels = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    double sum = 0, squares = 0, colour = 0;
    int brightest = -1;
    const unsigned char* white = bgr;
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char* pixel = bgr + 3 * i;
        for (int c = 0; c < 3; ++c) {
            sum += pixel[c];
            squares += double(pixel[c]) * pixel[c];
        }
        colour += std::max({pixel[0], pixel[1], pixel[2]}) - std::min({pixel[0], pixel[1], pixel[2]});
        if (pixel[0] + pixel[1] + pixel[2] > brightest) {
            brightest = pixel[0] + pixel[1] + pixel[2];
            white = pixel;
        }
    }
    const double levels = std::max<double>(1, 3.0 * pixels);
    const double mean = sum / levels;
    return {frames, mean, std::sqrt(std::max(0.0, squares / levels - mean * mean)), colour / std::max<size_t>(1, pixels),
            {white[2], white[1], white[0]}};
}

class CameraPicture : public Client {
protected:
    // Opens the camera and streams it, every frame processed and looked at.
    void stream()
    {
        id = open();
        ASSERT_GT(id, 0);
        setFrameReceiver(id, [this](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
            const unsigned char* bgr = library.CameraISP(cameraId, frame, info);
            if (!bgr)
                return;
            float gains[3] = {0, 0, 0};
            library.CameraGetGain(cameraId, &gains[0], &gains[1], &gains[2]);
            std::lock_guard<std::mutex> guard(pictureMutex);
            last = pictureOf(bgr, info->word[HALIX_FRAME_WIDTH], info->word[HALIX_FRAME_HEIGHT], last.frames + 1);
            std::copy(gains, gains + 3, last.gains);
            seen.push_back(last);
        });
        ASSERT_EQ(library.CameraPlay(id), 1);
    }

    Picture picture()
    {
        std::lock_guard<std::mutex> guard(pictureMutex);
        return last;
    }

    // Waits for a frame after the call that meets the condition; that frame, or the last
    // one seen when none came within the bound (with `met` false).
    Picture shown(const std::function<bool(const Picture&)>& condition, bool& met)
    {
        const int after = picture().frames + 1;
        met = waitUntil([&] {
            const Picture now = picture();
            return now.frames > after && condition(now);
        }, kShowLimit);
        return picture();
    }

    // The frames from the `first`th (counted from 1) to the last one seen.
    std::vector<Picture> framesFrom(int first)
    {
        std::lock_guard<std::mutex> guard(pictureMutex);
        return {seen.begin() + std::clamp<std::ptrdiff_t>(first - 1, 0, static_cast<std::ptrdiff_t>(seen.size())), seen.end()};
    }

    int id = 0;
    std::mutex pictureMutex;  // guards last, seen
    Picture last;
    std::vector<Picture> seen;  // every frame, the first first
};

// A setting of the picture as a client reads and writes it; the reader gives NaN when the
// camera refuses.
struct Setting {
    const char* name;
    std::function<int(Usb3Library&, int, double)> write;
    std::function<double(Usb3Library&, int)> read;
    double handSet;  // a value a user sets by hand, unlike the camera's own
};

double gainOf(Usb3Library& library, int id, int channel)
{
    float gains[3] = {0, 0, 0};
    return library.CameraGetGain(id, &gains[0], &gains[1], &gains[2]) == 1 ? gains[channel] : NAN;
}

int setGainOf(Usb3Library& library, int id, int channel, double value)
{
    float gains[3] = {0, 0, 0};
    library.CameraGetGain(id, &gains[0], &gains[1], &gains[2]);
    gains[channel] = static_cast<float>(value);
    return library.CameraSetGain(id, gains[0], gains[1], gains[2]);
}

template <typename Getter>
double byteSetting(Getter getter, int id)
{
    unsigned char value = 0;
    return getter(id, &value) == 1 ? value : NAN;
}

// In this order a user can set them all: automatic exposure off first.
std::vector<Setting> pictureSettings()
{
    using L = Usb3Library;
    return {
        {"AeState", [](L& l, int id, double v) { return l.CameraSetAeState(id, int(v)); },
         [](L& l, int id) {
             int state = -1;
             return l.CameraGetAeState(id, &state) == 1 ? double(state) : NAN;
         },
         0},
        {"ExposureTime", [](L& l, int id, double v) { return l.CameraSetExposureTime(id, uint64_t(v)); },
         [](L& l, int id) {
             uint64_t exposure = 0, maximum = 0, minimum = 0;
             return l.CameraGetExposureTime(id, &exposure, &maximum, &minimum) == 1 ? double(exposure) : NAN;
         },
         double(kWhiteExposure)},
        {"AnalogGain", [](L& l, int id, double v) { return l.CameraSetAnalogGain(id, float(v)); },
         [](L& l, int id) {
             float gain = 0;
             return l.CameraGetAnalogGain(id, &gain) == 1 ? double(gain) : NAN;
         },
         2.0},
        {"RedGain", [](L& l, int id, double v) { return setGainOf(l, id, 0, v); },
         [](L& l, int id) { return gainOf(l, id, 0); }, 3.0},
        {"BlueGain", [](L& l, int id, double v) { return setGainOf(l, id, 2, v); },
         [](L& l, int id) { return gainOf(l, id, 2); }, 0.5},
        {"Gamma", [](L& l, int id, double v) { return l.CameraSetGamma(id, int(v)); },
         [](L& l, int id) { return byteSetting(l.CameraGetGamma, id); }, 220},
        {"Contrast", [](L& l, int id, double v) { return l.CameraSetContrast(id, int(v)); },
         [](L& l, int id) { return byteSetting(l.CameraGetContrast, id); }, 250},
        {"Saturation", [](L& l, int id, double v) { return l.CameraSetSaturation(id, int(v)); },
         [](L& l, int id) { return byteSetting(l.CameraGetSaturation, id); }, 60},
        {"AeTarget", [](L& l, int id, double v) { return l.CameraSetAeTarget(id, int(v)); },
         [](L& l, int id) { return byteSetting(l.CameraGetAeTarget, id); }, 80},
    };
}

using CameraDefaults = CameraPicture;

TEST_P(CameraDefaults, LoadDefaultParameterReturnsEverySettingToTheCamerasOwn)
{
    id = open();
    ASSERT_GT(id, 0);
    const std::vector<Setting> settings = pictureSettings();
    std::vector<double> own;
    for (const Setting& setting : settings) {
        own.push_back(setting.read(library, id));
        ASSERT_FALSE(std::isnan(own.back())) << setting.name << " cannot be read";
        ASSERT_NE(own.back(), setting.handSet) << setting.name << ": choose a value unlike the camera's own";
    }
    for (const Setting& setting : settings) {
        ASSERT_EQ(setting.write(library, id, setting.handSet), 1) << setting.name;
        ASSERT_DOUBLE_EQ(setting.read(library, id), setting.handSet) << setting.name << " set by hand";
    }

    ASSERT_EQ(library.CameraLoadDefaultParameter(id), 1);
    for (size_t i = 0; i < settings.size(); ++i)
        EXPECT_DOUBLE_EQ(settings[i].read(library, id), own[i]) << settings[i].name << " is the camera's own again";
}

using CameraAutoExposure = CameraPicture;

// The frame bound of automatic exposure from a start exposure to the camera's default, at
// which the mean meets the target: the camera changes the light by at most double or half a
// frame, so ceil(log2(start / default)) frames (2 from white, 10 from black), plus the one
// frame the library may still hold, read before the switch, when the switch lands.
int autoExposureFrameBound(uint64_t start, uint64_t cameraDefault)
{
    constexpr double kLightStep = 2.0;
    constexpr int kFramesInFlight = 1;
    const double ratio = double(std::max(start, cameraDefault)) / double(std::min(start, cameraDefault));
    return static_cast<int>(std::ceil(std::log(ratio) / std::log(kLightStep))) + kFramesInFlight;
}

TEST_P(CameraAutoExposure, BringsTheMeanToTheTargetFromWhiteAndFromBlackWithinItsFrameBound)
{
    stream();
    uint64_t cameraDefault = 0, maximum = 0, shortest = 0;
    ASSERT_EQ(library.CameraGetExposureTime(id, &cameraDefault, &maximum, &shortest), 1);
    unsigned char target = 0;
    ASSERT_EQ(library.CameraGetAeTarget(id, &target), 1);
    const struct {
        const char* start;
        uint64_t exposure;
        std::function<bool(const Picture&)> shows;
    } starts[] = {{"white", kWhiteExposure, [](const Picture& p) { return p.mean > 190; }},
                  {"black", shortest, [](const Picture& p) { return p.mean < 5; }}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.start);
        ASSERT_EQ(library.CameraSetAeState(id, 0), 1);
        ASSERT_EQ(library.CameraSetAnalogGain(id, 1.0f), 1);
        ASSERT_EQ(library.CameraSetExposureTime(id, start.exposure), 1);
        bool met = false;
        const Picture before = shown(start.shows, met);
        ASSERT_TRUE(met) << "exposed by hand, mean " << before.mean;

        ASSERT_EQ(library.CameraSetAeState(id, 1), 1);
        // Counted from here, so that frames of the hand exposure that a loaded machine lets
        // pile up before the switch do not count.
        const int switched = picture().frames;
        const auto onTarget = [&](const Picture& p) { return std::abs(p.mean - target) <= kTargetShare * target; };
        const Picture after = shown(onTarget, met);
        ASSERT_TRUE(met) << "mean " << after.mean << " after automatic exposure, target " << int(target);
        const std::vector<Picture> since = framesFrom(switched + 1);
        const auto first = std::find_if(since.begin(), since.end(), onTarget);
        ASSERT_NE(first, since.end());
        EXPECT_LE(first->frames - switched, autoExposureFrameBound(start.exposure, cameraDefault))
            << "frames until the mean met the target from " << start.exposure << " (100 ns), the camera's own exposure "
            << cameraDefault;
    }
}

struct ToneCase {
    const char* name;
    std::function<int(Usb3Library&, int)> change;
    std::function<bool(const Picture& before, const Picture& after)> shows;
};

using CameraTone = CameraPicture;

// Automatic exposure off, so that it does not make up for the change; after each change the
// camera's own gamma, contrast and saturation show the plain picture again.
TEST_P(CameraTone, GammaContrastAndSaturationChangeThePicture)
{
    stream();
    ASSERT_EQ(library.CameraSetAeState(id, 0), 1);
    unsigned char gamma = 0, contrast = 0, saturation = 0;
    ASSERT_EQ(library.CameraGetGamma(id, &gamma), 1);
    ASSERT_EQ(library.CameraGetContrast(id, &contrast), 1);
    ASSERT_EQ(library.CameraGetSaturation(id, &saturation), 1);
    const ToneCase cases[] = {
        {"GammaAboveItsDefaultDarkensTheMiddleTones", [](Usb3Library& l, int id) { return l.CameraSetGamma(id, 220); },
         [](const Picture& before, const Picture& after) { return after.mean < before.mean - 10; }},
        {"GammaBelowItsDefaultBrightensThem", [](Usb3Library& l, int id) { return l.CameraSetGamma(id, 60); },
         [](const Picture& before, const Picture& after) { return after.mean > before.mean + 10; }},
        {"ContrastAboveItsDefaultSpreadsTheLevels", [](Usb3Library& l, int id) { return l.CameraSetContrast(id, 250); },
         [](const Picture& before, const Picture& after) { return after.spread > before.spread * 1.2; }},
        {"ContrastBelowItsDefaultNarrowsThem", [](Usb3Library& l, int id) { return l.CameraSetContrast(id, 40); },
         [](const Picture& before, const Picture& after) { return after.spread < before.spread * 0.5; }},
        {"SaturationBelowItsDefaultGreysTheColours", [](Usb3Library& l, int id) { return l.CameraSetSaturation(id, 0); },
         [](const Picture& before, const Picture& after) { return after.colour < before.colour * 0.1; }},
    };
    bool met = false;
    const Picture plain = shown([](const Picture&) { return true; }, met);
    ASSERT_TRUE(met) << "no frame";
    for (const ToneCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.change(library, id), 1);
        const Picture changed = shown([&](const Picture& p) { return c.shows(plain, p); }, met);
        EXPECT_TRUE(met) << "mean " << plain.mean << " -> " << changed.mean << ", spread " << plain.spread << " -> "
                         << changed.spread << ", colour " << plain.colour << " -> " << changed.colour;
        ASSERT_EQ(library.CameraSetGamma(id, gamma), 1);
        ASSERT_EQ(library.CameraSetContrast(id, contrast), 1);
        ASSERT_EQ(library.CameraSetSaturation(id, saturation), 1);
        shown([&](const Picture& p) { return p.mean == plain.mean && p.spread == plain.spread; }, met);
        ASSERT_TRUE(met) << "the camera's own values show the plain picture again";
    }
}

// The warm white quadrant of the scene, (240, 230, 210), balanced against green.
constexpr float kBalancedRed = 230.0f / 240, kBalancedBlue = 230.0f / 210;
constexpr float kGainTolerance = 0.01f;
// A white whose red and blue lie this close to its green is grey.
constexpr int kGreyWhite = 2;
constexpr float kHandRedGain = 2.0f;
// Frames over which a balance must hold once the white is grey.
constexpr int kHeldFrames = 10;

bool whiteIsGrey(const Picture& picture)
{
    return std::abs(picture.white[0] - picture.white[1]) <= kGreyWhite &&
           std::abs(picture.white[2] - picture.white[1]) <= kGreyWhite;
}

class CameraWhiteBalance : public CameraPicture {
protected:
    // Automatic white balance off and the red gain set by hand: the white turns red.
    void redByHand()
    {
        ASSERT_EQ(library.CameraSetAWBState(id, 0), 1);
        ASSERT_EQ(library.CameraSetGain(id, kHandRedGain, 1.0f, 1.0f), 1);
        bool met = false;
        const Picture red = shown([](const Picture& p) { return p.white[0] > p.white[1] + 20; }, met);
        ASSERT_TRUE(met) << "white " << red.white[0] << "," << red.white[1] << "," << red.white[2];
    }

    // The picture shows the warm white grey, and the camera's gains balance it.
    void expectWarmWhiteBalanced()
    {
        bool met = false;
        const Picture balanced = shown(whiteIsGrey, met);
        EXPECT_TRUE(met) << "white " << balanced.white[0] << "," << balanced.white[1] << "," << balanced.white[2];
        float red = 0, green = 0, blue = 0;
        ASSERT_EQ(library.CameraGetGain(id, &red, &green, &blue), 1);
        EXPECT_NEAR(red, kBalancedRed, kGainTolerance);
        EXPECT_FLOAT_EQ(green, 1.0f);
        EXPECT_NEAR(blue, kBalancedBlue, kGainTolerance);
    }

    // The white stays grey, and the gains the library reads balanced, in each of the next
    // frames.
    void expectBalanceHeld()
    {
        const int from = picture().frames + 1;
        bool met = false;
        shown([&](const Picture& p) { return p.frames >= from + kHeldFrames; }, met);
        ASSERT_TRUE(met) << "no frames";
        for (const Picture& p : framesFrom(from)) {
            const bool balanced = std::abs(p.gains[0] - kBalancedRed) <= kGainTolerance && p.gains[1] == 1.0f &&
                                  std::abs(p.gains[2] - kBalancedBlue) <= kGainTolerance;
            ASSERT_TRUE(balanced && whiteIsGrey(p))
                << "frame " << p.frames - from + 1 << " of those that follow: gains " << p.gains[0] << ","
                << p.gains[1] << "," << p.gains[2] << ", white " << p.white[0] << "," << p.white[1] << ","
                << p.white[2];
        }
    }
};

// A one-shot balance over a window inside the warm white quadrant turns it grey and leaves
// automatic white balance off.
TEST_P(CameraWhiteBalance, OneShotBalancesTheWhiteOfItsWindow)
{
    stream();
    redByHand();
    int roi = 0, x = 0, y = 0, width = 0, height = 0;
    ASSERT_EQ(library.CameraGetImageSize(id, &roi, &x, &y, &width, &height, 0), 1);
    ASSERT_EQ(library.CameraSetWBWindow(id, x + width * 5 / 8, y + height * 5 / 8, width / 4, height / 4), 1);
    ASSERT_EQ(library.CameraSetOnceWB(id), 1);
    expectWarmWhiteBalanced();
    int state = -1;
    ASSERT_EQ(library.CameraGetAWBState(id, &state), 1);
    EXPECT_EQ(state, 0) << "one balance leaves automatic white balance off";
}

// Automatic white balance over the whole picture takes its brightest colour, the warm white,
// and keeps it balanced against gains set by hand.
TEST_P(CameraWhiteBalance, AutomaticBalanceKeepsTheWhiteGrey)
{
    stream();
    redByHand();
    ASSERT_EQ(library.CameraSetAWBState(id, 1), 1);
    expectWarmWhiteBalanced();
    ASSERT_EQ(library.CameraSetGain(id, kHandRedGain, 1.0f, 1.0f), 1);
    expectWarmWhiteBalanced();
}

// A steep gamma darkens the picture but leaves the light the sensor records alone: once
// automatic exposure (on, as the camera starts) has taken its steps for the gamma, the warm
// white neither clips nor loses its place as the white, and the balance keeps it grey.
TEST_P(CameraWhiteBalance, AutomaticBalanceUnderASteepGammaKeepsTheWhiteGrey)
{
    stream();
    int aeState = -1;
    ASSERT_EQ(library.CameraGetAeState(id, &aeState), 1);
    ASSERT_EQ(aeState, 1) << "the camera starts with automatic exposure on";
    ASSERT_EQ(library.CameraSetGamma(id, 220), 1);
    // Automatic exposure that makes up for this gamma asks for less than double the light
    // (1.18 times): one step.
    const int stepped = picture().frames + autoExposureFrameBound(2, 1);
    bool met = false;
    shown([&](const Picture& p) { return p.frames >= stepped; }, met);
    ASSERT_TRUE(met) << "no frames";
    ASSERT_EQ(library.CameraSetAWBState(id, 1), 1);
    expectWarmWhiteBalanced();
    expectBalanceHeld();
}

INSTANTIATE_TEST_SUITE_P(EveryDriverModel, CameraDefaults, ::testing::Values(Model::New, Model::Legacy), modelName);
INSTANTIATE_TEST_SUITE_P(EveryDriverModel, CameraAutoExposure, ::testing::Values(Model::New, Model::Legacy), modelName);
INSTANTIATE_TEST_SUITE_P(EveryDriverModel, CameraTone, ::testing::Values(Model::New, Model::Legacy), modelName);
INSTANTIATE_TEST_SUITE_P(EveryDriverModel, CameraWhiteBalance, ::testing::Values(Model::New, Model::Legacy), modelName);

}  // namespace
