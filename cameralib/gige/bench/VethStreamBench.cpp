// Ten seconds of streaming over a veth pair from the simulated camera program at a set frame
// rate: frames delivered per second, packets lost and the capture thread's processor time.
// Needs root (network namespaces); reports nothing otherwise.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <yrgige/Link.h>
#include <yrgige/YRGigE_WP.h>

#include "VethPair.h"

namespace {

// Runs the simulated camera at the far end of a veth pair, captures from it through the public YR_
// functions and reports what arrived. The frame callback adds to an atomic counter, which the
// benchmark reads while capture goes on. Frames, losses and processor time are each taken as the
// difference of two readings around the ten measured seconds, so totals left from an earlier run
// do not matter.
std::atomic<int> delivered{0};

void countFrame(YR_FrameInfo* info)
{
    // A callback without image data does not count as a delivered frame.
    if (info->data != nullptr)
        ++delivered;
}

// User and system time of the thread named "gige-capture", in seconds.
double captureThreadSeconds()
{
    DIR* tasks = opendir("/proc/self/task");
    double seconds = 0;
    // When the directory cannot be opened the loop does not run, and the result is 0, as it is
    // when no thread has the name.
    while (dirent* entry = tasks != nullptr ? readdir(tasks) : nullptr) {
        const std::string base = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::getline(std::ifstream(base + "/comm"), name);
        if (name != "gige-capture")
            continue;
        std::string stat;
        std::getline(std::ifstream(base + "/stat"), stat);
        // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        unsigned long ticks[2] = {};
        // The first field read is number 3; 14 goes to ticks[0] and 15 to ticks[1].
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i >= 14)
                ticks[i - 14] = std::stoul(field);
        // The kernel counts in clock ticks: at 100 ticks a second, 30 user and 20 system ticks
        // give 0.5 s.
        seconds = double(ticks[0] + ticks[1]) / double(sysconf(_SC_CLK_TCK));
    }
    if (tasks != nullptr)
        closedir(tasks);
    return seconds;
}

void streamOverVeth(benchmark::State& state)
{
    const double rate = double(state.range(0));
    if (!ovik::testing::vethUnavailableReason().empty()) {
        state.SkipWithError(ovik::testing::vethUnavailableReason().c_str());
        return;
    }
    ovik::testing::VethPair pair(120);
    if (!pair.create()) {
        state.SkipWithError(pair.error().c_str());
        return;
    }
    // Set before the device is opened, so that opening already goes through the veth pair.
    yrgige::setNetwork(yrgige::packetCaptureNetwork());
    pair.startPeerProgram({GIGE_CAMERA_PROGRAM, ovik::testing::VethPair::kPeerName, "--model", "JX472DK", "--fps",
                           std::to_string(rate), "--still"});
    bool opened = false;
    // The camera program needs time to start: up to 50 attempts with 100 ms after each failed one,
    // about 5 s besides the calls themselves.
    for (int attempt = 0; attempt < 50 && !opened; ++attempt) {
        opened = YR_OpenDevice(0) == YR_SUCCESS;
        if (!opened)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!opened || YR_DevCapInit(0, nullptr) != YR_SUCCESS) {
        state.SkipWithError("the simulated camera did not answer");
        return;
    }
    YR_SetImageMirror(0, 0);
    YR_SetCallBack(countFrame, 0);
    for (auto _ : state) {
        YR_StartCapture(0);
        std::this_thread::sleep_for(std::chrono::seconds(1));  // the first frames after the settings
        const int startFrames = delivered;
        int frames = 0, lostStart = 0, damagedStart = 0;
        YR_GetTestInfo(&frames, &lostStart, &damagedStart, 0);
        const double cpuStart = captureThreadSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        // Measured rather than taken as 10, since a sleep may last longer.
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = captureThreadSeconds() - cpuStart;
        int lost = 0, damaged = 0;
        YR_GetTestInfo(&frames, &lost, &damaged, 0);
        // Only this time counts for the benchmark, so the settling second is left out.
        state.SetIterationTime(elapsed);
        state.counters["delivered_fps"] = (delivered - startFrames) / elapsed;
        state.counters["packets_lost"] = lost - lostStart;
        state.counters["frames_damaged"] = damaged - damagedStart;
        // Share of one processor: 0.5 s over 10 s is 5 percent.
        state.counters["capture_cpu_percent"] = 100.0 * cpu / elapsed;
        YR_StopCapture(0);
    }
    YR_SetCallBack(nullptr, 0);
    YR_CloseDevice(0);
    yrgige::setNetwork(nullptr);
}
// One iteration for each frame rate, because the library would otherwise choose the number of
// ten-second runs itself.
BENCHMARK(streamOverVeth)->Arg(10)->Arg(30)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
