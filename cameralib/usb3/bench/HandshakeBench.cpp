// The new model's frame hand-shake: a simulated driver that delivers frames back to back
// without drawing them, and a frame callback that only counts; beside it, a bare round trip
// of two threads through two events. Per frame the driver's call
// waits for the grab thread to run the callback; the time of that call is the hand-shake's
// cost, and every delivered frame must reach the callback.

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <outside/usb3/NewModelCamera.h>
#include <platform/Event.h>
#include <vantri/CameraApi.h>

namespace fs = std::filesystem;

namespace {

std::atomic<uint64_t> callbacks{0};

int countFrame(int, unsigned char*, HalixFrameInfo*)
{
    ++callbacks;
    return 1;
}

outside::usb3::NewModelCameraConfig backToBackCamera(int width, int height)
{
    outside::usb3::NewModelCameraConfig config;
    config.friendlyName = "Bench Camera@0";
    config.creationText = "bench-0";
    config.maxWidth = width;
    config.maxHeight = height;
    config.quickRoi = {{width, height, 0, 0}, {width, height, 0, 0}};
    config.framePeriodMs = 0;
    config.renderEachFrame = false;
    config.timeCallbacks = true;
    return config;
}

// The library in a folder of its own beside the simulated new-model driver.
void* loadLibrary()
{
    const fs::path folder = fs::temp_directory_path() / "vantri-handshake-bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::create_symlink(USB3_TEST_MODULE_DIR "/Sim.tqcam.dll", folder / "Sim.tqcam.dll");
    fs::create_symlink(VANTRI_LIBRARY_PATH, folder / "libVANTRI_VORERE.so");
    return dlopen((folder / "libVANTRI_VORERE.so").c_str(), RTLD_NOW | RTLD_LOCAL);
}

template <typename Function>
Function bind(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

double percentile(std::vector<uint64_t> values, double fraction)
{
    if (values.empty())
        return 0;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return static_cast<double>(values[at]);
}

void BM_NewModelHandshake(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    auto camera = outside::usb3::plugNewCamera("Sim", backToBackCamera(width, height));
    void* library = loadLibrary();
    if (!library) {
        state.SkipWithError(dlerror());
        return;
    }
    HalixDeviceInfo list[1]{};
    int count = 1;
    bind<decltype(&CameraGetDevList)>(library, "CameraGetDevList")(list, &count);
    int id = 0;
    if (bind<decltype(&CameraInit)>(library, "CameraInit")(countFrame, "Bench Camera@0", nullptr, &id) != 1) {
        state.SkipWithError("the camera does not open");
        return;
    }
    callbacks = 0;
    bind<decltype(&CameraPlay)>(library, "CameraPlay")(id);
    // The driver draws its frame once, before the first delivery.
    for (int waited = 0; callbacks == 0 && waited < 3000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    double streamed = 0;
    uint64_t streamedFrames = 0;
    // Each iteration streams for a while; its time is that of one frame.
    for (auto _ : state) {
        const uint64_t before = callbacks;
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        const uint64_t frames = callbacks - before;
        streamed += elapsed.count();
        streamedFrames += frames;
        state.SetIterationTime(elapsed.count() / static_cast<double>(std::max<uint64_t>(frames, 1)));
    }
    // Paused, the driver delivers nothing more and both counts stand still.
    bind<decltype(&CameraPause)>(library, "CameraPause")(id);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint64_t delivered = camera->rawCallbacks();
    const uint64_t received = callbacks;
    const std::vector<uint64_t> times = camera->callbackNanoseconds();
    bind<decltype(&CameraStop)>(library, "CameraStop")(id);
    bind<decltype(&CameraUnInit)>(library, "CameraUnInit")(id);
    dlclose(library);
    outside::usb3::unplugAllNewCameras();

    state.counters["handshake_median_us"] = percentile(times, 0.5) / 1000.0;
    state.counters["handshake_p99_us"] = percentile(times, 0.99) / 1000.0;
    state.counters["frames_per_s"] = static_cast<double>(streamedFrames) / streamed;
    state.counters["delivered"] = static_cast<double>(delivered);
    state.counters["lost"] = static_cast<double>(delivered - received);
}

// The floor of any hand-shake between two threads: one event each way per round.
void BM_EventRoundTrip(benchmark::State& state)
{
    platform::Event there(platform::Event::Reset::Auto);
    platform::Event back(platform::Event::Reset::Auto);
    std::atomic<bool> running{true};
    std::thread partner([&] {
        while (true) {
            there.wait();
            if (!running)
                break;
            back.set();
        }
    });
    for (auto _ : state) {
        there.set();
        back.wait();
    }
    running = false;
    there.set();
    partner.join();
}

}  // namespace

BENCHMARK(BM_EventRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_NewModelHandshake)
    ->Args({640, 480})
    ->Args({2592, 1944})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK_MAIN();
