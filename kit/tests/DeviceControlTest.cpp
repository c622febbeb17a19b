/*
 * Drives a camera device against a simulated camera and compares the control requests it sends,
 * and the register values they leave, with literal expectations. The base fixture hands over a
 * device that is scanned but not open, so most tests open it, clear the recorded requests, act and
 * then compare. Request lists are compared as text, which makes a mismatch readable. A second
 * fixture scans the same camera through a System with an observer, to check the log lines as well.
 */
#include "DeviceTestSupport.h"

#include <cwchar>

namespace kittest {
namespace {

using outside::quessa::Request;

// The fields are direction, request code, value, index and length; false means host to device. No
// data follows, hence length 0.
Request control(std::uint16_t value)
{
    return {false, 0x01, value, 0x0F, 0};
}

// A register write travels as a request from the device: the new value and the address sit in the
// value and index fields, and one byte is asked back. That reply is what lets the fault tests
// refuse a write.
Request write(std::uint16_t address, std::uint16_t value)
{
    return {true, 0x0B, value, address, 1};
}

Request read(std::uint16_t address)
{
    return {true, 0x0A, 0, address, 3};
}

// Puts the writes particular to one speed between the three leading and two closing writes shared
// by all speeds. An empty middle still gives those five.
std::vector<Request> speedWrites(std::vector<Request> middle)
{
    std::vector<Request> writes = {write(0x10, 0x51), write(0x0B, 3), write(0x11, 0x1801)};
    writes.insert(writes.end(), middle.begin(), middle.end());
    writes.push_back(write(0x10, 0x53));
    writes.push_back(write(0x0B, 1));
    return writes;
}

std::string describe(const std::vector<Request>& requests)
{
    std::string text;
    // A line such as "out 0x01 value 0x0003 index 0x000f length 0" takes 44 characters with its
    // newline; snprintf would cut a longer one to fit.
    char line[64];
    for (const Request& r : requests) {
        std::snprintf(line, sizeof line, "%s 0x%02x value 0x%04x index 0x%04x length %u\n", r.fromDevice ? "in " : "out",
                      r.code, r.value, r.index, r.length);
        text += line;
    }
    return text;
}

// A macro rather than a function, so that a failure names the calling line and the caller can
// append its own message with <<.
#define EXPECT_REQUESTS(actual, expected) EXPECT_EQ(describe(actual), describe(expected))

using DeviceControl = CameraTest;

TEST_F(DeviceControl, OpenSendsTheStartUpSequenceOnceAndKeepsTheFirstMode)
{
    camera.clearRequests();
    ASSERT_TRUE(device->open(resolution(1)));
    // The order counts as much as the values. The window registers 0x04 and 0x03 get 1279 and 959
    // for a 1280 by 960 frame, and the seven writes from 0x10 = 0x51 to 0x0B = 1 are the same
    // block that frame speed 0 sends later.
    const std::vector<Request> expected = {
        control(1), control(0), control(1), write(0x07, 0x1F82), read(0x00), write(0x0D, 1), write(0x0D, 0),
        write(0x20, 0xC040),
        write(0x01, 54), write(0x02, 16), write(0x04, 1279), write(0x03, 959), write(0x22, 0x11), write(0x23, 0x11),
        write(0x09, 600),
        write(0x10, 0x51), write(0x0B, 3), write(0x11, 0x1801), write(0x12, 7), write(0x0A, 1), write(0x10, 0x53),
        write(0x0B, 1),
        write(0x09, 600), write(0x35, 30),
        {true, 0x11, 0, 0x24C0, 3},
    };
    EXPECT_REQUESTS(camera.requests(), expected);
    EXPECT_TRUE(device->isOpen());
    EXPECT_EQ(device->frameWidth(), 1280);
    EXPECT_EQ(device->frameHeight(), 960);

    camera.clearRequests();
    EXPECT_TRUE(device->open(resolution(0)));
    EXPECT_TRUE(camera.requests().empty());
    EXPECT_EQ(device->frameWidth(), 1280);
}

TEST_F(DeviceControl, OpenThatFailsPartWayLeavesTheCameraClosed)
{
    camera.answerStatus(2, 1);  // the first register write is refused
    EXPECT_FALSE(device->open(resolution(0)));
    EXPECT_FALSE(device->isOpen());
    EXPECT_FALSE(device->play());
    // Three control requests come first and carry no reply, so the bad status meets the fourth
    // request, the write to 0x07.
    EXPECT_EQ(camera.requests().size(), 4u) << "the sequence stops at the failed write";
    // The fault was used up by one answer, and the failed open left nothing behind that blocks a
    // new one.
    EXPECT_TRUE(device->open(resolution(0)));
}

TEST_F(DeviceControl, WindowsOfEveryModeAndNoneForAnUnknownMode)
{
    const struct {
        int index;
        std::uint16_t columns, rows, mode;
    } cases[] = {{0, 2591, 1943, 0x00}, {1, 1279, 959, 0x11}, {2, 1024, 768, 0x22}, {3, 640, 480, 0x33}};
    for (const auto& c : cases) {
        // An open device ignores a new mode, so each round needs a fresh one from a new scan.
        system.destoryDevice(0);
        int ids[4];
        ASSERT_EQ(system.scanDevice(zel::DeviceTypeQuessa, ids), 1);
        device = system.device(0);
        ASSERT_TRUE(device->open(resolution(c.index)));
        EXPECT_EQ(camera.registerValue(0x04), c.columns) << c.index;
        EXPECT_EQ(camera.registerValue(0x03), c.rows) << c.index;
        EXPECT_EQ(camera.registerValue(0x22), c.mode) << c.index;
        EXPECT_EQ(camera.registerValue(0x23), c.mode) << c.index;
    }

    system.destoryDevice(0);
    int ids[4];
    ASSERT_EQ(system.scanDevice(zel::DeviceTypeQuessa, ids), 1);
    device = system.device(0);
    // A mode byte outside the camera's list does not fail the open: the frame size comes from the
    // Resolution passed in, and registers 0x01 to 0x04 are left unwritten.
    zel::Resolution unknown = {0x44, L"800 * 600", 800, 600};
    camera.clearRequests();
    ASSERT_TRUE(device->open(unknown));
    for (const Request& request : camera.requests())
        EXPECT_FALSE(request.code == 0x0B && request.index <= 0x04 && request.index >= 0x01) << "window register written";
    EXPECT_EQ(device->frameWidth(), 800);
    EXPECT_EQ(device->frameHeight(), 600);
}

TEST_F(DeviceControl, ExposureAndGainAreClampedToTheirRanges)
{
    ASSERT_TRUE(device->open(resolution(3)));
    int min = -1, max = -1;
    device->exposureTimeRange(min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 2000);
    device->gainRange(min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 11616);
    EXPECT_EQ(device->propertyInt("ExposureTime"), 0) << "the exposure open sets is not a property";

    const struct {
        int requested;
        std::uint16_t written;
    } exposures[] = {{2500, 2000}, {-5, 0}, {800, 800}}, gains[] = {{12000, 11616}, {-1, 0}, {64, 64}};
    for (const auto& c : exposures) {
        device->setExposureTime(c.requested);
        EXPECT_EQ(camera.registerValue(0x09), c.written) << c.requested;
        EXPECT_EQ(device->exposureTime(), c.written) << c.requested;
        // The property keeps the number asked for, not the clamped one: a request of 2500 leaves
        // 2500 here but 2000 in register 0x09.
        EXPECT_EQ(device->propertyInt("ExposureTime"), c.requested);
    }
    for (const auto& c : gains) {
        device->setGain(c.requested);
        EXPECT_EQ(camera.registerValue(0x35), c.written) << c.requested;
        EXPECT_EQ(device->gain(), c.written) << c.requested;
    }
    // One failure for each getter below. Both must ask the camera, since a remembered value would
    // hide the failed read.
    camera.failRequests(2);
    EXPECT_EQ(device->exposureTime(), 0) << "a failed read gives 0";
    EXPECT_EQ(device->gain(), 0);
}

TEST_F(DeviceControl, FrameSpeedsReprogramTheClocks)
{
    ASSERT_TRUE(device->open(resolution(3)));
    // Going from speed 0 to 1 changes register 0x0A from 1 to 0, and from 1 to 2 changes 0x12 from
    // 7 to 6. Speed 3 writes neither, so they keep what the speed before it left.
    const struct {
        int speed;
        std::vector<Request> writes;
    } cases[] = {
        {0, speedWrites({write(0x12, 7), write(0x0A, 1)})},
        {1, speedWrites({write(0x12, 7), write(0x0A, 0)})},
        {2, speedWrites({write(0x12, 6), write(0x0A, 0)})},
        {3, speedWrites({})},
    };
    for (const auto& c : cases) {
        camera.clearRequests();
        device->setFrameSpeed(static_cast<zel::eFrameSpeed>(c.speed));
        EXPECT_REQUESTS(camera.requests(), c.writes) << "speed " << c.speed;
    }
}

TEST_F(DeviceControl, PlayAndStopSendOnlyTheirOwnRequests)
{
    EXPECT_FALSE(device->stop()) << "not open";
    ASSERT_TRUE(device->open(resolution(3)));
    camera.clearRequests();
    ASSERT_TRUE(device->play());
    ASSERT_TRUE(device->stop());
    ASSERT_TRUE(device->play());
    ASSERT_TRUE(device->stop());
    // One play and stop pair sends these six requests. The second pair must repeat them exactly,
    // with none of the window or clock writes that open makes.
    const std::vector<Request> cycle = {control(3), write(0x07, 0), control(0), write(0x07, 0x1F80), write(0x0D, 1),
                                        write(0x0D, 0)};
    std::vector<Request> expected = cycle;
    expected.insert(expected.end(), cycle.begin(), cycle.end());
    EXPECT_REQUESTS(camera.requests(), expected);
    EXPECT_TRUE(device->isOpen()) << "stop leaves the camera open";

    camera.failRequests(1);
    EXPECT_FALSE(device->play());
    EXPECT_FALSE(device->isPlaying());
}

TEST_F(DeviceControl, SensorAndResolutionLists)
{
    EXPECT_EQ(device->sensorList(nullptr, 10), 255);
    // The fill value marks untouched slots: with room for 300, writing ends at entry 254 and entry
    // 255 still holds 0xEEEE.
    std::vector<unsigned short> list(300, 0xEEEE);
    EXPECT_EQ(device->sensorList(list.data(), 300), 255);
    EXPECT_EQ(list[254], 254);
    EXPECT_EQ(list[255], 0xEEEE);

    zel::Resolution modes[10] = {};
    // Unlike the sensor list, a null array here gives 0 rather than the full count.
    EXPECT_EQ(device->resolutionList(nullptr, 4), 0);
    EXPECT_EQ(device->resolutionList(modes, 0), 0);
    EXPECT_EQ(device->resolutionList(modes, 2), 2);
    EXPECT_EQ(modes[2].width, 0) << "only two written";
    EXPECT_EQ(device->resolutionList(modes, 10), 4);
    // The mode byte is also what open writes to registers 0x22 and 0x23.
    const struct {
        unsigned char mode;
        const wchar_t* name;
        int width, height;
    } expected[] = {{0x00, L"2592 * 1944", 2592, 1944},
                    {0x11, L"1280 * 960", 1280, 960},
                    {0x22, L"1024 * 768", 1024, 768},
                    {0x33, L"640 * 480", 640, 480}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(modes[i].mode, expected[i].mode);
        EXPECT_STREQ(modes[i].name, expected[i].name);
        EXPECT_EQ(modes[i].width, expected[i].width);
        EXPECT_EQ(modes[i].height, expected[i].height);
    }
    EXPECT_EQ(device->maxFrameWidth(), 2592);
    EXPECT_EQ(device->maxframeHeight(), 1944);
}

// Register access through an observer that takes the lines of the kinds it asks for.
class RegisterAccess : public CameraTest {
protected:
    void SetUp() override
    {
        // The base fixture has already scanned this camera without an observer, so two devices
        // share it. The observer must be set before the second scan, because a handler keeps the
        // one present when it was created.
        CameraTest::SetUp();
        observed.setObserver(&observer);
        int ids[4];
        ASSERT_EQ(observed.scanDevice(zel::DeviceTypeAll, ids), 1);
        observedDevice = observed.device(0);
    }

    // Declared before the System, so it is destroyed after the devices that log to it.
    LineObserver observer;
    zel::System observed;
    zel::Device* observedDevice = nullptr;
};

TEST_F(RegisterAccess, ReadAndWriteWithTheirLogLines)
{
    camera.setRegisterValue(0x09, 0x1234);
    unsigned short value = 0;
    // Register access needs only a scanned device; open is not called here.
    ASSERT_TRUE(observedDevice->readSensor(0x09, value));
    EXPECT_EQ(value, 0x1234);
    ASSERT_TRUE(observedDevice->writeSensor(0x35, 0x0102));
    EXPECT_EQ(camera.registerValue(0x35), 0x0102);
    // Each access logs its transfer first and then the register line. The text is matched exactly,
    // spelling and trailing space included. A zero value prints as 000000, since printf's # flag
    // adds 0x only to non-zero numbers.
    EXPECT_EQ(observer.lines,
              (std::vector<std::wstring>{
                  L"Send Control Command : Taget: TGT_DEVICE; Request: REQ_VENDOR; Direction: DIR_FROM_DEVICE; "
                  L"ReqCode: 0x0a; Value: 000000; Index: 0x0009; bufLen: 3",
                  L"Read sensor: 0x0009 = 0x1234 (4660) ",
                  L"Send Control Command : Taget: TGT_DEVICE; Request: REQ_VENDOR; Direction: DIR_FROM_DEVICE; "
                  L"ReqCode: 0x0b; Value: 0x0102; Index: 0x0035; bufLen: 1",
                  L"Write sensor: 0x0035 = 0x0102 (258) ",
              }));

    observer.lines.clear();
    // New flags reach a handler that already exists, whereas a new observer does not. Only the
    // register line is left; the transfer line is of another kind.
    observer.setLogFlags(zel::Observer::LogSensorRead);
    ASSERT_TRUE(observedDevice->readSensor(0x09, value));
    EXPECT_EQ(observer.lines, std::vector<std::wstring>{L"Read sensor: 0x0009 = 0x1234 (4660) "});

    observer.lines.clear();
    observer.setLogFlags(0);
    ASSERT_TRUE(observedDevice->writeSensor(0x35, 1));
    EXPECT_TRUE(observer.lines.empty());
}

TEST_F(RegisterAccess, RefusedShortOrFailedRequestsFailWithoutARegisterLine)
{
    // Each fault covers two requests, one read and one write. With a short reply the camera has
    // already stored the 5 although the write reports failure; the other two faults leave the
    // register as it was.
    const struct {
        const char* name;
        std::function<void(outside::quessa::SimulatedCamera&)> fault;
        bool controlLine;           // the transfer itself succeeded
        std::uint16_t afterWrite;  // the register after the refused write
    } faults[] = {
        {"status 7", [](auto& c) { c.answerStatus(7, 2); }, true, 0x1234},
        {"short reply", [](auto& c) { c.shortenReplies(2); }, true, 5},
        {"failed transfer", [](auto& c) { c.failRequests(2); }, false, 0x1234},
    };
    camera.setRegisterValue(0x09, 0x1234);
    for (const auto& f : faults) {
        observer.lines.clear();
        f.fault(camera);
        // A failed read must leave the caller's variable alone, which this marker value shows.
        unsigned short value = 0xBEEF;
        EXPECT_FALSE(observedDevice->readSensor(0x09, value)) << f.name;
        EXPECT_EQ(value, 0xBEEF) << f.name;
        EXPECT_FALSE(observedDevice->writeSensor(0x09, 5)) << f.name;
        EXPECT_EQ(camera.registerValue(0x09), f.afterWrite) << f.name;
        camera.setRegisterValue(0x09, 0x1234);
        // Two lines are one transfer line each for the read and the write; a transfer that fails
        // logs none.
        ASSERT_EQ(observer.lines.size(), f.controlLine ? 2u : 0u) << f.name;
        for (const std::wstring& line : observer.lines)
            EXPECT_EQ(line.rfind(L"Send Control Command", 0), 0u) << f.name;
    }
}

TEST_F(RegisterAccess, HandlersKeepTheObserverTheyWereCreatedWith)
{
    observed.setObserver(nullptr);
    unsigned short value = 0;
    ASSERT_TRUE(observedDevice->readSensor(0x00, value));
    // One read gives two lines, so the old observer is still in use after being replaced by null.
    EXPECT_EQ(observer.lines.size(), 2u);
    EXPECT_TRUE(device->readSensor(0x00, value));
    EXPECT_EQ(observer.lines.size(), 2u) << "a camera scanned without an observer logs nothing";
}

} // namespace
} // namespace kittest
