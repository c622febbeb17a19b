#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include <platform/capture/CaptureDevice.h>

namespace CameraDevice {

class SampleGrabberCallback;
class StreamCameraDevice;

// Results in the manner of an HRESULT: 0 success, negative failure.
inline constexpr int kResultOk = 0;
inline constexpr int kResultFailed = static_cast<int>(0x80004005u);
inline constexpr int kResultNoInterface = static_cast<int>(0x80004002u);

// The capture record of one listed video-input device: the capture device in a graph
// with the sample grabber (its frame callback) and a null renderer. Built and run on the
// GUI thread; samples arrive on the device's streaming thread. Every step reports on
// standard output.
class CaptureGraph {
public:
    CaptureGraph(StreamCameraDevice* owner, const QString& displayName);
    // Stops the graph, removes the callback and frees everything, reporting each step.
    ~CaptureGraph();
    CaptureGraph(const CaptureGraph&) = delete;
    CaptureGraph& operator=(const CaptureGraph&) = delete;

    int setupGraph();
    int buildGraph();
    int runGraph();
    int stopGraph();
    int teardownGraph();

    bool isRunning() const { return running; }
    const QString& deviceName() const { return name; }
    platform::capture::CaptureDevice* captureFilter() const { return captureDevice.get(); }
    bool hasStreamConfig() const { return streamConfig; }
    SampleGrabberCallback* frameCallback() const { return callback.get(); }
    int frameWidth() const { return width; }
    int frameHeight() const { return height; }
    // Removes the callback from the grabber and stops the device without a report, so
    // no sample arrives any more (before the owner takes its lock to release the graph).
    void quiesce();

    // The owner's frame counters, under its mutex.
    long frameCount = 0;
    QElapsedTimer clock;
    QList<qint64> arrivalTimes;

private:
    bool findCaptureFilter();
    bool tryProfileFormat();
    bool setSizeAndSubtype(int tryWidth, int tryHeight, int subtypeIndex);
    void rememberFormat();
    void setupSize(int newWidth, int newHeight);
    void removeDownstream();
    void removeAllFilters();
    void connectCallback();
    void disconnectCallback();

    StreamCameraDevice* const owner;
    const QString name;
    int width = 0;
    int height = 0;
    bool graphCreated = false;  // builder, graph and media control
    std::unique_ptr<platform::capture::CaptureDevice> captureDevice;
    bool streamConfig = false;
    std::optional<platform::capture::MediaFormat> mediaType;
    bool grabberFilter = false;
    bool grabber = false;
    bool nullRenderer = false;
    QStringList graphFilters;  // the names of the filters in the graph
    bool downstreamConnected = false;  // capture filter, grabber and renderer
    bool running = false;
    bool frameSizeSet = false;
    bool setupStarted = false;
    const int deviceNumber = -1;
    std::unique_ptr<SampleGrabberCallback> callback;
};

}  // namespace CameraDevice
