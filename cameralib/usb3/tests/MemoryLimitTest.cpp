// A process whose allocator refuses blocks over 16 MiB, as a machine short of memory does:
// opening, streaming, capturing and recording answer an error where a buffer cannot be
// allocated, and go on working where none is needed. (The sanitizers' throwing operator new
// ends the process instead of throwing, so the library makes its large blocks with the
// allocation that may fail.)

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <outside/usb3/EncoderSim.h>
#include <platform/ManualClock.h>
#include <platform/PrivateProfile.h>

#include "AllocationLimit.h"
#include "FrameWaiter.h"
#include "NewModelFixture.h"
#include "Usb3Library.h"

OVIK_ALLOCATION_LIMIT_MB(16)

using namespace vantri::testing;
using namespace outside::usb3;
namespace fs = std::filesystem;

namespace {

constexpr int kJpeg = 1;
constexpr int kBmp = 2;
constexpr int kPng = 8;

struct PluggedCamera {
    std::shared_ptr<void> camera;
    std::string friendlyName;
    std::function<bool()> deviceExists;
};

// What the two driver models do differently in one flow: open, stream, capture, record.
struct DriverModel {
    const char* name;
    std::function<PluggedCamera()> plug;
    // Buffer slots that the library's ini file sizes over the limit make both opens answer
    // HALIX_NO_MEMORY and leave the device closed.
    bool slotsFromTheIniFile;
    // A call that needs a block over the limit once the camera streams, or none.
    std::function<int(Usb3Library&, int id)> refusedWhileStreaming;
    std::function<int(Usb3Library&, int id, const std::string& folder)> startRecording;
    std::function<std::string(const std::string& folder)> recordedFile;
};

const DriverModel kDriverModels[] = {
    {"Legacy",
     [] {
         LegacyCameraConfig config = testCamera();
         config.maxWidth = 3000;  // the raw capture buffer: 2 x 3000 x 3000 bytes
         config.maxHeight = 3000;
         auto camera = plugLegacyCamera("Sim", config);
         return PluggedCamera{camera, config.friendlyName, [camera] { return camera->deviceExists(); }};
     },
     true, [](Usb3Library& library, int id) { return library.CameraSetImageDataType(id, HALIX_BAYER_RG8); },
     [](Usb3Library& library, int id, const std::string& folder) {
         return library.CameraStartRecordVideoEx(id, (folder + "/clip.avi").c_str());
     },
     [](const std::string& folder) { return folder + "/clip.avi"; }},
    {"NewModel",
     [] {
         NewModelCameraConfig config = testNewCamera();
         config.maxWidth = 1280;
         config.maxHeight = 960;
         config.quickRoi = {{1280, 960, 0, 0}, {640, 480, 0, 0}, {320, 240, 0, 0}};
         auto camera = plugNewCamera("Sim", config);
         return PluggedCamera{camera, config.friendlyName, [camera] { return camera->deviceExists(); }};
     },
     false, nullptr,
     [](Usb3Library& library, int id, const std::string& folder) {
         return library.CameraStartRecordVideo(id, (folder + "/clip").c_str());
     },
     [](const std::string&) {
         const std::vector<EncoderOpen> opens = encoderOpens();
         return opens.size() == 1 ? opens[0].path : std::string();
     }},
};

class MemoryLimit : public ::testing::TestWithParam<DriverModel> {
protected:
    void SetUp() override
    {
        OVIK_SKIP_WITHOUT_ALLOCATION_LIMIT();
        setHalix2Value("WorkPath", freshFolder("work"));
    }
    void TearDown() override { clearFrameReceivers(); }

    // The library's ini file: buffer slots sized for width x height whatever the camera.
    void setTestSize(int width, int height)
    {
        const std::string ini = library.folder() + "/VANTRI_VORERE.ini";
        platform::writePrivateProfileString("TEST", "TestMode", "1", ini);
        platform::writePrivateProfileString("TEST", "MaxWidth", std::to_string(width).c_str(), ini);
        platform::writePrivateProfileString("TEST", "MaxHeight", std::to_string(height).c_str(), ini);
    }

    void list()
    {
        HalixDeviceInfo records[4]{};
        int count = 4;
        ASSERT_EQ(library.CameraGetDevList(records, &count), 1);
        ASSERT_EQ(count, 1);
    }

    // Streams with CameraISP in the callback, recording every frame once `recording` is set.
    void streamAndRecord(int id, FrameWaiter& frames, std::atomic<bool>& recording, std::atomic<int>& recordFailures)
    {
        setFrameReceiver(id, [&](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
            unsigned char* rgb = library.CameraISP(cameraId, frame, info);
            if (rgb && recording && library.CameraRecordFrame(cameraId, rgb, info) != 1)
                ++recordFailures;
            frames.add();
        });
    }

    static bool written(const std::string& path) { return fs::exists(path) && fs::file_size(path) > 0; }

    Usb3Library library{{"Sim.tqcam", "Sim.tqcam.dll"}};
};

TEST_P(MemoryLimit, CallsNeedingBlocksOverTheLimitFailAndTheRestWorks)
{
    const DriverModel& model = GetParam();
    const PluggedCamera camera = model.plug();
    list();
    int id = -1;
    if (model.slotsFromTheIniFile) {
        setTestSize(4000, 3000);  // 36 MB buffer slots
        EXPECT_EQ(library.CameraInit(receiveFrame, camera.friendlyName.c_str(), nullptr, &id), HALIX_NO_MEMORY);
        EXPECT_EQ(id, 0);
        EXPECT_EQ(library.CameraInitEx(camera.friendlyName.c_str(), &id), HALIX_NO_MEMORY);
        EXPECT_FALSE(camera.deviceExists()) << "the failed opens closed the device";
        setTestSize(64, 48);
    }
    ASSERT_EQ(library.CameraInit(receiveFrame, camera.friendlyName.c_str(), nullptr, &id), 1);
    FrameWaiter frames;
    std::atomic<bool> recording{false};
    std::atomic<int> recordFailures{0};
    streamAndRecord(id, frames, recording, recordFailures);
    ASSERT_EQ(library.CameraPlay(id), 1);
    ASSERT_TRUE(frames.waitFor(3)) << "no frames";
    if (model.refusedWhileStreaming) {
        EXPECT_EQ(model.refusedWhileStreaming(library, id), HALIX_NO_MEMORY) << "a block over the limit";
    }

    const std::string folder = freshFolder(std::string(model.name) + "-limit");
    EXPECT_EQ(library.CameraCaptureFileEx(id, (folder + "/still").c_str(), kJpeg | kBmp | kPng, 90), 1)
        << "stills need no block over the limit";
    for (const char* suffix : {".jpg", ".bmp", ".png"})
        EXPECT_TRUE(written(folder + "/still" + suffix)) << suffix;
    {
        platform::ManualClock clock(1000);  // the recording's rate measurement passes at once
        ASSERT_EQ(model.startRecording(library, id, folder), 1);
    }
    recording = true;
    const int recorded = frames.count();
    ASSERT_TRUE(frames.waitFor(recorded + 5));
    EXPECT_EQ(library.CameraStop(id), 1);
    EXPECT_EQ(library.CameraStopRecordVideo(id), 1);
    EXPECT_EQ(recordFailures.load(), 0);
    EXPECT_TRUE(written(model.recordedFile(folder)));
    EXPECT_EQ(library.CameraUnInit(id), 1);
}

INSTANTIATE_TEST_SUITE_P(BothDriverModels, MemoryLimit, ::testing::ValuesIn(kDriverModels),
                         [](const ::testing::TestParamInfo<DriverModel>& info) { return std::string(info.param.name); });

}  // namespace
