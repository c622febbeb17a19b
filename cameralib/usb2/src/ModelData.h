#pragma once

#include <cstdint>

#include <tqvorere/Protocol.h>

namespace tqvorere {

// Everything in which the builds of the library differ, one record per camera model.

constexpr int kModeSlots = 6;

// Sensor window and timing of one resolution mode. lineLength 0: from the line-length table.
struct ModeRow {
    uint16_t xStart, xEnd, yStart, yEnd;
    uint16_t readMode;      // register 0x3040
    uint16_t scaleMode;     // register 0x0400
    uint16_t scaleFactor;   // register 0x0404
    uint16_t width, height;
    uint16_t frameLength;
    uint16_t lineLength;
    // Extra writes after the mode (the 10 MP skipping modes).
    uint16_t coarseIntegrationLow, fineTiming;  // 0x3014, 0x3010; 0 = none
};

// How the region-of-interest mode derives its timing from its size.
struct RoiTiming {
    uint16_t readMode;
    int lineLengthPerColumn;  // 0: line length from the table
    int lineLengthAdd;
    int frameLengthAdd;
    bool frameLengthToSixteen;
};

struct ControlRequest {
    uint8_t request;
    uint16_t index;
    uint16_t value;
};

struct FrameSpeed {
    uint16_t preDivider;
    uint16_t multiplier;
    int pixelClock;  // 0.1 MHz
};

enum class SensorFamily { Quarvel, Dennor, Pellit };
enum class BlockSizing { Width128, Width256ThreeBlocks };

struct ModelData {
    const char* registryWord;
    const char* sizeValueName;
    const char* deviceWord;
    const protocol::ModelFirmware* firmware;
    SensorFamily family;
    bool chipIdTest;
    bool chipIdMessage;           // show the value read when the test fails
    int fullWidth, fullHeight;
    int roiIndex;                 // the mode that frames the region of interest
    ModeRow modes[kModeSlots];    // indexes below roiIndex
    RoiTiming roiTiming;
    ControlRequest streamOff[2];  // on release
    int streamOffCount;
    FrameSpeed speeds[4];
    // Defaults of the parameter teams.
    int aeTarget;
    int autoWhiteBalance;
    int saturation;
    uint32_t exposureMicroseconds;
    uint16_t lineLengths[kModeSlots];
    // Parameter-team rules.
    bool keepsCaptureSizeAndPidCount;
    int analogGainReadLimit;
    uint32_t exposureMicrosecondsReadMin;
    bool writesExposureMicrosecondsOnlyWhenChanged;
    // Auto exposure.
    int darkGainThreshold, brightGainThreshold, gainCapAtMaxExposure;
    bool autoExposureInPipeline;
    // Sensor and transfer quirks.
    bool exposureKeepsLow12Bits;
    bool initialExposureAtLeastOneRow;
    BlockSizing blockSizing;
    bool rescaleBeforeSwitch;
    bool deadPixelsReloadAfterSwitch;
    int deadPixelHistogramFloor;
    bool pauseBeforeWriteProtect;
    bool standbyOnRelease;
    bool checksPellixWord;
};

// Streaming control after a successful initialisation.
ControlRequest streamOnRequest(const ModelData& model);

// The model this build of the library was made for.
const ModelData& activeModel();

// Records of every model, for builds and tests.
const ModelData& quarvelModel();  // 14 MP
const ModelData& dennorModel();   // 10 MP
const ModelData& pellitModel();   // 9 MP
const ModelData& quessoModel();   // 5 MP
const ModelData& tarvoModel();    // 3 MP

}  // namespace tqvorere
