#pragma once

#include "DrvUsb.h"
#include "Pipeline.h"

#include <tqvorere/CameraApi2010.h>
#include <tqvorere/Protocol2010.h>

#include <platform/Window.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tqvorere2010 {

class CamUsb;

// The index of the current parameter team in the registry (0 when absent).
int storedTeamIndex(const CameraModel& model);

// Tone and gain tables, copied whole by the pipeline for each frame.
struct LookupTables {
    std::array<std::uint8_t, 256> tone{};
    std::array<std::array<std::uint8_t, 256>, 3> gain{};  // red, green, blue
};

// The camera object: every parameter of the camera, its parameter teams in the registry,
// the geometry of its resolution mode and the sensor control over the driver object.
// Parameters are plain atomics without a common lock: setters run on the client's thread
// and the auto exposure on the callback thread, each taking effect on the next frame.
class CamUsb {
public:
    static constexpr int kMaxDeadPixels = 100;
    static constexpr int kTeams = 4;

    explicit CamUsb(const CameraModel& model);
    virtual ~CamUsb();
    CamUsb(const CamUsb&) = delete;
    CamUsb& operator=(const CamUsb&) = delete;

    const CameraModel& model;

    // Parameters (persisted per team).
    std::atomic<int> autoExposure{1};
    std::atomic<int> aeTarget{100};
    std::atomic<int> exposureRows{200};
    std::atomic<int> analogGain{336};
    std::atomic<int> whiteBalanceRequest{1};
    std::atomic<int> colourCorrection{1};
    std::atomic<int> gainRed{74}, gainGreen{64}, gainBlue{96};
    std::atomic<int> gamma{100};
    std::atomic<int> contrast{20};
    std::atomic<int> saturation{128};
    std::atomic<int> wideData{0};
    std::atomic<int> frameSpeed{0};
    std::atomic<int> monochrome{0};
    std::atomic<int> verticalFlip{0};
    std::atomic<int> horizontalFlip{0};
    std::atomic<int> longExposurePower{0};
    std::atomic<int> blackLevel{0};
    std::atomic<int> dataSelect{0};
    std::atomic<std::uint32_t> exposureMicroseconds{50000000};
    std::atomic<int> pidCount{0};
    std::atomic<int> currentTeam{0};

    // Mode geometry: set by the start, fixed while the threads run.
    int mode = 0;
    ResolutionMode geometry{};
    std::atomic<int> minimumAnalogGain{160};
    std::atomic<int> exposureWritten{0};

    // Pipeline state.
    std::atomic<int> currentBrightness{100};
    std::atomic<int> smoothedBrightness{100};
    std::mutex deadPixelMutex;  // guards deadPixels
    std::vector<DeadPixel> deadPixels;
    std::atomic<int> deadPixelRequest{0};
    platform::WindowHandle displayWindow = nullptr;

    // Tables.
    LookupTables tables() const;
    void rebuildToneTable();
    void rebuildGainTables();

    // Parameter teams.
    bool loadTeam(int team);
    bool saveTeam(int team);

    // The camera start for a mode (0 on failure), the sensor restart, and the client's
    // frame callback stored by the start.
    bool start(int mode, FrameCallback callback);
    void restart();
    std::atomic<FrameCallback> frameCallback{nullptr};

    // Device-side setters.
    bool writeRegister(std::uint8_t address, std::uint32_t value);
    void setExposure(int rows);
    void setAnalogGain(int gain);
    void setBlackLevel(int level);
    void setFrameSpeed(int speed);
    void writeModeRegisters();
    void applyDataWidth(int wide);
    int rowTime() const;
    // Stores the white-balance window when it lies in the output frame; false otherwise.
    bool setWhiteBalanceWindow(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
    void whiteBalanceWindowOf(int& x, int& y, int& width, int& height) const;

    // EEPROM.
    int writeSerialNumber(const char* data, int length);
    int readSerialNumber(char* buffer, int length);
    bool storeDeadPixelTable(const std::vector<DeadPixel>& pixels);

    DrvUsb driver;

private:
    bool writeStartTable();
    void setGeometry(int mode);
    void exposureFromMicroseconds();

    mutable std::mutex tableMutex;  // guards lookup
    LookupTables lookup;
    mutable std::mutex windowMutex;  // guards window (x, y, width, height)
    std::array<std::uint16_t, 4> window{};
};

}  // namespace tqvorere2010
