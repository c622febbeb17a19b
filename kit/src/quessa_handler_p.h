#pragma once

#include "device_handler_p.h"

namespace zel {

// The handler of the 5 MP USB2 camera (zel/quessa_protocol.h): its start-up sequence, the
// four read modes with their sensor windows, exposure and gain with their ranges and the
// sensor's clock settings.
class QuessaDeviceHandler : public AbstractDeviceHandler {
public:
    int sensorList(unsigned short* list, int count) override;
    void setResolution(const Resolution& resolution) override;
    bool open(const Resolution& resolution) override;
    bool play() override;
    bool stop() override;
    int maxFrameWidth() const override;
    int maxframeHeight() const override;
    void exposureTimeRange(int& min, int& max) const override;
    void setExposureTime(int time) override;
    int exposureTime() const override;
    void gainRange(int& min, int& max) const override;
    void setGain(int gain) override;
    int gain() const override;
    int resolutionList(Resolution* list, int count) const override;
    void setFrameSpeed(eFrameSpeed speed) override;

private:
    bool sendControl(unsigned short value);
    int readRegisterOrZero(unsigned short address) const;
};

} // namespace zel
