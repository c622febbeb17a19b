/*
 * Runs simulated sources through the public capture interface: a test plugs a source, enumerates
 * the devices, opens one and watches the samples its callback receives. FlatSource renders frames
 * on the streaming thread and Samples collects them, each with its own mutex, as the test thread
 * reads the results meanwhile. The source registry is shared by the tests, so each device test has
 * to leave it empty for the next. The last test covers the replaceable property frame handler on
 * its own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <thread>

#include <platform/capture/CaptureDevice.h>
#include <platform/capture/SimulatedSource.h>
#include <platform/ThreadBodyFault.h>
#include <platform/ThreadStartFault.h>

using namespace platform::capture;

namespace {

const Guid kVendorSubtype{0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};

// Frames of one flat colour whose blue byte is the frame number, in every format.
class FlatSource : public SimulatedSource {
public:
    explicit FlatSource(std::optional<std::string> name) : name(std::move(name)) {}
    std::optional<std::string> friendlyName() const override { return name; }
    bool decodesOwnSubtypes() const override { return decodes; }
    std::vector<MediaFormat> formats() const override
    {
        // The first format listed is the one a newly opened device starts in. At 500 frames per
        // second a frame is due every 2 ms, which keeps the waits short.
        return {{kSubtypeRgb24, 6, 4, 6 * 3 * 4, 500.0}, {kSubtypeYuy2, 8, 4, 8 * 3 * 4, 500.0},
                {kSubtypeMjpg, 16, 8, 16 * 3 * 8, 500.0}, {kVendorSubtype, 4, 2, 4 * 3 * 2, 500.0}};
    }
    void renderFrame(const MediaFormat& format, std::uint64_t n, std::vector<std::uint8_t>& bytes) override
    {
        {
            // The streaming thread writes this while the test thread may read it through
            // requested().
            std::lock_guard<std::mutex> lock(mutex);
            requestedSubtype = format.subtype;
        }
        // Runs from 20 to 219 and then repeats: frame 0 gives 20, frame 199 gives 219 and frame
        // 200 gives 20 again.
        const auto level = static_cast<std::uint8_t>(n % 200 + 20);
        if (format.subtype == kSubtypeYuy2) {
            bytes.assign(static_cast<size_t>(format.width * 2 * format.height), 128);
            // Luma sits at the even offsets and chroma at the odd ones. With chroma left at the
            // neutral 128, each YUY2 frame is plain white, whatever its number.
            for (size_t i = 0; i < bytes.size(); i += 2)
                bytes[i] = 235;
        } else if (format.subtype == kSubtypeMjpg) {
            const cv::Mat grey(format.height, format.width, CV_8UC3, cv::Scalar(level, level, level));
            cv::imencode(".jpg", grey, bytes);
        } else {
            // Serves the vendor subtype too, since the device asks a source that decodes it for
            // RGB24 instead. The row padding is filled along with the pixels.
            bytes.assign(static_cast<size_t>(dibStride(format.width) * format.height), level);
        }
    }
    Guid requested()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return requestedSubtype;
    }
    std::optional<std::string> name;
    // A plain flag without a lock, so a test sets it before the device is opened.
    bool decodes = true;
    std::mutex mutex;  // guards requestedSubtype
    Guid requestedSubtype{};
};

// Collects the samples a device hands on.
struct Samples {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::vector<std::uint8_t>> received;

    // The callback keeps a pointer to this object, so the device must be stopped or lose its
    // callback before the Samples goes away. That matters in these tests, where the Samples is
    // declared after the device and is therefore destroyed first.
    SampleCallback callback()
    {
        return [this](double, const Sample& sample) {
            std::lock_guard<std::mutex> lock(mutex);
            // The bytes are copied because the sample merely points at them, and the device uses
            // its buffers again for the next frame.
            received.emplace_back(sample.data, sample.data + sample.length);
            arrived.notify_all();
        };
    }
    bool waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Returns as soon as enough samples are there, including ones that came before the call;
        // the 20 seconds only limit how long a failing test hangs.
        return arrived.wait_for(lock, std::chrono::seconds(20), [&] { return received.size() >= count; });
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received.size();
    }
};

class SimulatedDevice : public ::testing::Test {
protected:
    // Also runs after a failed assertion, so a source left plugged cannot become the first device
    // of the next test.
    void TearDown() override { SimulatedSources::instance().unplugAll(); }

    std::unique_ptr<CaptureDevice> openOnly(std::shared_ptr<FlatSource> source)
    {
        SimulatedSources::instance().plug(source);
        const std::vector<DeviceMoniker> devices = enumerateVideoInputDevices();
        // Takes the first entry, which is the source just plugged as long as the registry was
        // empty before; hence tests that open devices in a loop unplug after each round.
        return devices.empty() ? nullptr : devices.front().open();
    }
};

}  // namespace

TEST_F(SimulatedDevice, EnumerationListsSourcesInOrderWithUnreadableNames)
{
    SimulatedSources::instance().plug(std::make_shared<FlatSource>("Cam"));
    SimulatedSources::instance().plug(std::make_shared<FlatSource>(std::nullopt));
    SimulatedSources::instance().plug(std::make_shared<FlatSource>("Cam"));
    const std::vector<DeviceMoniker> devices = enumerateVideoInputDevices();
    // More than three entries are allowed, but the plugged sources must come first and in the
    // order they were plugged.
    ASSERT_GE(devices.size(), 3u);
    EXPECT_EQ(devices[0].friendlyName, std::optional<std::string>("Cam"));
    EXPECT_FALSE(devices[1].friendlyName.has_value());
    EXPECT_EQ(devices[2].friendlyName, std::optional<std::string>("Cam"));
    // The third entry shares its name with the first and still has a moniker of its own to open.
    const std::unique_ptr<CaptureDevice> device = devices[2].open();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->friendlyName(), "Cam");
}

TEST_F(SimulatedDevice, StreamConfigurationTakesOnlyOfferedFormats)
{
    auto source = std::make_shared<FlatSource>("Cam");
    std::unique_ptr<CaptureDevice> device = openOnly(source);
    ASSERT_NE(device, nullptr);
    MediaFormat format;
    ASSERT_TRUE(device->currentFormat(format));
    EXPECT_TRUE(format.sameKind({kSubtypeRgb24, 6, 4}));
    EXPECT_EQ(device->formats().size(), 4u);
    // An offered subtype in a size that is not offered; the next line tries an offered size in a
    // subtype that is not.
    EXPECT_FALSE(device->setFormat({kSubtypeRgb24, 640, 480}));
    EXPECT_FALSE(device->setFormat({kSubtypeRgb32, 6, 4}));
    // A refused request must leave the earlier format in force.
    ASSERT_TRUE(device->currentFormat(format));
    EXPECT_TRUE(format.sameKind({kSubtypeRgb24, 6, 4}));
    EXPECT_TRUE(device->setFormat({kSubtypeYuy2, 8, 4}));
    ASSERT_TRUE(device->currentFormat(format));
    EXPECT_TRUE(format.sameKind({kSubtypeYuy2, 8, 4}));
}

// Whatever the device sends, the callback gets RGB24: bottom-up rows padded to 4 bytes.
TEST_F(SimulatedDevice, EveryFormatReachesTheCallbackAsRgb24)
{
    const struct {
        MediaFormat format;
        // The subtype the source should be asked to render. For the vendor subtype that is RGB24,
        // because this source decodes it itself.
        Guid rendered;
    } cases[] = {{{kSubtypeRgb24, 6, 4}, kSubtypeRgb24},
                 {{kSubtypeYuy2, 8, 4}, kSubtypeYuy2},
                 {{kSubtypeMjpg, 16, 8}, kSubtypeMjpg},
                 {{kVendorSubtype, 4, 2}, kSubtypeRgb24}};
    for (const auto& c : cases) {
        auto source = std::make_shared<FlatSource>("Cam");
        std::unique_ptr<CaptureDevice> device = openOnly(source);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->setFormat(c.format));
        Samples samples;
        device->setSampleCallback(samples.callback());
        ASSERT_TRUE(device->run());
        ASSERT_TRUE(samples.waitFor(2)) << guidText(c.format.subtype);
        // Stopping joins the streaming thread, so samples.received can be read below without its
        // mutex.
        device->stop();
        EXPECT_EQ(source->requested(), c.rendered);
        // A 6 x 4 frame has 18-byte rows padded to 20, so each sample has 80 bytes.
        EXPECT_EQ(samples.received.front().size(), static_cast<size_t>(dibStride(c.format.width) * c.format.height));
        SimulatedSources::instance().unplugAll();
    }
}

// The layer converts YUY2 and MJPG; a subtype it does not know comes as RGB24 only from a
// device that decodes it itself.
TEST_F(SimulatedDevice, OnlyAVendorSubtypeWithoutItsDecoderDeliversNoRgb24)
{
    // The two vendor rows differ in the decodes flag alone, and just the one without a decoder
    // fails to deliver. The other subtypes deliver with the flag off, as their conversion does not
    // need the source's decoder.
    const struct {
        MediaFormat format;
        bool decodes;
        bool delivers;
    } cases[] = {{{kSubtypeRgb24, 6, 4}, false, true},  {{kSubtypeYuy2, 8, 4}, false, true},
                 {{kSubtypeMjpg, 16, 8}, false, true},  {{kVendorSubtype, 4, 2}, true, true},
                 {{kVendorSubtype, 4, 2}, false, false}};
    for (const auto& c : cases) {
        auto source = std::make_shared<FlatSource>("Cam");
        source->decodes = c.decodes;
        std::unique_ptr<CaptureDevice> device = openOnly(source);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->setFormat(c.format));
        EXPECT_EQ(device->deliversRgb24(), c.delivers) << guidText(c.format.subtype) << " decodes " << c.decodes;
        SimulatedSources::instance().unplugAll();
    }
}

TEST_F(SimulatedDevice, NoCallbackRunsAfterItIsRemovedOrTheDeviceStopped)
{
    std::unique_ptr<CaptureDevice> device = openOnly(std::make_shared<FlatSource>("Cam"));
    ASSERT_NE(device, nullptr);
    Samples samples;
    device->setSampleCallback(samples.callback());
    ASSERT_TRUE(device->run());
    ASSERT_TRUE(samples.waitFor(3));
    device->setSampleCallback({});
    // The count is final as soon as the callback is removed, so setSampleCallback() may not return
    // while a delivery is still under way.
    const size_t afterRemoval = samples.count();
    // Some 15 frames fall due in this time at 500 per second, so a callback still in use would
    // show.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(samples.count(), afterRemoval);

    device->setSampleCallback(samples.callback());
    // The stream went on without a callback, so setting one again brings samples without another
    // run().
    ASSERT_TRUE(samples.waitFor(afterRemoval + 2));
    EXPECT_TRUE(device->pause());
    // The sample whose delivery had begun may still come, however late; no other.
    const size_t mostWhilePaused = samples.count() + 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_LE(samples.count(), mostWhilePaused);
    // Running a paused device resumes it.
    ASSERT_TRUE(device->run());
    ASSERT_TRUE(samples.waitFor(samples.count() + 2));
    EXPECT_TRUE(device->stop());
    // Unlike after a pause, no extra sample is allowed here, because stop() joins the streaming
    // thread before it returns.
    const size_t afterStop = samples.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(samples.count(), afterStop);
}

// A stream whose thread cannot start fails its run, and one whose thread runs out of memory
// on its way ends; either way the device runs again.
TEST_F(SimulatedDevice, AStreamWhoseThreadCannotStartOrFailsRunsAgain)
{
    std::unique_ptr<CaptureDevice> device = openOnly(std::make_shared<FlatSource>("Cam"));
    ASSERT_NE(device, nullptr);
    Samples samples;
    device->setSampleCallback(samples.callback());
    {
        // The inner scope ends the fault before the device is run again.
        platform::ThreadStartFault fault;
        EXPECT_FALSE(device->run());
    }
    {
        platform::ThreadBodyFault fault;
        ASSERT_TRUE(device->run());
        EXPECT_EQ(fault.failedBodies(), 1);
    }
    // Neither attempt may have handed on a sample, so those counted below come from the new
    // stream.
    EXPECT_EQ(samples.count(), 0U);
    // A run while the failed thread is ending still counts it as running; one after starts anew.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (samples.count() < 2 && std::chrono::steady_clock::now() < deadline) {
        // run() also succeeds on a stream that is already going, so the loop may call it until
        // samples arrive.
        ASSERT_TRUE(device->run());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(samples.count(), 2U) << "no samples after the failed stream";
    EXPECT_TRUE(device->stop());
}

TEST_F(SimulatedDevice, AnUnpluggedSourceCannotBeOpened)
{
    auto source = std::make_shared<FlatSource>("Cam");
    SimulatedSources::instance().plug(source);
    const std::vector<DeviceMoniker> devices = enumerateVideoInputDevices();
    ASSERT_FALSE(devices.empty());
    SimulatedSources::instance().unplugAll();
    // With the registry emptied, this drops the test's own reference too. A null result below
    // therefore shows that a moniker does not keep its source alive.
    source.reset();
    EXPECT_EQ(devices.front().open(), nullptr);
}

TEST(PropertyFrame, TheDefaultHandlerReturnsAtOnceAndAHandlerCanReplaceIt)
{
    PropertyFrame frame;
    frame.caption = "Cam";
    frame.pages = {"Video Proc Amp"};
    EXPECT_EQ(showPropertyFrame(frame), 0);
    std::string seen;
    // The handler captures a local variable by reference, so the previous one has to be put back
    // before the test ends.
    PropertyFrameHandler previous = setPropertyFrameHandler([&](const PropertyFrame& shown) {
        seen = shown.caption;
        return 7;
    });
    // The 7 shows that the handler's own result is passed back to the caller.
    EXPECT_EQ(showPropertyFrame(frame), 7);
    EXPECT_EQ(seen, "Cam");
    setPropertyFrameHandler(previous);
}
