// The display road of a cooled camera at its full size: the simulated 0x40500 sends
// 2560 x 1920 frames at its own pace (speed-up 1, so the camera's time is the real time)
// into Cryocam, loaded from bin/Device by the host's loader, whose frames the host's
// window shows. Each run is 10 s of live view; counters:
// - sent: frames the camera sent;
// - delivered: frames the plug-in counted;
// - shown: frames the host's camera session showed;
// - shownRatio: shown / sent;
// - guiMsPerShown: the host's GUI thread's CPU time per frame shown (milliseconds).
// LiveView_afterReadErrors fails 8 stream reads first and counts the 10 s after them.
#include "CooledTestHost.h"
#include "TestStateRoot.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include <Base/CameraDeviceInterface.h>
#include <Gui/CameraSession.h>

namespace {

constexpr std::uint32_t kType = 0x40500;
constexpr QSize kFullSize(2560, 1920);
constexpr int kLiveViewMs = 10000;
constexpr int kReadErrors = 8;

// The host's application, made when a benchmark first runs (listing the benchmarks starts
// no window system) and ended by main.
std::unique_ptr<QApplication> application;

void startApplication()
{
    if (application) return;
    static int argc = 1;
    static char name[] = "cooled_device_bench";
    static char* argv[] = {name, nullptr};
    application = std::make_unique<QApplication>(argc, argv);
}

double threadCpuMs()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// Runs the host's event loop for the time given.
void showFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The cooled camera open at its full size in the host's window, showing frames.
class FullSizeLiveView {
public:
    FullSizeLiveView()
    {
        startApplication();
        camera = CooledTest::plugCamera(kType);
        camera->setSpeedUp(1.0);
        QVariantMap profile = CooledTest::quickProfile(kType);
        profile.insert(QStringLiteral("Resolution"), 0);  // 2560 x 1920
        CooledTest::writeProfileFile(kType, profile);
        host = std::make_unique<CooledTest::Host>();
        const QStringList names = host->scan();
        if (names.size() != 1 || !host->open(names[0])) {
            failure = "the camera did not open";
            return;
        }
        name = names[0];
        if (host->nextFrame(2).size() != kFullSize) failure = "no 2560 x 1920 frame was shown";
    }

    const char* error() const { return failure; }
    outside::cooled::SimulatedUsbCamera& simulated() { return *camera; }
    CooledTest::Host& window() { return *host; }

    struct Counts {
        double sent, delivered, shown;
    };
    Counts counts() const
    {
        return {double(camera->framesSent()), double(host->device()->frames(name)),
                double(host->window().cameraSession()->framesShown())};
    }

private:
    std::unique_ptr<outside::cooled::SimulatedUsbCamera> camera;
    std::unique_ptr<CooledTest::Host> host;
    QString name;
    const char* failure = nullptr;
};

// Shows frames for the live-view time and reports what came, as counters.
void reportLiveView(benchmark::State& state, FullSizeLiveView& view)
{
    for (auto _ : state) {
        const FullSizeLiveView::Counts before = view.counts();
        const double cpuBefore = threadCpuMs();
        showFor(kLiveViewMs);
        const double guiMs = threadCpuMs() - cpuBefore;
        const FullSizeLiveView::Counts after = view.counts();
        const double sent = after.sent - before.sent;
        const double shown = after.shown - before.shown;
        state.counters["sent"] = sent;
        state.counters["delivered"] = after.delivered - before.delivered;
        state.counters["shown"] = shown;
        state.counters["shownRatio"] = sent > 0 ? shown / sent : 0;
        state.counters["guiMsPerShown"] = shown > 0 ? guiMs / shown : 0;
        if (shown == 0) state.SkipWithError("no frame was shown: capture stopped");
    }
}

void LiveView_fullSize(benchmark::State& state)
{
    FullSizeLiveView view;
    if (view.error() != nullptr) {
        state.SkipWithError(view.error());
        return;
    }
    reportLiveView(state, view);
}

void LiveView_afterReadErrors(benchmark::State& state)
{
    FullSizeLiveView view;
    if (view.error() != nullptr) {
        state.SkipWithError(view.error());
        return;
    }
    // Each frame the camera sends takes one of the failures, so the errors are all in once
    // that many more frames were sent.
    const std::uint32_t sentBefore = view.simulated().framesSent();
    view.simulated().failNextReads(kReadErrors);
    if (!view.window().waitFor([&] { return view.simulated().framesSent() >= sentBefore + kReadErrors + 1; })) {
        state.SkipWithError("the camera did not send the frames that carry the read errors");
        return;
    }
    reportLiveView(state, view);
}

BENCHMARK(LiveView_fullSize)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(LiveView_afterReadErrors)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

// The host's widgets on Qt's offscreen platform, with machine state in a temporary folder.
int main(int argc, char** argv)
{
    ovik::testing::TestStateRoot stateRoot;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    application.reset();
    return 0;
}
