/*
 * Sets up simulated cameras, opens and initialises them in index order, and shows the library's
 * pages over them for tests. A page request goes through the library's show call, then looks the
 * page up and waits for its window. The "ready" variants also settle the camera and empty its
 * logs, so what a test reads later was sent after the page appeared. The log readers settle first,
 * since requests still under way would be missing from the log. Teardown stops capture, closes the
 * devices and waits for the control pages to go.
 */
#include "PageFixture.h"

#include <QTest>

#include <yrgige/YRGigE_WP.h>

namespace pagetest {

namespace {

QDialog* shown(QDialog* page)
{
    // The null test comes first so that Qt is never asked to wait on a missing page; a window not
    // exposed within Qt's default wait also gives null.
    if (page == nullptr || !QTest::qWaitForWindowExposed(page))
        return nullptr;
    return page;
}

}  // namespace

Settings cameraOf(const std::string& model)
{
    return gigetest::stillCamera(model);
}

PageFixture::PageFixture(const std::string& model) : PageFixture(std::vector<Settings>{cameraOf(model)}) {}

PageFixture::PageFixture(const std::vector<Settings>& cameras) : bench(cameras), cameraCount(int(cameras.size()))
{
    // After one failure the && skips the remaining devices, and opened stays false for the
    // fixture's life.
    for (int i = 0; i < cameraCount; ++i)
        opened = opened && gigetest::openAndInitialise(i);
}

PageFixture::~PageFixture()
{
    // Results are ignored here, because a test may never have started capture and an open may have
    // failed.
    for (int i = 0; i < cameraCount; ++i)
        YR_StopCapture(i);
    // The closes delete the pages on this thread's next events.
    for (int i = 0; i < cameraCount; ++i)
        YR_CloseDevice(i);
    // The wait runs in the destructor body, while the bench member and its cameras still exist.
    EXPECT_TRUE(eventually([this] {
        for (int i = 0; i < cameraCount; ++i)
            if (controlPage(i) != nullptr)
                return false;
        return true;
    })) << "a page outlived the close of its device";
}

void PageFixture::startCapture(int index)
{
    // A fatal assertion returns from this helper alone; the calling test runs on unless it checks
    // for the failure.
    ASSERT_EQ(YR_StartCapture(index), YR_SUCCESS);
}

QDialog* PageFixture::showControlPage(int index)
{
    if (YR_ShowControlPage(index) != YR_SUCCESS)
        return nullptr;
    return shown(controlPage(index));
}

QDialog* PageFixture::showRegisterPage(int index)
{
    if (YR_ShowRWPage(index) != YR_SUCCESS)
        return nullptr;
    return shown(registerPage(index));
}

QDialog* PageFixture::controlPageReady(int index)
{
    return pageReady(&PageFixture::showControlPage, index);
}

QDialog* PageFixture::registerPageReady(int index)
{
    return pageReady(&PageFixture::showRegisterPage, index);
}

QDialog* PageFixture::controlPageReady(const StandInType& standIn, int index)
{
    if (standIn.type == 0)
        return controlPageReady(index);
    if (!opened) {
        ADD_FAILURE() << "the camera was not opened and initialised";
        return nullptr;
    }
    // showControlPageAs reports its own failures, so a null page adds no second one here.
    QDialog* page = showControlPageAs(standIn, index);
    if (page != nullptr)
        settleAndClearLog(index);
    return page;
}

// The member pointer picks which page to show. A failed setup is reported before the show is
// tried, so it is not mistaken for a page fault, and the logs are emptied last to drop whatever
// the page sent while opening.
QDialog* PageFixture::pageReady(QDialog* (PageFixture::*show)(int), int index)
{
    if (!opened) {
        ADD_FAILURE() << "the camera was not opened and initialised";
        return nullptr;
    }
    QDialog* page = (this->*show)(index);
    if (page == nullptr) {
        ADD_FAILURE() << "the page of device " << index << " did not show";
        return nullptr;
    }
    settleAndClearLog(index);
    return page;
}

void PageFixture::settleAndClearLog(int index)
{
    settle(index);
    camera(index).clearLog();
}

SensorWrites PageFixture::sensorWrites(int index)
{
    settle(index);
    return camera(index).sensorWrites();
}

RegisterWrites PageFixture::registerWrites(int index)
{
    settle(index);
    return camera(index).registerWrites();
}

std::vector<Command> PageFixture::commandsSent(int index)
{
    settle(index);
    return commands(camera(index));
}

::testing::AssertionResult PageFixture::nothingWritten(int index)
{
    // Both counts are taken before the decision, so a failure message gives the two numbers
    // together.
    const size_t sensor = sensorWrites(index).size();
    const size_t registers = registerWrites(index).size();
    if (sensor == 0 && registers == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << sensor << " sensor and " << registers << " camera register writes";
}

}  // namespace pagetest
