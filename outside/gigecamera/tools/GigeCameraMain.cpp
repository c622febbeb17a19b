// A simulated GigE camera as a program of its own, on a network adapter (the far end of a
// veth pair in the tests):
//   GigeCamera <adapter> [--model JX472DK] [--old-firmware] [--fps 10] [--still]
//              [--packet-gap-us N] [--wire-faults] [--unit-exposure-ms 80]
// --old-firmware reports firmware 0x0002 0x010B (1024-byte packets); --still leaves the frame
// counter out of the scene; --packet-gap-us spreads each frame's packets N microseconds
// apart; --wire-faults repeats, every five frames, a frame that loses packets 20 to 23 and
// two frames with middle packets swapped (packets 10 and 11; 25 and 26, 40 and 41);
// --unit-exposure-ms is the exposure under which the scene shows at its own levels.
// Runs until SIGTERM or SIGINT.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <outside/gige/SimulatedCamera.h>
#include <yrgige/Link.h>

namespace {

using Faults = outside::gige::SimulatedCamera::FrameFaults;

volatile std::sig_atomic_t stopRequested = 0;

std::vector<Faults> wireFaults()
{
    Faults burstLoss;
    burstLoss.drop = {20, 21, 22, 23};
    Faults oneSwap;
    oneSwap.afterTheNext = {10};
    Faults twoSwaps;
    twoSwaps.afterTheNext = {25, 40};
    return {burstLoss, oneSwap, Faults{}, twoSwaps, Faults{}};
}

void requestStop(int)
{
    stopRequested = 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s <adapter> [--model M] [--old-firmware] [--fps F] [--still] [--packet-gap-us N] "
                     "[--wire-faults] [--unit-exposure-ms MS]\n",
                     argv[0]);
        return 2;
    }
    outside::gige::SimulatedCamera::Settings settings;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--model") == 0 && i + 1 < argc)
            settings.model = argv[++i];
        else if (std::strcmp(argv[i], "--old-firmware") == 0)
            settings.firmwareLow = 0x010B;
        else if (std::strcmp(argv[i], "--fps") == 0 && i + 1 < argc)
            settings.framesPerSecond = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--still") == 0)
            settings.frameCounter = false;
        else if (std::strcmp(argv[i], "--packet-gap-us") == 0 && i + 1 < argc)
            settings.packetGapMicros = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--wire-faults") == 0)
            settings.faultCycle = wireFaults();
        else if (std::strcmp(argv[i], "--unit-exposure-ms") == 0 && i + 1 < argc)
            settings.unitExposureMs = std::atof(argv[++i]);
    }
    std::shared_ptr<yrgige::Link> link = yrgige::packetCaptureNetwork()->open(argv[1]);
    if (!link) {
        std::fprintf(stderr, "GigeCamera: cannot open %s\n", argv[1]);
        return 1;
    }
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    {
        outside::gige::SimulatedCamera camera(link, settings);
        std::fprintf(stdout, "ready\n");
        std::fflush(stdout);
        while (stopRequested == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}
