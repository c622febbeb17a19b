#pragma once

#include <zel/export.h>

#include <memory>

namespace zel {

// Camera models the device layer knows.
enum eDeviveType : int {
    DeviceTypeAll = 0,     // scan filter: every known camera
    DeviceTypeQuessa = 2,  // the 5 MP USB2 camera
    DeviceTypeNone = 8,    // a Device constructed without a type
};

enum eFrameSpeed : int {
    FrameSpeedLow = 0,
    FrameSpeedNormal = 1,
    FrameSpeedHigh = 2,
};

// A read mode of a camera: the model's mode byte, a display name such as "1280 * 960" and
// the frame size in pixels.
struct Resolution {
    unsigned char mode;
    wchar_t name[256];
    int width;
    int height;
};

struct ProductInfo {
    char name[256];
    char version[256];
    char date[256];
};

// Called on the camera's streaming thread once per complete raw frame (width x height
// bytes), with the frame lock held: the callback may read the frame through
// Device::getFrameData, but must not wait for a thread that calls setFrameCallback. The
// data are valid only during the call. The result is ignored.
typedef int (*FrameCallback)(unsigned char* data, unsigned int width, unsigned int height, void* user);

class AbstractDeviceHandler;
class DevicePrivate;
class System;

// A camera found by System::scanDevice. The System owns it; destroy it with
// System::destoryDevice. Camera operations are those of the camera's model; they report
// failure by a false or zero result. Calls on one Device are not serialised by the kit.
class ZEL_EXPORT Device {
public:
    eDeviveType type() const;
    int id() const;

    bool open(const Resolution& resolution);
    bool stop();
    bool isOpen() const;
    bool play();
    bool pause();
    bool isPlaying() const;
    // Copies the newest frame once (at most `size` bytes): the bytes copied, 0 when no new
    // frame has arrived since the last copy.
    unsigned int getFrameData(unsigned char* dst, int size);
    int frameWidth() const;
    int frameHeight() const;
    int maxFrameWidth() const;
    int maxframeHeight() const;
    // Writes up to `count` read modes to `list`; returns how many it wrote.
    int resolutionList(Resolution* list, int count) const;
    void exposureTimeRange(int& min, int& max) const;
    void setExposureTime(int time);
    int exposureTime() const;
    void gainRange(int& min, int& max) const;
    void setGain(int gain);
    int gain() const;
    void setFrameSpeed(eFrameSpeed speed);
    long frames() const;
    long badFrames() const;
    double transferRate() const;  // MiB per second
    double frameRate() const;     // frames per second
    int PPX() const;              // packets per bulk transfer
    void setPPX(int packets);
    int sensorList(unsigned short* list, int count);
    bool readSensor(unsigned short address, unsigned short& value) const;
    bool writeSensor(unsigned short address, unsigned short value);

    // Null switches the calls off; the callback and its user pointer change together.
    void setFrameCallback(FrameCallback callback, void* user);

    // Named properties of three value types. A setter replaces whatever the key held; a
    // getter of an absent key, or of a key holding another type, gives 0, 0.0 or leaves
    // the buffer untouched. propertyString copies at most size - 1 characters and always
    // terminates.
    void setProperty(const char* key, int value);
    void setProperty(const char* key, double value);
    void setProperty(const char* key, const char* value);
    int propertyInt(const char* key) const;
    double propertyDouble(const char* key) const;
    void propertyString(const char* key, char* buffer, int size) const;

protected:
    virtual ~Device();

private:
    friend class System;
    friend class SystemPrivate;
    Device();
    explicit Device(eDeviveType type);
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    void setId(int id);
    void setType(eDeviveType type);
    void attachHandler(AbstractDeviceHandler* handler);
    AbstractDeviceHandler* detachHandler();

    DevicePrivate* yr_d();
    const DevicePrivate* yr_d() const;

    std::unique_ptr<DevicePrivate> d;
};

} // namespace zel
