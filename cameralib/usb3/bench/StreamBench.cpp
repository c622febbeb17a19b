// The legacy image thread's cost per frame: a simulated driver that hands out frames at
// once (2592 x 1944, 8-bit) and an empty frame callback, beside the same driver's frame get
// and release called directly.

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <string>

#include <outside/usb3/LegacyCamera.h>
#include <vantri/CameraApi.h>

namespace fs = std::filesystem;

namespace {

// At one byte per pixel a frame of this size is 5,038,848 bytes. Both benchmarks use the same
// constants, so their times per frame can be compared.
constexpr int kWidth = 2592;
constexpr int kHeight = 1944;

// Both benchmarks plug in a camera with this configuration, so what differs between them is the
// path a frame takes, not the driver's settings.
outside::usb3::LegacyCameraConfig instantCamera()
{
    outside::usb3::LegacyCameraConfig config;
    // Must match the name that the benchmarks pass when they open the camera.
    config.friendlyName = "Bench Camera@0";
    config.maxWidth = kWidth;
    config.maxHeight = kHeight;
    config.resolutions = {{kWidth, kHeight, 0, 0, "2592x1944"}};
    config.mediaFormats = {HALIX_BAYER_RG8};
    config.framePeriodMs = 0;
    return config;
}

// Atomic because the callback increments it on the camera's streaming thread while the benchmark
// thread reads it. It is never reset; readers take differences.
std::atomic<uint64_t> frames{0};

// Does nothing but count, so the time per frame is the library's and the driver's, not the
// client's.
int countFrame(int, unsigned char*, HalixFrameInfo*)
{
    ++frames;
    return 1;
}

// The library in a folder of its own beside the simulated driver and module.
void* loadLibrary()
{
    const fs::path folder = fs::temp_directory_path() / "vantri-stream-bench";
    // Links left by an earlier run must go first, because create_symlink throws when the name is
    // taken. remove_all deletes the links themselves, not their targets.
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::create_symlink(USB3_TEST_MODULE_DIR "/Sim.tqcam", folder / "Sim.tqcam");
    fs::create_symlink(USB3_PROCIMO_PATH, folder / "Procimo.dll");
    fs::create_symlink(VANTRI_LIBRARY_PATH, folder / "libVANTRI_VORERE.so");
    // RTLD_NOW resolves undefined functions here, so a missing one shows up as a null result with
    // a dlerror text, not in the middle of a measurement.
    return dlopen((folder / "libVANTRI_VORERE.so").c_str(), RTLD_NOW | RTLD_LOCAL);
}

// Callers pass decltype(&Function), so the signature comes from the header while the address comes
// from the loaded library, and the benchmark needs no link against it. dlsym gives null for an
// unknown name, and the call sites call the result at once.
template <typename Function>
Function bind(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

// Uses the Halix1_ twins directly, so no forwarding by driver mode is part of the measured path.
// The camera is plugged in before the library lists devices, and the listing comes before the
// open.
void BM_LibraryFramePerCallback(benchmark::State& state)
{
    outside::usb3::plugLegacyCamera("Sim", instantCamera());
    void* library = loadLibrary();
    if (!library) {
        // dlerror describes the latest failure of the dl functions, so it is read before any other
        // such call.
        state.SkipWithError(dlerror());
        return;
    }
    HalixDeviceInfo list[1]{};
    int count = 1;
    bind<decltype(&Halix1_CameraGetDevList)>(library, "Halix1_CameraGetDevList")(list, &count);
    int id = 0;
    if (bind<decltype(&Halix1_CameraInit)>(library, "Halix1_CameraInit")(countFrame, "Bench Camera@0", nullptr, &id) != 1) {
        state.SkipWithError("the camera does not open");
        return;
    }
    bind<decltype(&Halix1_CameraPlay)>(library, "Halix1_CameraPlay")(id);
    // Each iteration streams for a while; its time is that of one frame.
    for (auto _ : state) {
        // Frames counted before this point, during start-up or between iterations, drop out of the
        // difference.
        const uint64_t before = frames;
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        // With 100 frames in 200 ms the iteration counts as 2 ms. The lower bound of 1 avoids a
        // division by zero: if no frame arrives, the full 200 ms is reported.
        state.SetIterationTime(elapsed.count() / static_cast<double>(std::max<uint64_t>(frames - before, 1)));
    }
    // Streaming has to end before the library is unmapped, or its thread would run code that is
    // gone. The simulated cameras are unplugged last, when nothing uses them any more.
    bind<decltype(&Halix1_CameraStop)>(library, "Halix1_CameraStop")(id);
    bind<decltype(&Halix1_CameraUnInit)>(library, "Halix1_CameraUnInit")(id);
    dlclose(library);
    outside::usb3::unplugAllLegacyCameras();
}

// The reference figure: the driver's get and release through its function table, without the
// library, its thread or a callback. Subtracting it from the library's figure leaves roughly what
// the library adds.
void BM_DriverFrameGetAndRelease(benchmark::State& state)
{
    auto camera = outside::usb3::plugLegacyCamera("Bench", instantCamera());
    TqcamLogicDevice* device = nullptr;
    outside::usb3::legacyCreateLogicDevice("Bench", "Bench Camera@0", &device);
    device->ops->startVideo(device);
    for (auto _ : state) {
        uint8_t* frame = nullptr;
        int bytes = 0;
        HalixFrameInfo info{};
        benchmark::DoNotOptimize(device->ops->getFrame(device, &frame, &bytes, &info));
        // Inside the timed loop on purpose, since the library's figure also includes giving frames
        // back. Each frame is released before the next is fetched, so one at most is held.
        device->ops->releaseFrame(device, frame);
    }
    // Tears down in reverse order of the set-up: the stream, then the device, then the simulated
    // camera.
    device->ops->stopVideo(device);
    outside::usb3::legacyDeleteDevice(device);
    outside::usb3::unplugAllLegacyCameras();
}

}  // namespace

BENCHMARK(BM_DriverFrameGetAndRelease)->Unit(benchmark::kMicrosecond)->UseRealTime();
// The fixed count bounds the run to about 10 x 200 ms. Left to itself, the benchmark library would
// choose the count from the reported time per frame, and at 1 ms per frame it would ask for
// hundreds of iterations of 200 ms each.
BENCHMARK(BM_LibraryFramePerCallback)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(10);
BENCHMARK_MAIN();
