// Cooler control: on/off for the cameras that regulate themselves, and a regulation
// thread for the others.

#include "Cooler.h"

#include <algorithm>
#include <cmath>

#include <platform/Clock.h>
#include <qCam/CooledProtocol.h>

#include "CameraTable.h"
#include "ExportCall.h"
#include "Requests.h"
#include "TypeCodes.h"

namespace qcam {

namespace p = protocol;

namespace {

// Targets outside these limits are moved to the nearer one and still accepted: a request for -60
// regulates to -50.
constexpr double kMinTarget = -50.0;
constexpr double kMaxTarget = 30.0;
// Number of past errors whose mean forms the integral term. The window is short, so an old
// deviation is forgotten after five regulated steps.
constexpr int kHistory = 5;
constexpr std::uint8_t kFullDrive = 255;
// A camera that answers its cooler's requests has them answered well within this.
constexpr std::uint32_t kCoolerStopGraceMs = 20;

// Factors of the drive's change in one step: proportional for the current error, integral for the
// mean of the kept errors, derivative for the change since the previous error. Temperatures are in
// degrees Celsius and the drive runs from 0 to 255.
struct ControllerGains {
    double proportional, integral, derivative;
};

// Types that need regulate on a thread of their own. beginCooling refuses a type that is neither
// one of these nor self-regulating.
bool isThreadDriven(qCamType type)
{
    return (isFamily2(type) && type != 0x20000) || isFamily5Or90600(type) || type == 0x60800;
}

// Family 2 programs its sensor between exposures only, and steps every 2 s.
std::uint32_t stepPeriodMs(qCamType type)
{
    return isFamily2(type) ? 2000 : 1000;
}

// Gets one reading over the camera's transport, high byte first in both cases. A failed transfer
// returns kInvalidTemperature, which regulate takes as no new sample.
double readTemperature(Camera& camera)
{
    std::int16_t raw = 0;
    if (camera.transport == QCAM_TRANSPORT_GIGE) {
        Bytes reply;
        if (!gigeRequest(camera, {p::gige::kTemperature}, true, &reply)) return kInvalidTemperature;
        raw = static_cast<std::int16_t>(reply[1] << 8 | reply[2]);
    } else {
        std::uint8_t status[4] = {};
        if (!interruptRead(camera, status, sizeof status)) return kInvalidTemperature;
        // For these types a first status byte of 0 means that the other bytes hold no usable
        // reading.
        if (isFamily5Or90600(camera.type) && status[0] == 0) return kInvalidTemperature;
        raw = static_cast<std::int16_t>(status[1] << 8 | status[2]);
    }
    return temperatureFromReading(raw);
}

// Sends the drive in the form the transport takes. The interrupt command has a third byte that
// must go with the drive: 0x80 for a drive above 0, and 0 to turn the cooler off. The result of
// the request is not reported to the caller.
void writeDrive(Camera& camera, std::uint8_t drive)
{
    if (camera.transport == QCAM_TRANSPORT_GIGE)
        gigeRequest(camera, {p::gige::kCoolerDrive, drive});
    else
        interruptWrite(camera, {p::command::kCoolerDrive, drive, static_cast<std::uint8_t>(drive != 0 ? 0x80 : 0)});
}

// Tells whether regulate may talk to the camera now. Beyond the period, family 2 must be idle or
// in the waiting part of a long exposure, and 0x60800 must be idle. The elapsed time is an
// unsigned difference, so it stays right when the tick count wraps.
bool stepDue(const Camera& camera, std::uint32_t sinceLastMs)
{
    const qCamType type = camera.type;
    if (sinceLastMs <= stepPeriodMs(type)) return false;
    if (isFamily2(type)) return !camera.running || camera.longExposureWait;
    if (type == 0x60800) return !camera.running;
    return true;
}

// The regulation: an incremental PID controller on the sensor temperature, stepping the
// drive from full cooling.
void regulate(Camera& camera)
{
    const qCamType type = camera.type;
    const ControllerGains gains = isFamily2(type) ? ControllerGains{1.0, 0.5, 10.0} : ControllerGains{0.5, 0.3, 5.0};
    double drive = kFullDrive;
    camera.coolerDrive = kFullDrive;
    writeDrive(camera, kFullDrive);
    std::uint32_t lastAction = platform::tickCount();
    double errors[kHistory] = {};
    int position = 0, samples = 0;
    // Family 2 alternates between a step that reads and one that writes, so its drive is renewed
    // every second step, more than 4 s apart. The other types keep this true and do both in one
    // step.
    bool readPhase = true;
    // Clearing cooling ends the loop; the flag is tested at least once per millisecond of waiting,
    // apart from the time a request takes.
    while (camera.cooling) {
        if (!stepDue(camera, platform::tickCount() - lastAction)) {
            platform::sleepMs(1);
            continue;
        }
        lastAction = platform::tickCount();
        if (readPhase) {
            const double temperature = readTemperature(camera);
            // An invalid reading is exactly 100, so it fails this test together with hotter
            // values. The drive, the error history and the reported temperature then stay as they
            // were.
            if (temperature < kInvalidTemperature) {
                camera.sensorTemperature = temperature;
                // The first valid reading is only reported. Regulation starts with the second, so
                // the full drive set above lasts at least until then.
                if (samples > 0) {
                    const double error = temperature - camera.targetTemperature;
                    errors[position] = error;
                    // The first regulated step has no earlier error, and its derivative term is 0.
                    // Later the previous error is one slot back in the ring: from position 0 that
                    // is (0 + 4) % 5, slot 4.
                    const double difference =
                        samples == 1 ? 0.0 : error - errors[(position + kHistory - 1) % kHistory];
                    // Until the ring has filled, only the slots written so far count, so the
                    // initial zeros do not pull the mean down.
                    const int kept = std::min(samples, kHistory);
                    double mean = 0;
                    for (int i = 0; i < kept; ++i) mean += errors[i];
                    mean /= kept;
                    // The change is added to the drive of the last step, and the clamped result is
                    // carried on, so a long deviation cannot build up beyond 0 or 255. With gains
                    // 0.5, 0.3 and 5, a first regulated step at -12 for a target of -10 has error
                    // and mean -2: 255 - 1 - 0.6 gives 253.4, cut to 253.
                    drive = std::trunc(std::clamp(drive + gains.proportional * error + gains.integral * mean +
                                                      gains.derivative * difference,
                                                  0.0, double(kFullDrive)));
                    camera.coolerDrive = static_cast<std::uint8_t>(drive);
                    position = (position + 1) % kHistory;
                }
                if (samples < kHistory) ++samples;
            }
            // This also runs after an invalid reading and then repeats the last drive.
            if (!isFamily2(type)) writeDrive(camera, camera.coolerDrive);
        } else {
            writeDrive(camera, camera.coolerDrive);
        }
        if (isFamily2(type)) readPhase = !readPhase;
    }
    // The final write of family 2 keeps the same distance from the last action as a normal step,
    // so ending the thread can take up to about 2 s.
    if (isFamily2(type))
        while (platform::tickCount() - lastAction < stepPeriodMs(type)) platform::sleepMs(1);
    camera.coolerDrive = 0;
    writeDrive(camera, 0);
    // Cleared last, after the drive is off, because stopCooling waits on this flag and
    // beginCooling refuses a new start while it is set.
    camera.coolerThreadActive = false;
}

}  // namespace

// Converts the raw value to volts, then to the thermistor's resistance, then to a temperature. A
// raw 0 gives 1.625 V and 33 / 1.625 - 10, about 10.31 kiloohms.
double temperatureFromReading(std::int16_t raw)
{
    const double volts = raw * 1.024 / 1000 + 1.625;
    double kiloOhms = 33 / volts - 10;
    // A voltage just above 0 gives a huge resistance, which is limited to 400. Below 1 kiloohm,
    // negative values included, the reading is invalid. Valid raw values therefore run from -1586
    // to 1342. The negated comparison would reject a NaN as well.
    if (kiloOhms > 400 || std::isinf(kiloOhms)) kiloOhms = 400;
    else if (!(kiloOhms >= 1)) return kInvalidTemperature;
    // The Steinhart-Hart equation gives the reciprocal of the absolute temperature from the
    // logarithm of the resistance. The coefficients must fit kiloohms, as the value is not
    // converted to ohms.
    const double logR = std::log(kiloOhms);
    using namespace p::thermistor;
    return 1 / (kA + kB * logR + kC * logR * logR * logR) - 273.15;
}

void stopCooling(Camera& camera)
{
    const qCamType type = camera.type;
    if (isFamilyA(type) || isFamilyBOrC(type)) {
        // The exchange lets only the call that finds cooling on send the off request, so a
        // repeated stop sends nothing.
        if (!camera.cooling.exchange(false)) return;
        if (isFamilyA(type))
            vendorWrite(camera, p::vendor::kD3, 0, 0, {0x05, 0x00});
        else
            vendorWrite(camera, p::vendor::kD6, 0, 0, {0x00});
        return;
    }
    // Must come before the wait below: regulate leaves its loop only when this flag is false.
    camera.cooling = false;
    // A regulation that waits for a silent GigE camera's answer ends at once. Its last step
    // sends the drive 0 whatever it waited for, as an abort ends only a wait for an answer,
    // never a request's sending: a camera that answers late has its cooler turned off too.
    releaseUntilEnded(camera, camera.coolerThreadActive, abortReplyWait, kCoolerStopGraceMs);
    camera.coolerThread.join();
}

}  // namespace qcam

using namespace qcam;

namespace qcam::api {

// Stores the target that regulate reads again at each regulated step, so a change during cooling
// takes effect without a restart. NaN is refused because clamp would let it through.
uint8_t setTargetTemperature(qCamHandle handle, double celsius)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || std::isnan(celsius)) return 0;
    const qCamType type = camera->type;
    if (!isFamily2(type) && !isFamily5Or90600(type)) return 0;
    camera->targetTemperature = std::clamp(celsius, kMinTarget, kMaxTarget);
    return 1;
}

uint8_t beginCooling(qCamHandle handle)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr) return 0;
    const qCamType type = camera->type;
    if (isFamilyBOrC(type)) {
        camera->cooling = true;
        vendorWrite(*camera, p::vendor::kD6, 0, 0, {0x7F});
        return 1;
    }
    if (isFamilyA(type)) {
        camera->cooling = true;
        vendorWrite(*camera, p::vendor::kD3, 0, 0, {0x05, 0x01});
        vendorWrite(*camera, p::vendor::kD4, 0, 0, {0x00});
        return 1;
    }
    // A thread-driven camera that is already regulating answers 0, whereas a self-regulating one
    // above accepts a repeated start and sends its requests again.
    if (!isThreadDriven(type) || camera->coolerThreadActive) return 0;
    // A regulation that failed has cleared its flags by itself, but its thread may not have been
    // joined yet. This collects it before the object is used again.
    camera->coolerThread.join();
    // Both flags must be set before the thread starts. With cooling still false, regulate would
    // leave its loop at once, and setting the active flag afterwards could overwrite the thread's
    // own clearing of it.
    camera->cooling = true;
    camera->coolerThreadActive = true;
    // A regulation that fails on its way leaves the cooler off, as a stop does.
    const auto failed = [camera] {
        camera->cooling = false;
        camera->coolerThreadActive = false;
        camera->coolerDrive = 0;
        writeDrive(*camera, 0);
    };
    if (!camera->coolerThread.start([camera] { regulate(*camera); }, platform::ThreadPriority::Normal, failed)) {
        camera->cooling = false;
        camera->coolerThreadActive = false;
        return 0;
    }
    return 1;
}

// Returns only when the regulation thread has ended, which for family 2 includes the wait before
// its final write.
void stopCooling(qCamHandle handle)
{
    if (Camera* camera = openCamera(handle)) qcam::stopCooling(*camera);
}

// Answers from the values regulate stored last, without a request to the camera. Either output may
// be null.
uint8_t getCoolerStatus(qCamHandle handle, double* celsius, uint8_t* powerPercent)
{
    Camera* camera = openCamera(handle);
    if (camera == nullptr || !camera->cooling) return 0;
    if (celsius != nullptr) *celsius = camera->sensorTemperature;
    // Integer division rounds down: a drive of 253 gives 25300 / 255, reported as 99 percent, and
    // only 255 gives 100.
    if (powerPercent != nullptr) *powerPercent = static_cast<uint8_t>(camera->coolerDrive * 100 / 255);
    return 1;
}

}  // namespace qcam::api

uint8_t qCamSetTargetTemperature(qCamHandle handle, double celsius)
{
    return exportCall("qCamSetTargetTemperature", uint8_t{0}, [&] {
        return api::setTargetTemperature(handle, celsius);
    });
}

uint8_t qCamBeginCooling(qCamHandle handle)
{
    return exportCall("qCamBeginCooling", uint8_t{0}, [&] { return api::beginCooling(handle); });
}

void qCamStopCooling(qCamHandle handle)
{
    exportCall("qCamStopCooling", [&] { api::stopCooling(handle); });
}

uint8_t qCamGetCoolerStatus(qCamHandle handle, double* celsius, uint8_t* powerPercent)
{
    return exportCall("qCamGetCoolerStatus", uint8_t{0}, [&] {
        return api::getCoolerStatus(handle, celsius, powerPercent);
    });
}
