// The "Read / Write" page: single camera and sensor registers in the access form of each
// camera type, checked at the simulated camera.

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <platform/MessageBox.h>
#include <yrgige/YRGigE_WP.h>

#include "PageFixture.h"

using namespace pagetest;

namespace {

// The numbers by which control<>() finds the page's widgets; they have to match the numbering of
// the page itself.
enum Control { kExit = 1, kCancel = 2, kRegister = 1001, kValue = 1003, kRead = 1005, kWrite = 1007,
               kDump = 1106, kSensor = 1115, kCamera = 1116 };

// Works the page through its widgets as a user would. It does not own the dialog, so it must not
// be used after the fixture has closed the device.
class RegisterPage {
public:
    explicit RegisterPage(QDialog* shown) : page(shown) {}

    // The choice stays with the page and applies to the reads and writes that follow, so a test
    // picks it before either.
    void address(bool camera) { click(control<QRadioButton>(page, camera ? kCamera : kSensor)); }
    void write(const QString& reg, const QString& value)
    {
        paste(control<QLineEdit>(page, kRegister), reg);
        paste(control<QLineEdit>(page, kValue), value);
        click(control<QPushButton>(page, kWrite));
    }
    // The value edit is emptied before the click, so the text returned cannot be left over from an
    // earlier write. It is taken right after the click, which relies on the page having finished
    // the read by then.
    QString read(const QString& reg)
    {
        paste(control<QLineEdit>(page, kRegister), reg);
        control<QLineEdit>(page, kValue)->clear();
        click(control<QPushButton>(page, kRead));
        return control<QLineEdit>(page, kValue)->text();
    }

    QDialog* page;
};

TEST(RegisterPage, CameraRegistersAreWrittenAndReadWhole)
{
    PageFixture fixture("JX472DK");
    QDialog* shown = fixture.registerPageReady();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), "Read / Write");
    RegisterPage page(shown);
    fixture.settleAndClearLog();

    page.address(true);
    // Eight hex digits fill all 32 bits, so a value cut to 16 bits would show up in the log. The
    // read below gives the same address with 0x and capitals, which the page must accept too.
    page.write("5a10", "12345678");
    EXPECT_EQ(fixture.registerWrites(), (RegisterWrites{{0x5A10, 0x12345678}}));
    EXPECT_TRUE(fixture.sensorWrites().empty());
    EXPECT_EQ(page.read("0x5A10"), "12345678");
    // The firmware version the camera reports.
    EXPECT_EQ(page.read("5a0e"), "2010c");
}

// Register and value are the hex text typed into the page. The value is also compared with the
// text read back, so it has to be spelled as the page prints it: lower case, no prefix, no leading
// zeros.
struct SensorCase {
    const char* model;
    const char* reg;
    const char* value;
    gigetest::SensorWrite written;
};

class SensorRegisters : public ::testing::TestWithParam<SensorCase> {};

TEST_P(SensorRegisters, AreWrittenAndReadInTheFormOfTheType)
{
    const SensorCase& c = GetParam();
    PageFixture fixture(c.model);
    QDialog* shown = fixture.registerPageReady();
    ASSERT_NE(shown, nullptr);
    RegisterPage page(shown);
    // Going to the camera choice and back makes the sensor choice a real change, whichever button
    // was checked when the page opened.
    page.address(true);
    page.address(false);
    fixture.settleAndClearLog();

    page.write(c.reg, c.value);
    // Exactly one write is allowed: for JX472DK the typed "35" and "1f" must arrive as r8(0x35,
    // 0x1F) and nothing else.
    EXPECT_EQ(fixture.sensorWrites(), (SensorWrites{c.written}));
    EXPECT_TRUE(fixture.registerWrites().empty());
    EXPECT_EQ(page.read(c.reg), c.value);
}

// One model for each access form. Cases are named by model alone and GoogleTest needs unique
// names, so a second case for a model would need a longer name.
INSTANTIATE_TEST_SUITE_P(
    Types, SensorRegisters,
    ::testing::Values(SensorCase{"JX472DK", "35", "1f", r8(0x35, 0x1F)},
                      SensorCase{"JX284DW", "3012", "123", r16(0x3012, 0x0123)},
                      SensorCase{"JX251DK", "c9", "456", a16(0xC9, 0x0456)}),
    [](const ::testing::TestParamInfo<SensorCase>& info) { return std::string(info.param.model); });

// The value is ignored when write is false; message is the exact text the page must show.
struct RefusalCase {
    const char* model;
    bool write;
    const char* reg;
    const char* value;
    const char* message;
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// A register the form cannot carry is refused, not cut: the 16-bit address form marks a
// write with bit 15, so a read of 0x8000 would write register 0.
TEST_P(Refusals, SendNothingAndSayWhy)
{
    const RefusalCase& c = GetParam();
    PageFixture fixture(c.model);
    QDialog* shown = fixture.registerPageReady();
    ASSERT_NE(shown, nullptr);
    RegisterPage page(shown);
    page.address(false);
    fixture.settleAndClearLog();
    // Set up before the click, so that the refusal is captured instead of opening a real message
    // box.
    platform::MessageBoxCapture boxes;

    if (c.write)
        page.write(c.reg, c.value);
    else
        page.read(c.reg);

    // Settles once and then reads the camera directly: the fixture's sensorWrites() would settle
    // again, and that extra request would upset the count below.
    fixture.settle();
    EXPECT_TRUE(fixture.camera().sensorWrites().empty());
    // Only the read that waited for the camera.
    EXPECT_EQ(fixture.camera().requests().size(), 1u);
    ASSERT_EQ(boxes.messages().size(), 1u);
    EXPECT_EQ(boxes.messages()[0].text, c.message);
    EXPECT_EQ(boxes.messages()[0].title, "Error");
}

// 8000 and 8001 need bit 15, 1ff needs nine address bits where the form has eight, and 10000 needs
// seventeen value bits. "3g" is not hex, and an empty value is no number.
INSTANTIATE_TEST_SUITE_P(
    Forms, Refusals,
    ::testing::Values(RefusalCase{"JX251DK", false, "8000", "", "Invalid register address!"},
                      RefusalCase{"JX251DK", true, "8001", "5", "Invalid register address!"},
                      RefusalCase{"JX472DK", true, "1ff", "5", "Invalid register address!"},
                      RefusalCase{"JX472DK", true, "35", "10000", "Invalid register value!"},
                      RefusalCase{"JX472DK", false, "3g", "", "Invalid register address!"},
                      RefusalCase{"JX284DW", true, "3012", "", "Invalid register value!"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
        // Models repeat in this table, so direction and register complete the name, as in
        // JX472DK_write_1ff.
        return std::string(info.param.model) + (info.param.write ? "_write_" : "_read_") + info.param.reg;
    });

TEST(RegisterPage, WithoutAMessageBoxHandlerARefusalShowsInAMessageBoxOverThePage)
{
    PageFixture fixture("JX472DK");
    QDialog* shown = fixture.registerPageReady();
    ASSERT_NE(shown, nullptr);
    // A handler left installed would take the message, and no box would appear over the page.
    ASSERT_FALSE(platform::hasMessageBoxHandler());

    RegisterPage(shown).read("3g");

    // The page lives as long as the library: its message box goes with OK.
    QPointer<QMessageBox> box = shownMessageBox(shown);
    ASSERT_FALSE(box.isNull()) << "no message box shown";
    EXPECT_EQ(box->text(), "Invalid register address!");
    EXPECT_EQ(box->windowTitle(), "Error");
    click(box->button(QMessageBox::Ok));
    // The QPointer turns null when the box is deleted, so this waits for its deletion and not
    // merely for it to be hidden.
    EXPECT_TRUE(eventually([&] { return box.isNull(); })) << "the message box stayed after OK";
}

// Both cameras are the same model, so a write sent to the wrong one would look right in form; only
// the separate logs tell them apart.
TEST(RegisterPage, EachPageSpeaksToTheCameraOfItsDevice)
{
    PageFixture fixture({cameraOf("JX472DK"), cameraOf("JX472DK")});
    ASSERT_TRUE(fixture.ready());
    QDialog* first = fixture.showRegisterPage(0);
    QDialog* second = fixture.showRegisterPage(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    // The pages get opposite choices, and the write from the first must follow its own sensor
    // choice.
    RegisterPage(second).address(true);
    RegisterPage(first).address(false);
    // showRegisterPage leaves the logs alone, unlike registerPageReady, so both are emptied by
    // hand.
    fixture.settleAndClearLog(0);
    fixture.settleAndClearLog(1);

    RegisterPage(first).write("35", "12");

    EXPECT_EQ(fixture.sensorWrites(0), (SensorWrites{r8(0x35, 0x12)}));
    EXPECT_TRUE(fixture.sensorWrites(1).empty());
    EXPECT_TRUE(fixture.registerWrites(1).empty());
}

TEST(RegisterPage, TheDumpStaysDisabledCancelHiddenAndExitHides)
{
    PageFixture fixture("JX472DK");
    QDialog* page = fixture.registerPageReady();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(control<QPushButton>(page, kDump)->isEnabled());
    EXPECT_FALSE(control<QPushButton>(page, kCancel)->isVisible());
    click(control<QPushButton>(page, kExit));
    EXPECT_FALSE(page->isVisible());
    // Exit hides the dialog without deleting it: the device still has the same page object.
    EXPECT_EQ(registerPage(0), page);
}

}  // namespace
