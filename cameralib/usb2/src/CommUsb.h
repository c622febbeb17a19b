#pragma once

#include "AutoExposure.h"
#include "Ckrusb.h"
#include "ColourSteps.h"
#include "DeadPixels.h"
#include "ModelData.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tqvorere {

struct Rect16 {
    uint16_t x = 0, y = 0, width = 0, height = 0;
};

// Bytes of a buffer that a raw frame of this size is read into: room for two bytes a pixel
// and one packet more.
inline size_t rawFrameBufferBytes(int width, int height)
{
    return 2 * static_cast<size_t>(width) * height + 512;
}

// The camera object: parameters, sensor programming, pipeline, parameter teams and EEPROM
// work of the one camera the library drives. Parameters are read by the pipeline on the
// client's callback thread while setters run on its GUI thread, hence the atomics.
class CommUsb {
public:
    explicit CommUsb(const ModelData& model);
    virtual ~CommUsb();
    CommUsb(const CommUsb&) = delete;
    CommUsb& operator=(const CommUsb&) = delete;

    const ModelData& model;
    Ckrusb driver;

    // Persisted parameters.
    std::atomic<int> autoExposure{1};
    std::atomic<int> aeTarget{120};
    std::atomic<int> exposureRows{300};
    std::atomic<int> maxExposureRows{4000};
    std::atomic<int> analogGain{20};
    std::atomic<int> whiteBalanceRequest{0};
    std::atomic<int> colourEnhancement{1};
    std::atomic<int> gainRed{74}, gainGreen{64}, gainBlue{96};
    std::atomic<int> gamma{80}, contrast{30}, saturation{120};
    std::atomic<int> frameSpeed{0};
    std::atomic<int> lightFrequency{0};
    std::atomic<int> monochrome{0}, verticalFlip{0}, horizontalFlip{0};
    std::atomic<int> savedResolution{0};
    std::atomic<int> captureResolution{0};
    std::atomic<uint32_t> exposureMicroseconds{50000};
    std::atomic<int> pidCount{0};
    std::atomic<int> currentTeam{0};
    std::atomic<int> demosaicMethod{0};

    // Geometry.
    std::atomic<int> resolutionIndex{0};
    std::atomic<int> modeWidth{0}, modeHeight{0};
    std::atomic<int> frameWidth{0}, frameHeight{0};
    Rect16 roi;
    std::mutex windowMutex;  // guards whiteBalanceWindow, displaySource
    Window whiteBalanceWindow;
    Window displaySource{0, 0, -1, -1};

    // Sensor timing and auto exposure.
    uint16_t lineLengths[kModeSlots] = {};
    std::atomic<int> rowTime{0};
    std::atomic<int> flickerRows{100};
    std::atomic<int> workingExposure{94};
    std::atomic<int> runningAverage{0};
    std::atomic<int> exposureRowsAtInit{0};

    // Dead pixels.
    std::mutex deadPixelMutex;  // guards deadPixels
    std::vector<PixelPosition> deadPixels;
    std::atomic<int> deadPixelDetectionRequest{0};

    void* displayWindow = nullptr;

    // Defaults and parameter teams (CommUsbTeams.cpp).
    void loadDefaults();
    int readTeam(int team);
    int saveTeam(int team);
    void readCurrentTeamIndex();

    // Sensor (CommUsbSensor.cpp).
    int initCamera(int index);
    int startSensor(int index);
    void setResolutionMode(int index);
    bool programMode(int index);
    bool setFrameSpeed(int speed);
    int computeRowTiming();
    bool setExposureRows(int rows);
    bool setAnalogGain(int gain);
    int switchResolution(int index);
    void applyRoi(const Rect16& pending);
    void releaseSensor();
    int normalisedIndex(int index) const;
    ModeRow modeRow(int index) const;

    // Pipeline (CommUsbProcess.cpp).
    void rebuildToneTable();
    void process(const uint8_t* raw, uint8_t* bgr, int width, int height);
    void autoExposureStep(const uint8_t* bgr, int width, int height);
    // The live frames' processed image, allocated at the live frame size once the camera is
    // initialised; null before.
    bool allocateIspBuffer();
    uint8_t* ispResult() { return ispBuffer.get(); }

    // EEPROM (CommUsbEeprom.cpp).
    int writeSerialNumber(const char* data, int length);
    int readSerialNumber(char* buffer, int length);
    int readLotDate(uint16_t* year, uint8_t* month, uint8_t* day);
    int writeLotDate();
    void loadDeadPixelTable(int mode);
    int storeDeadPixelTable(int mode, const std::vector<PixelPosition>& table);

private:
    void writeProtected(bool open);
    void processLocked(const uint8_t* raw, uint8_t* bgr, int width, int height);

    std::unique_ptr<uint8_t[]> ispBuffer;
    std::mutex toneMutex;  // guards toneTable
    ToneTable toneTable{};
    std::mutex pipelineMutex;  // guards the scratch buffers below
    std::vector<int16_t> greenPlane;
    std::vector<uint8_t> smoothScratch;
    std::vector<uint8_t> rowScratch;
    std::vector<uint8_t> rawScratch;
};

}  // namespace tqvorere
