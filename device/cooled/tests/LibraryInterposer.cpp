/*
 * Stands in for a set of camera library functions so that tests can see and steer what the plug-in
 * asks of the camera. An exported setter writes a line to a shared log, and PASS_ON then calls the
 * library's function of the same name. The functions tests call change a single process-wide
 * Answers object, which the capture start, the depth setter and the parameter getter consult
 * before handing on. One mutex guards that object, as calls may come from several threads. Its
 * state outlives a test, so a test that changes it needs reset() afterwards, and takeCalls() to
 * empty the log.
 */
#include "LibraryInterposer.h"

#include <QCoreApplication>
#include <QThread>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include <qCam/OwnParameters.h>
#include <qCam/qCam.h>

namespace CooledTest::Interposer {

namespace {

struct Answers {
    std::mutex mutex;  // guards everything below
    Calls calls;
    bool refuseAll = false;
    int singleFramesAccepted = 0;
    // Counts down to 0 as starts are refused; a negative value never counts down, so refusals go
    // on until the next setting.
    int singleFramesRefused = 0;
    bool captureEnding = false;
    bool refusing = false;  // a single-frame start was refused, and the next will be
    std::deque<std::uint32_t> packetsMissing;
    bool eightBits = false;
};

Answers& answers()
{
    // Built on first use, so it exists however early a wrapper is called.
    static Answers instance;
    return instance;
}

void* cameraLibrary()
{
    // Opened once and never closed, because the function pointers kept by PASS_ON must stay valid
    // until the program ends.
    static void* const library = dlopen("libqCam.so", RTLD_NOW | RTLD_LOCAL);
    return library;
}

// The library's own function; a test that cannot find it fails here rather than call it.
template <typename Function>
Function next(const char* name)
{
    void* const library = cameraLibrary();
    // Searching through the library's handle finds its own definition; a search from the program
    // could find the wrapper of the same name, which would then call itself without end.
    void* const function = library != nullptr ? dlsym(library, name) : nullptr;
    if (function == nullptr) {
        std::fprintf(stderr, "%s not found in libqCam.so: %s\n", name, dlerror());
        std::abort();
    }
    return reinterpret_cast<Function>(function);
}

// Calls from the plug-in only: the library's own capture threads call its setters too (the
// automatic exposure sets the exposure it found).
void record(const std::string& call)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) return;
    const std::lock_guard<std::mutex> lock(answers().mutex);
    answers().calls.push_back(call);
}

std::string number(double value)
{
    char text[32];
    // Six significant digits without trailing zeros: 20.0 is logged as "20" and 0.5 as "0.5",
    // which is the text expected calls must use.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Decides one capture start and uses up the counters as it goes. After refuseSingleFrames(1, 2,
// true), the first single frame passes, the second is refused with refusing set, the third is
// refused and clears it, and the fourth passes.
bool captureRefused(bool singleFrame)
{
    Answers& a = answers();
    const std::lock_guard<std::mutex> lock(a.mutex);
    // Comes before the counters, so starts refused here use up none of them.
    if (a.refuseAll) return true;
    if (!singleFrame) return false;
    if (a.singleFramesAccepted > 0) {
        --a.singleFramesAccepted;
        return false;
    }
    if (a.singleFramesRefused == 0) return false;
    if (a.singleFramesRefused > 0) --a.singleFramesRefused;
    a.refusing = a.singleFramesRefused != 0;
    return true;
}

std::optional<std::uint32_t> answerOf(std::int32_t code)
{
    Answers& a = answers();
    const std::lock_guard<std::mutex> lock(a.mutex);
    // Needs a further refusal to come: with a single refusal set, refusing is never true and the
    // library answers for itself.
    if (code == QCAM_PARAM_CAMERA_SILENCE && a.refusing && a.captureEnding) return 0;
    if (code != QCAM_PARAM_PACKETS_MISSING || a.packetsMissing.empty()) return std::nullopt;
    const std::uint32_t packets = a.packetsMissing.front();
    a.packetsMissing.pop_front();
    return packets;
}

std::uint8_t depthHandedOn(std::uint8_t depth)
{
    const std::lock_guard<std::mutex> lock(answers().mutex);
    // Only 20 is changed, to 10; other depths pass through even while the switch is on.
    return answers().eightBits && depth == 20 ? 10 : depth;
}

}  // namespace

Calls takeCalls()
{
    const std::lock_guard<std::mutex> lock(answers().mutex);
    // Taking and emptying under one lock means no call is lost or returned twice.
    return std::exchange(answers().calls, {});
}

void refuseCaptures(bool refuse)
{
    const std::lock_guard<std::mutex> lock(answers().mutex);
    answers().refuseAll = refuse;
}

void refuseSingleFrames(int accepted, int refused, bool captureEnding)
{
    const std::lock_guard<std::mutex> lock(answers().mutex);
    answers().singleFramesAccepted = accepted;
    answers().singleFramesRefused = refused;
    answers().captureEnding = captureEnding;
    // Clears what an earlier setting left behind, so the silence is not answered before a start is
    // refused anew.
    answers().refusing = false;
}

void answerPacketsMissing(std::vector<std::uint32_t> packets)
{
    const std::lock_guard<std::mutex> lock(answers().mutex);
    // Replaces answers not yet used instead of adding to them.
    answers().packetsMissing.assign(packets.begin(), packets.end());
}

void keepDepthAtEightBits(bool keep)
{
    const std::lock_guard<std::mutex> lock(answers().mutex);
    answers().eightBits = keep;
}

// Each setter takes the mutex itself, so it must not be held here: it is not recursive. The
// recorded calls stay until takeCalls().
void reset()
{
    refuseCaptures(false);
    refuseSingleFrames(0, 0, false);
    answerPacketsMissing({});
    keepDepthAtEightBits(false);
}

}  // namespace CooledTest::Interposer

using namespace CooledTest::Interposer;

// Must be the last statement of a wrapper, since it returns. The library's function is looked up
// once per wrapper, at its first handed-on call, under the name as spelled, which works because
// these functions have C linkage.
#define PASS_ON(name, ...) \
    static const auto real = next<decltype(&name)>(#name); \
    return real(__VA_ARGS__)

extern "C" {

uint8_t qCamSetMode(qCamHandle h, uint8_t mode)
{
    record("SetMode " + std::to_string(mode));
    PASS_ON(qCamSetMode, h, mode);
}
uint8_t qCamSetResolution(qCamHandle h, uint32_t w, uint32_t hh)
{
    record("SetResolution " + std::to_string(w) + "x" + std::to_string(hh));
    PASS_ON(qCamSetResolution, h, w, hh);
}
uint8_t qCamSetBinning(qCamHandle h, uint8_t x, uint8_t y)
{
    record("SetBinning " + std::to_string(x) + "x" + std::to_string(y));
    PASS_ON(qCamSetBinning, h, x, y);
}
uint8_t qCamSetDepth(qCamHandle h, uint8_t depth)
{
    // Logs the depth asked for, even where a different one is handed on.
    record("SetDepth " + std::to_string(depth));
    PASS_ON(qCamSetDepth, h, depthHandedOn(depth));
}
uint8_t qCamSetReadoutSpeed(qCamHandle h, uint8_t speed)
{
    record("SetReadoutSpeed " + std::to_string(speed));
    PASS_ON(qCamSetReadoutSpeed, h, speed);
}
uint8_t qCamSetExposure(qCamHandle h, double ms)
{
    record("SetExposure " + number(ms));
    PASS_ON(qCamSetExposure, h, ms);
}
uint8_t qCamSetGain(qCamHandle h, uint8_t gain)
{
    record("SetGain " + std::to_string(gain));
    PASS_ON(qCamSetGain, h, gain);
}
uint8_t qCamSetAutoExposure(qCamHandle h, uint8_t on)
{
    record("SetAutoExposure " + std::to_string(on));
    PASS_ON(qCamSetAutoExposure, h, on);
}
uint8_t qCamSetAeCompensation(qCamHandle h, int32_t value)
{
    record("SetAeCompensation " + std::to_string(value));
    PASS_ON(qCamSetAeCompensation, h, value);
}
uint8_t qCamSetScene(qCamHandle h, uint8_t scene)
{
    record("SetScene " + std::to_string(scene));
    PASS_ON(qCamSetScene, h, scene);
}
uint8_t qCamSetThermalNoiseRmv(qCamHandle h, uint8_t on)
{
    record("SetThermalNoiseRmv " + std::to_string(on));
    PASS_ON(qCamSetThermalNoiseRmv, h, on);
}
uint8_t qCamSetWhiteBalanceParams(qCamHandle h, double red, double blue)
{
    record("SetWhiteBalanceParams " + number(red) + " " + number(blue));
    PASS_ON(qCamSetWhiteBalanceParams, h, red, blue);
}
uint8_t qCamSetSaturation(qCamHandle h, double value)
{
    record("SetSaturation " + number(value));
    PASS_ON(qCamSetSaturation, h, value);
}
uint8_t qCamSetContrast(qCamHandle h, double value)
{
    record("SetContrast " + number(value));
    PASS_ON(qCamSetContrast, h, value);
}
uint8_t qCamSetSharpness(qCamHandle h, double value)
{
    record("SetSharpness " + number(value));
    PASS_ON(qCamSetSharpness, h, value);
}
uint8_t qCamBeginCapture(qCamHandle h, uint32_t live)
{
    record("BeginCapture " + std::to_string(live));
    // Follows the recording, so refused starts appear in the log too. A live value of 0 is a
    // single-frame start.
    if (captureRefused(live == 0)) return 0;
    PASS_ON(qCamBeginCapture, h, live);
}
uint8_t qCamSetTargetTemperature(qCamHandle h, double celsius)
{
    record("SetTargetTemperature " + number(celsius));
    PASS_ON(qCamSetTargetTemperature, h, celsius);
}
uint8_t qCamBeginCooling(qCamHandle h)
{
    record("BeginCooling");
    PASS_ON(qCamBeginCooling, h);
}
void qCamStopCooling(qCamHandle h)
{
    record("StopCooling");
    PASS_ON(qCamStopCooling, h);
}

// Leaves no line in the log, and prepared answers go to whichever thread asks first.
int32_t qCamGetParam(qCamHandle h, int32_t code, void* value)
{
    if (std::optional<std::uint32_t> answer = answerOf(code)) {
        // Writes four bytes, so the caller's value must have room for a 32-bit number.
        std::memcpy(value, &*answer, sizeof *answer);
        return 0;
    }
    PASS_ON(qCamGetParam, h, code, value);
}

}  // extern "C"
