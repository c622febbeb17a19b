/*
 * Exercises device scanning, product information and typed key/value storage, with simulated USB
 * cameras in place of hardware. A simulated camera has to be plugged before a scan can find it,
 * and the scan makes the Device that is then fetched by id, opened and played. The simulated
 * cameras record the requests they receive, which shows which device a call really reached. The
 * property tests use the device of the shared camera fixture, while the Parameters tests need no
 * device.
 */
#include "DeviceTestSupport.h"

#include <zel/parameters.h>

#include <cctype>
#include <cstring>
#include <string>

namespace kittest {
namespace {

using outside::quessa::CameraOptions;
using outside::quessa::SimulatedCamera;

// Differs from the default camera options in product id and product name, so a scan counts it but
// does not list it as a camera.
CameraOptions otherProduct()
{
    CameraOptions options;
    options.productId = 0x1004;
    options.product = L"Other USB device";
    return options;
}

TEST(SystemScan, FindsOnlyTheCameraAndReportsEveryDeviceOnTheDriver)
{
    zel::System system;
    // -7 marks entries the scan has not written. With nothing plugged in, the array must stay
    // untouched.
    int ids[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
    EXPECT_EQ(system.scanDevice(zel::DeviceTypeAll, ids), 0);
    EXPECT_EQ(ids[0], -7);

    // Only the product name differs from the default options, and that alone keeps the device out
    // of the ids.
    CameraOptions renamed;
    renamed.product = L"QUESSA USB2.0 Camera ";
    SimulatedCamera camera(0), other(1, otherProduct()), lookalike(2, renamed);
    camera.plug();
    other.plug();
    lookalike.plug();
    // The return value counts all devices on the driver, not the ids filled in: 3 here, with a
    // single id written.
    EXPECT_EQ(system.scanDevice(zel::DeviceTypeAll, ids), 3);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], -7) << "one camera among three devices";
    zel::Device* device = system.device(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->id(), 0);
    EXPECT_EQ(device->type(), zel::DeviceTypeQuessa);
    EXPECT_EQ(system.device(1), nullptr);

    ids[0] = -7;
    // The type filter affects only the ids; the count is still 3.
    EXPECT_EQ(system.scanDevice(static_cast<zel::eDeviveType>(5), ids), 3);
    EXPECT_EQ(ids[0], -7) << "a type the camera is not";
    EXPECT_EQ(system.scanDevice(zel::DeviceTypeQuessa, ids), 3);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(system.device(0), device) << "a second scan keeps the Device of the first";
}

// The camera keeps streaming while another scan opens every device on the driver in turn,
// ending on another device: the camera's requests still reach the camera, none the other
// device.
TEST(SystemScan, RescanningLeavesAStreamingCameraAlone)
{
    SimulatedCamera camera(0), other(1, otherProduct());
    camera.plug();
    other.plug();
    camera.setSpeedUp(50);
    zel::System system;
    int ids[4];
    ASSERT_EQ(system.scanDevice(zel::DeviceTypeAll, ids), 2);
    zel::Device* device = system.device(0);
    ASSERT_NE(device, nullptr);
    zel::Resolution modes[4];
    device->resolutionList(modes, 4);
    ASSERT_TRUE(device->open(modes[3]));
    FrameCollector collector;
    device->setFrameCallback(&FrameCollector::receive, &collector);
    ASSERT_TRUE(device->play());
    // The scan ended on the other device: a camera that borrowed the scan's connection has
    // lost its stream already.
    ASSERT_TRUE(waitUntil([&] { return collector.count() >= 2; })) << "no frames after the scan that found the camera";

    for (int scan = 0; scan < 3; ++scan)
        ASSERT_EQ(system.scanDevice(zel::DeviceTypeAll, ids), 2);
    // Taken after the scans, so the three further frames must have arrived once scanning was over
    // and cannot be left from before.
    const std::size_t before = collector.count();
    EXPECT_TRUE(waitUntil([&] { return collector.count() >= before + 3; })) << "the stream stopped after a scan";
    EXPECT_TRUE(device->isPlaying());
    // Empties both request records while the stream runs, so the register read below must be the
    // single entry on the camera and leave none on the other device.
    camera.clearRequests();
    other.clearRequests();
    unsigned short value = 0;
    EXPECT_TRUE(device->readSensor(0x00, value));
    EXPECT_EQ(value, 0x1801);
    EXPECT_EQ(camera.requests().size(), 1U) << "the register read did not reach the camera";
    EXPECT_TRUE(other.requests().empty()) << "the camera's request went to the device the scan opened last";
    EXPECT_TRUE(device->stop());
}

// An unknown id leaves the existing Device alone, and destroying the same id twice is harmless. A
// later scan makes the Device again, even when it is given no array for ids.
TEST(SystemScan, DestroyingUnknownIdsDoesNothing)
{
    SimulatedCamera camera(0);
    camera.plug();
    zel::System system;
    int ids[2];
    system.scanDevice(zel::DeviceTypeAll, ids);
    system.destoryDevice(5);
    EXPECT_NE(system.device(0), nullptr);
    system.destoryDevice(0);
    EXPECT_EQ(system.device(0), nullptr);
    system.destoryDevice(0);
    EXPECT_EQ(system.scanDevice(zel::DeviceTypeAll, nullptr), 1) << "no room for ids: the count only";
    EXPECT_NE(system.device(0), nullptr);
}

TEST(SystemInfo, ProductInfoFillsEveryField)
{
    zel::ProductInfo info;
    // Fills the struct with a non-zero byte first, so anything productInfo leaves unset shows up
    // in the checks below.
    std::memset(&info, 'x', sizeof info);
    zel::System().productInfo(info);
    EXPECT_STREQ(info.name, "Ovik Development Kit(ZEL)");
    EXPECT_STREQ(info.version, "V2013.0");
    // The compiler's build date, "Mmm dd yyyy".
    const std::string date = info.date;
    ASSERT_EQ(date.size(), 11u) << date;
    EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(date.substr(0, 3)), std::string::npos) << date;
    // Index 5 is the last digit of the day. Index 4 is not checked, as the date pads days below 10
    // with a space, as in "Jan  5 2025".
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(date[5])) && date[6] == ' ') << date;
    EXPECT_GE(std::stoi(date.substr(7)), 2024) << date;
    for (const char* field : {info.name, info.version, info.date}) {
        // Starts at the terminator: each 256-byte field must be zero from there to its end, with
        // no 'x' left over.
        for (std::size_t i = std::strlen(field); i < 256; ++i)
            ASSERT_EQ(field[i], '\0');
    }
}

using DeviceProperties = CameraTest;

TEST_F(DeviceProperties, EachSetterReplacesTheValueAndReadsOfOtherTypesGiveTheDefault)
{
    device->setProperty("k", 5);
    EXPECT_EQ(device->propertyInt("k"), 5);
    device->setProperty("k", 2.5);
    EXPECT_EQ(device->propertyDouble("k"), 2.5);
    // The stored 2.5 is not converted to 2; a read under the wrong type gives the default.
    EXPECT_EQ(device->propertyInt("k"), 0) << "a double read as int";
    device->setProperty("k", "text");
    char buffer[8] = "unset";
    device->propertyString("k", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "text");
    EXPECT_EQ(device->propertyDouble("k"), 0.0);

    char untouched[8] = "unset";
    device->propertyString("absent", untouched, sizeof untouched);
    device->propertyString("K", untouched, sizeof untouched);
    EXPECT_STREQ(untouched, "unset") << "absent keys and keys of another case leave the buffer";
    EXPECT_EQ(device->propertyInt("absent"), 0);
    device->setProperty("long", "a longer text");
    char small[5] = "....";
    // Room for 4 bytes means three characters and the terminator.
    device->propertyString("long", small, 4);
    EXPECT_STREQ(small, "a l") << "cut to the room and terminated";
    // With a size of 0 nothing may be written, not even a terminator, so the earlier text remains.
    device->propertyString("long", small, 0);
    EXPECT_STREQ(small, "a l");
}

// Parameters of every type, and reads of a key under another type.
TEST(Parameters, TypedValuesUnderCaseSensitiveKeys)
{
    zel::Parameters p;
    p.setParameter("on", true);
    p.setParameter("off", false);
    p.setParameter("count", 3);
    // Too large for a 32-bit int, so it has to be kept as unsigned. Read as int further down it
    // gives 0, not a wrapped negative number.
    p.setParameter("big", 4000000000u);
    p.setParameter("ratio", 0.25);
    p.setParameter("name", "probe");
    p.setParameter("Count", -9);

    EXPECT_TRUE(p.parameterBool("on"));
    // Bool and int are the exception to strict typing: a bool reads as 1 or 0 through
    // parameterInt.
    EXPECT_EQ(p.parameterInt("on"), 1);
    EXPECT_FALSE(p.parameterBool("off"));
    EXPECT_EQ(p.parameterInt("off"), 0);
    EXPECT_EQ(p.parameterInt("count"), 3);
    EXPECT_EQ(p.parameterInt("Count"), -9);
    EXPECT_EQ(p.parameterUInt("big"), 4000000000u);
    EXPECT_EQ(p.parameterDouble("ratio"), 0.25);
    char name[16] = "";
    p.parameterString("name", name, sizeof name);
    EXPECT_STREQ(name, "probe");

    EXPECT_EQ(p.parameterDouble("count"), 0.0);
    EXPECT_EQ(p.parameterInt("big"), 0);
    // 0.25 is not zero, yet it reads as false because a double is not converted to bool.
    EXPECT_FALSE(p.parameterBool("ratio"));
    EXPECT_FALSE(p.parameterBool("name"));
    EXPECT_EQ(p.parameterDouble("never"), 0.0);
    char untouched[8] = "unset";
    p.parameterString("never", untouched, sizeof untouched);
    p.parameterString("count", untouched, sizeof untouched);
    EXPECT_STREQ(untouched, "unset");

    // Setting a key again may change its type: the text replaces the 3, and the int read then
    // falls back to 0.
    p.setParameter("count", "x");
    p.parameterString("count", name, sizeof name);
    EXPECT_STREQ(name, "x");
    EXPECT_EQ(p.parameterInt("count"), 0);
}

TEST(Parameters, CopiesAreIndependent)
{
    zel::Parameters p;
    p.setParameter("a", 1);
    zel::Parameters q;
    q.setParameter("b", 2);
    q = p;
    p.setParameter("a", 7);
    // p was changed after the assignment, so a 7 here would mean that the two objects share their
    // entries.
    EXPECT_EQ(q.parameterInt("a"), 1);
    EXPECT_EQ(q.parameterInt("b"), 0) << "assignment replaces every entry";
    zel::Parameters r(p);
    p.setParameter("a", 8);
    EXPECT_EQ(r.parameterInt("a"), 7);
    // The reference makes the next line a self-assignment, which must keep the entries; clearing
    // the target before copying would lose them.
    zel::Parameters& self = r;
    r = self;
    EXPECT_EQ(r.parameterInt("a"), 7);
}

} // namespace
} // namespace kittest
