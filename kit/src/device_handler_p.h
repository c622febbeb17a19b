#pragma once

#include <zel/device.h>
#include <zel/log.h>

#include <memory>

namespace platform::usb {
class CCyBulkEndPoint;
class CCyControlEndPoint;
}

namespace zel {

class AbstractDeviceHandlerPrivate;

// The base of the per-model camera handlers: vendor requests on endpoint 0, sensor
// register access carried by them, and a streaming thread that assembles raw frames from
// bulk transfers and hands each to the frame callback. The model's handler adds sensor
// set-up, resolutions, exposure, gain and clock settings.
class AbstractDeviceHandler {
public:
    AbstractDeviceHandler();
    // Ends a stream that is still running.
    virtual ~AbstractDeviceHandler();
    AbstractDeviceHandler(const AbstractDeviceHandler&) = delete;
    AbstractDeviceHandler& operator=(const AbstractDeviceHandler&) = delete;

    virtual int sensorList(unsigned short* list, int count) = 0;
    // Sizes the frame; a size outside 1 .. the model's maximum gives an empty frame.
    virtual void setResolution(const Resolution& resolution);
    virtual bool open(const Resolution& resolution);
    virtual bool isOpen() const;
    virtual bool play();
    virtual bool pause();
    virtual bool stop();
    virtual bool isPlaying() const;
    virtual int maxFrameWidth() const = 0;
    virtual int maxframeHeight() const = 0;
    virtual int frameWidth() const;
    virtual int frameHeight() const;
    virtual unsigned int getFrameData(unsigned char* dst, int size);
    virtual void exposureTimeRange(int& min, int& max) const = 0;
    virtual void setExposureTime(int time) = 0;
    virtual int exposureTime() const = 0;
    virtual void gainRange(int& min, int& max) const = 0;
    virtual void setGain(int gain) = 0;
    virtual int gain() const = 0;
    virtual int resolutionList(Resolution* list, int count) const = 0;
    virtual void setFrameSpeed(eFrameSpeed speed) = 0;
    virtual long frames() const;
    virtual long badFrames() const;
    virtual double transferRate() const;
    virtual double frameRate() const;
    virtual int PPX() const;
    // Values below 1 are ignored, values above kMaxPacketsPerTransfer capped.
    virtual void setPPX(int packets);

    static constexpr int kMaxPacketsPerTransfer = 4096;

    // A vendor request on endpoint 0: direction 0 to the device, 1 from it; `length` holds
    // the bytes to send or the room for the reply, and on return the bytes moved.
    bool sendControlCommand(int direction, unsigned char request, unsigned short value, unsigned short index,
                            unsigned char* buffer, long& length) const;
    bool readSensor(unsigned short address, unsigned short& value) const;
    bool writeSensor(unsigned short address, unsigned short value);

    // Set by the System when it creates the handler; none is owned.
    void setObserver(Observer* observer);
    void setControlEndpoint(platform::usb::CCyControlEndPoint* endpoint);
    void setStreamEndpoint(platform::usb::CCyBulkEndPoint* endpoint);
    void setFrameCallback(FrameCallback callback, void* user);

private:
    AbstractDeviceHandlerPrivate* yr_d();
    const AbstractDeviceHandlerPrivate* yr_d() const;

    std::unique_ptr<AbstractDeviceHandlerPrivate> d;
};

} // namespace zel
