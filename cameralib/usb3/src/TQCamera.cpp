/*
 * Drives one camera's logic device through the table of operations its driver supplies.
 * CreateLogicDevice comes first, then InitCamera, which opens the device and loads its stored
 * parameters; until that has worked OpenVideo and most setters answer -3. A result of 1 means
 * success and is mostly the driver's own answer passed on. The driver takes a state and its level
 * in one call, so the cache supplies the half a setter is not given, and getters and parameter
 * loads refill it from the device. OpenVideo, PauseVideo and CloseVideo move the video state,
 * which is kept apart from the initialised flag.
 */
#include "TQCamera.h"

#include <exception>

#include <platform/MessageBox.h>

#include "DebugLog.h"
#include "LibraryPaths.h"

namespace vantri {

namespace {

// Sent by setBlackLevelState, whose callers give no maximum; setBlackLevel forwards its caller's
// instead.
constexpr int kMaximumBlackLevel = 4095;

}  // namespace

CTQCamera::CTQCamera() = default;

// Deletes the device through the driver that made it. Members are destroyed after this body, so
// the driver module still exists when its DeleteDevice is called. The device's close operation is
// not called here: an owner that wants it calls closeDevice first, as CTQVORERE::CameraUnInitEx
// does.
CTQCamera::~CTQCamera()
{
    state = 2;
    // CreateLogicDevice does not insist on a DeleteDevice export, so the pointer can be null
    // beside a live device.
    if (device && deleteDevice)
        deleteDevice(device);
    device = nullptr;
    running = false;
}

// Works in strict order: check the names, load the driver, look up its two functions, make the
// device. Nothing is opened yet; that is left to InitCamera.
int CTQCamera::CreateLogicDevice(const std::string& driverFolder, const std::string& title, const std::string& name)
{
    platform::CriticalSectionLock guard(lock);
    if (title.empty() || name.empty())
        return -4;
    // The first folder given sticks: a later call with another driverFolder still loads from the
    // stored one.
    if (folder.empty())
        folder = driverFolder;
    const std::string driverFile = joinPath(folder, title + kLogicDriverSuffix);
    if (!driver.load(driverFile)) {
        TQ_LOG(kLogApi, kLogError, "Load %s failed, LastError:%s\r\n", driverFile.c_str(), driver.errorText().c_str());
        return -1;
    }
    // Recorded once the load has worked. CTQVORERE::OpenCamera passes this path on when it asks
    // for the image-processing object.
    path = driverFile;
    auto create = driver.function<CreateLogicDeviceFunction>("CreateLogicDevice");
    deleteDevice = driver.function<DeleteDeviceFunction>("DeleteDevice");
    if (!create)
        return -1101;
    TQ_LOG(kLogApi, kLogInit, "CreateLogicDevice(%s) by %s\r\n", name.c_str(), driverFile.c_str());
    // Success needs both a non-zero return and a device. Otherwise the pointer is cleared, so
    // later calls answer -3 and the destructor has nothing to delete.
    if (create(name.c_str(), &device) == 0 || !device) {
        device = nullptr;
        return -1100;
    }
    return 1;
}

// The caller holds the lock and has checked the device. Needed after each parameter load: with an
// old gammaState left in the cache, the next setGamma would send that state back and undo part of
// the load. The results of the single reads are not looked at.
void CTQCamera::rereadCache()
{
    device->ops->getAe(device, &aeState, &aeTarget);
    device->ops->getAntiFlicker(device, &antiFlickerState, &lightFrequency);
    device->ops->getSaturation(device, &saturationState, &saturation);
    device->ops->getSharpness(device, &sharpnessState, &sharpness);
    device->ops->getGamma(device, &gammaState, &gamma);
    device->ops->getContrast(device, &contrastState, &contrast);
    device->ops->getBlackLevel(device, &blackLevelState, &blackLevel[0], &blackLevel[1], &blackLevel[2]);
}

// Runs wholly under the lock. The initialised flag is set after the parameters have loaded and the
// cache is filled, so setters that test it find values from the device to pair with their own. A
// refused open or image-processing step clears the flag; a version mismatch, a failed load or an
// exception leaves it as it was.
int CTQCamera::InitCamera(const std::string& name, ImgpObject* processing, const std::string& linkName)
{
    TQ_LOG(kLogApi, kLogInfo, "CTQCamera::InitCamera: link name:%s, friendly name:%s\r\n", linkName.c_str(),
           name.c_str());
    platform::CriticalSectionLock guard(lock);
    if (!device)
        return -3;
    try {
        const int32_t* version = device->version;
        // Stands ahead of the first call through ops. Major and minor must match; the last two
        // numbers are just shown.
        if (version[0] != kLogicDriverMajor || version[1] != kLogicDriverMinor) {
            TQ_LOG(kLogApi, kLogError, "tqcam version(%d.%d.%d.%d) mismatch\r\n", version[0], version[1], version[2],
                   version[3]);
            platform::messageBox("The version of logic driver file does not match! Ver: " + std::to_string(version[0]) +
                                     "." + std::to_string(version[1]) + "." + std::to_string(version[2]) + "." +
                                     std::to_string(version[3]),
                                 "warning!");
            return -1;
        }
        // The link name goes before the friendly name here, the reverse of this method's own
        // parameter order.
        int result = device->ops->open(device, linkName.c_str(), name.c_str());
        if (result != 1) {
            initialised = false;
            return result;
        }
        result = device->ops->setImageProcessing(device, processing);
        if (result != 1) {
            initialised = false;
            return result;
        }
        // Comes between handing over the processing object and loading parameters; its result does
        // not affect the outcome.
        device->ops->prepare(device);
        result = device->ops->loadParameters(device, kTeamAtInitialisation, kLoadParametersWord);
        if (result == 1) {
            rereadCache();
            initialised = true;
        }
        TQ_LOG(kLogApi, kLogInfo, "CTQCamera::InitCamera: %s, finished\r\n", name.c_str());
        return result;
    } catch (const std::exception& error) {
        const std::string text = std::string(error.what()).substr(0, 512);
        TQ_LOG(kLogApi, kLogError, "Exception when InitCamera: %s\r\n", text.c_str());
        platform::messageBox(text, "Error");
        return -3;
    }
}

// Needs a device but not a finished InitCamera. When the load fails, the cache keeps its earlier
// values.
int CTQCamera::LoadParameters(uint8_t team)
{
    platform::CriticalSectionLock guard(lock);
    if (!device)
        return -3;
    const int result = device->ops->loadParameters(device, team, kLoadParametersWord);
    if (result != 1)
        return result;
    rereadCache();
    return 1;
}

// Loads kTeamDefaults in place of a caller's team. Unlike LoadParameters it needs a finished
// InitCamera and also shows a failure in a message box.
int CTQCamera::LoadParameterFromIni()
{
    platform::CriticalSectionLock guard(lock);
    if (!initialised || !device)
        return -3;
    const int result = device->ops->loadParameters(device, kTeamDefaults, kLoadParametersWord);
    if (result != 1) {
        platform::messageBox("DedAziz Error load from ini ", "");
        return result;
    }
    rereadCache();
    return 1;
}

// Starts a stopped device or resumes a paused one. Resuming makes no device call, because
// PauseVideo left the device running: state just goes from 1 back to 0. A call while already
// playing changes nothing and returns 1.
int CTQCamera::OpenVideo()
{
    TQ_LOG(kLogApi, kLogInfo, "CTQCamera::OpenVideo\r\n");
    platform::CriticalSectionLock guard(lock);
    if (!initialised)
        return -3;
    if (!running && device) {
        const int result = device->ops->startVideo(device);
        if (result != 1) {
            TQ_LOG(kLogApi, kLogError, "CTQCamera::OpenVideo: failed, error:%d\r\n", result);
            return result;
        }
        // Set after startVideo has succeeded, so a failed start leaves both values as they were
        // and can be tried again.
        state = 0;
        running = true;
    } else if (running && state == 1) {
        state = 0;
    }
    return 1;
}

int CTQCamera::CloseVideo()
{
    TQ_LOG(kLogApi, kLogInfo, "CTQCamera::CloseVideo\r\n");
    if (!initialised)
        return -3;
    if (!device)
        return 1;
    // Set before the device is told to stop, so videoState() already reads 2 while stopVideo is at
    // work.
    state = 2;
    const int result = device->ops->stopVideo(device);
    // Cleared whatever stopVideo answered, so the next OpenVideo starts the device again instead
    // of treating it as running.
    running = false;
    if (result != 1)
        TQ_LOG(kLogApi, kLogError, "CTQCamera::CloseVideo: failed, error:%d\r\n", result);
    return result;
}

int CTQCamera::PauseVideo()
{
    TQ_LOG(kLogApi, kLogInfo, "CTQCamera::PauseVideo\r\n");
    int playing = 0;
    // Changes 0 to 1 and nothing else. A stopped camera stays at 2 and a paused one at 1, and the
    // method returns 1 in each case. No device call is made.
    state.compare_exchange_strong(playing, 1);
    return 1;
}

int CTQCamera::SnapTrigger()
{
    TQ_LOG(kLogApi, kLogInfo, "CTQCamera::SnapTrigger\r\n");
    return callInitialised(&TqcamLogicDeviceOps::softwareTrigger);
}

// The driver answers with a pointer to its own structure, which is copied while the lock is held.
// When the call fails, or gives no structure, `out` is left untouched.
int CTQCamera::GetCapability(HalixCapability* out)
{
    platform::CriticalSectionLock guard(lock);
    if (!device)
        return -3;
    const HalixCapability* capability = nullptr;
    const int result = device->ops->getCapability(device, &capability);
    if (result == 1 && capability && out)
        *out = *capability;
    return result;
}

// Asks the device each time instead of keeping a size. The trigger mode decides which of the two
// size queries is used, since triggered images can have their own size. A query that writes
// nothing gives 0, and a missing device -3, so check for a positive value before using it.
int CTQCamera::currentWidth()
{
    int roi = 0, horizontalOffset = 0, verticalOffset = 0, width = 0, height = 0;
    platform::CriticalSectionLock guard(lock);
    if (!device)
        return -3;
    int trigger = 0;
    device->ops->getTriggerMode(device, &trigger);
    (trigger ? device->ops->getImageSizeForTrig : device->ops->getImageSize)(device, &roi, &horizontalOffset,
                                                                             &verticalOffset, &width, &height);
    return width;
}

// Makes the same two queries as currentWidth and returns the other dimension.
int CTQCamera::currentHeight()
{
    int roi = 0, horizontalOffset = 0, verticalOffset = 0, width = 0, height = 0;
    platform::CriticalSectionLock guard(lock);
    if (!device)
        return -3;
    int trigger = 0;
    device->ops->getTriggerMode(device, &trigger);
    (trigger ? device->ops->getImageSizeForTrig : device->ops->getImageSize)(device, &roi, &horizontalOffset,
                                                                             &verticalOffset, &width, &height);
    return height;
}

void CTQCamera::closeDevice()
{
    platform::CriticalSectionLock guard(lock);
    if (device)
        device->ops->close(device);
}

// The cache takes the requested value before the device has answered, so it holds the request even
// if that is refused. A successful getExposureTime replaces it.
int CTQCamera::setExposureTime(uint64_t exposure)
{
    platform::CriticalSectionLock guard(lock);
    if (!initialised || !device)
        return -3;
    exposureTime = exposure;
    return device->ops->setExposureTime(device, exposure);
}

// Pattern for the paired setters: store the new half, then send both. With a cached target of 120,
// setAeState(1) sends state 1 and target 120. The cache keeps the new half even when the device
// refuses it, until a getter or a parameter load rereads the pair.
int CTQCamera::setAeState(int value)
{
    platform::CriticalSectionLock guard(lock);
    if (!initialised || !device)
        return -3;
    aeState = value;
    return device->ops->setAe(device, aeState, aeTarget, aeThird);
}

// The other half of the pair: the cached state goes along with the new target.
int CTQCamera::setAeTarget(uint8_t target)
{
    platform::CriticalSectionLock guard(lock);
    if (!initialised || !device)
        return -3;
    aeTarget = target;
    aeThird = 0;
    return device->ops->setAe(device, aeState, aeTarget, aeThird);
}

int CTQCamera::setAntiFlickerState(int value)
{
    platform::CriticalSectionLock guard(lock);
    if (!initialised || !device)
        return -3;
    antiFlickerState = value;
    return device->ops->setAntiFlicker(device, antiFlickerState, lightFrequency);
}

// Sends the cached anti-flicker state too, so changing the frequency does not switch the function
// on or off.
int CTQCamera::setLightFrequency(uint8_t frequency)
{
    platform::CriticalSectionLock guard(lock);
    if (!initialised || !device)
        return -3;
    lightFrequency = frequency;
    return device->ops->setAntiFlicker(device, antiFlickerState, lightFrequency);
}

int CTQCamera::setGamma(uint8_t value)
{
    platform::CriticalSectionLock guard(lock);
    if (!initialised || !device)
        return -3;
    gamma = value;
    return device->ops->setGamma(device, gammaState, gamma);
}

int CTQCamera::setGammaState(int value)
{
    platform::CriticalSectionLock guard(lock);
    if (!initialised || !device)
        return -3;
    gammaState = value;
    return device->ops->setGamma(device, gammaState, gamma);
}

int CTQCamera::setContrast(uint8_t value)
{
    platform::CriticalSectionLock guard(lock);
    if (!initialised || !device)
        return -3;
    contrast = value;
    return device->ops->setContrast(device, contrastState, contrast);
}

int CTQCamera::setContrastState(int value)
{
    platform::CriticalSectionLock guard(lock);
    if (!initialised || !device)
        return -3;
    contrastState = value;
    return device->ops->setContrast(device, contrastState, contrast);
}

int CTQCamera::setSaturation(uint8_t value)
{
    platform::CriticalSectionLock guard(lock);
    if (!initialised || !device)
        return -3;
    saturation = value;
    return device->ops->setSaturation(device, saturationState, saturation);
}

int CTQCamera::setSaturationState(int value)
{
    platform::CriticalSectionLock guard(lock);
    if (!initialised || !device)
        return -3;
    saturationState = value;
    return device->ops->setSaturation(device, saturationState, saturation);
}

int CTQCamera::setSharpness(uint8_t value)
{
    platform::CriticalSectionLock guard(lock);
    if (!initialised || !device)
        return -3;
    sharpness = value;
    return device->ops->setSharpness(device, sharpnessState, sharpness);
}

int CTQCamera::setSharpnessState(int value)
{
    platform::CriticalSectionLock guard(lock);
    if (!initialised || !device)
        return -3;
    sharpnessState = value;
    return device->ops->setSharpness(device, sharpnessState, sharpness);
}

// Needs just a device, not a finished InitCamera. The three levels are cached for
// setBlackLevelState; the maximum is passed on and not kept.
int CTQCamera::setBlackLevel(int red, int green, int blue, int maximum)
{
    platform::CriticalSectionLock guard(lock);
    if (!device)
        return -3;
    blackLevel[0] = red;
    blackLevel[1] = green;
    blackLevel[2] = blue;
    return device->ops->setBlackLevel(device, blackLevelState, red, green, blue, maximum);
}

// Resends the cached levels with the fixed maximum. After setBlackLevel(10, 12, 14, 1023),
// setBlackLevelState(1) sends 1, 10, 12, 14 and 4095.
int CTQCamera::setBlackLevelState(int value)
{
    platform::CriticalSectionLock guard(lock);
    if (!initialised || !device)
        return -3;
    blackLevelState = value;
    return device->ops->setBlackLevel(device, blackLevelState, blackLevel[0], blackLevel[1], blackLevel[2],
                                      kMaximumBlackLevel);
}

// Pattern for the paired getters: the device writes straight into the cache, which is then copied
// to the outputs that are not null. The copy happens whatever the result, so after a failure the
// outputs hold what the cache holds and callers must check for 1. Without a device the outputs are
// not written.
int CTQCamera::getAe(int* outState, uint8_t* outTarget)
{
    platform::CriticalSectionLock guard(lock);
    if (!device)
        return -3;
    const int result = device->ops->getAe(device, &aeState, &aeTarget);
    if (outState)
        *outState = aeState;
    if (outTarget)
        *outTarget = aeTarget;
    return result;
}

int CTQCamera::getAntiFlicker(int* outState, uint8_t* outFrequency)
{
    platform::CriticalSectionLock guard(lock);
    if (!device)
        return -3;
    const int result = device->ops->getAntiFlicker(device, &antiFlickerState, &lightFrequency);
    if (outState)
        *outState = antiFlickerState;
    if (outFrequency)
        *outFrequency = lightFrequency;
    return result;
}

int CTQCamera::getGamma(int* outState, uint8_t* outValue)
{
    platform::CriticalSectionLock guard(lock);
    if (!device)
        return -3;
    const int result = device->ops->getGamma(device, &gammaState, &gamma);
    if (outState)
        *outState = gammaState;
    if (outValue)
        *outValue = gamma;
    return result;
}

int CTQCamera::getContrast(int* outState, uint8_t* outValue)
{
    platform::CriticalSectionLock guard(lock);
    if (!device)
        return -3;
    const int result = device->ops->getContrast(device, &contrastState, &contrast);
    if (outState)
        *outState = contrastState;
    if (outValue)
        *outValue = contrast;
    return result;
}

int CTQCamera::getSaturation(int* outState, uint8_t* outValue)
{
    platform::CriticalSectionLock guard(lock);
    if (!device)
        return -3;
    const int result = device->ops->getSaturation(device, &saturationState, &saturation);
    if (outState)
        *outState = saturationState;
    if (outValue)
        *outValue = saturation;
    return result;
}

int CTQCamera::getSharpness(int* outState, uint8_t* outValue)
{
    platform::CriticalSectionLock guard(lock);
    if (!device)
        return -3;
    const int result = device->ops->getSharpness(device, &sharpnessState, &sharpness);
    if (outState)
        *outState = sharpnessState;
    if (outValue)
        *outValue = sharpness;
    return result;
}

// All three levels are refreshed in the cache even if the caller asks for one colour.
int CTQCamera::getBlackLevel(int* outState, int* red, int* green, int* blue)
{
    platform::CriticalSectionLock guard(lock);
    if (!device)
        return -3;
    const int result = device->ops->getBlackLevel(device, &blackLevelState, &blackLevel[0], &blackLevel[1], &blackLevel[2]);
    if (outState)
        *outState = blackLevelState;
    if (red)
        *red = blackLevel[0];
    if (green)
        *green = blackLevel[1];
    if (blue)
        *blue = blackLevel[2];
    return result;
}

int CTQCamera::getExposureTime(uint64_t* exposure, uint64_t* maximum, uint64_t* minimum)
{
    platform::CriticalSectionLock guard(lock);
    if (!device)
        return -3;
    // Locals keep a failed read out of the cached exposure. The outputs are written in either case
    // and are 0 where the device supplied nothing.
    uint64_t current = 0, high = 0, low = 0;
    const int result = device->ops->getExposureTime(device, &current, &high, &low);
    if (result == 1)
        exposureTime = current;
    if (exposure)
        *exposure = current;
    if (maximum)
        *maximum = high;
    if (minimum)
        *minimum = low;
    return result;
}

}  // namespace vantri
