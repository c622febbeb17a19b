// When page windows are made, shown, hidden and deleted: one page of each kind per device
// index, closing hides, YR_CloseDevice deletes the index's "Control & Snapshot" page,
// unloading the library deletes every page; shown only on the QApplication's thread.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>
#include <thread>

#include <platform/Log.h>
#include <yrgige/PagesInterface.h>
#include <yrgige/YRGigE_WP.h>

#include "PageFixture.h"

using namespace pagetest;

// These tests load a copy of the library beside the one the program links, so two modules
// give the library's exported classes: AddressSanitizer would take that for a fault of the build.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "detect_odr_violation=0";
}

namespace {

// Counts the pages of every device index, hidden ones included, because topLevelWidgets() lists
// hidden windows too. Register pages can be left over from earlier tests, so callers compare with
// a count taken beforehand and not with zero.
int countPages()
{
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "ControlSnapshotPage" || window->objectName() == "RegisterPage")
            ++count;
    return count;
}

// Collects the log lines written while it lives, then puts the previous sink back. The sink holds
// a pointer to this object, so the object has to stay in place until its destructor has run. The
// lock is needed because lines may come from other threads.
class LogLines {
public:
    LogLines()
    {
        previous = platform::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        });
    }
    ~LogLines() { platform::setLogSink(previous); }
    bool contains(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    mutable std::mutex mutex;  // guards lines
    std::vector<std::string> lines;
    platform::LogSink previous;
};

TEST(Lifetime, ClosingHidesTheSamePageThatTheNextShowShows)
{
    PageFixture fixture("JX472DK");
    ASSERT_TRUE(fixture.ready());
    const int before = countPages();
    // A QPointer turns null when its dialog is deleted, so a page that was replaced cannot be
    // mistaken for the same one.
    QPointer<QDialog> control = fixture.showControlPage();
    QPointer<QDialog> registers = fixture.showRegisterPage();
    ASSERT_TRUE(control && registers);
    EXPECT_EQ(control->windowTitle(), "Control & Snapshot for Device 0");
    // May be 1 or 2, depending on whether a register page for this index was left by an earlier
    // test. The last check only asks that showing again adds nothing to it.
    const int made = countPages() - before;

    // Three ways to close follow, the Exit button, the window's close and the Escape key, and
    // after each the next show must bring back the same dialog.
    click(pagetest::control<QPushButton>(control, 2));
    EXPECT_FALSE(control->isVisible());
    EXPECT_EQ(fixture.showControlPage(), control.data());
    control->close();
    EXPECT_FALSE(control->isVisible());
    EXPECT_EQ(fixture.showControlPage(), control.data());
    QTest::keyClick(control, Qt::Key_Escape);
    EXPECT_FALSE(control->isVisible());
    // The snapshot function has no window of its own: it shows the same page as
    // YR_ShowControlPage.
    ASSERT_EQ(YR_ShowSnapshotPage(0), YR_SUCCESS);
    EXPECT_TRUE(control->isVisible());

    click(pagetest::control<QPushButton>(registers, 1));
    EXPECT_FALSE(registers->isVisible());
    EXPECT_EQ(fixture.showRegisterPage(), registers.data());
    EXPECT_EQ(countPages() - before, made);
}

TEST(Lifetime, CloseDeviceDeletesTheControlPageAndTheNextShowMakesANewOne)
{
    PageFixture fixture("JX472DK");
    ASSERT_TRUE(fixture.ready());
    const int before = countPages();
    QPointer<QDialog> control = fixture.showControlPage();
    // Has to be asked before the register page is shown, since afterwards there would be one in
    // any case. The final count depends on it.
    const bool registerPageExisted = registerPage(0) != nullptr;
    QPointer<QDialog> registers = fixture.showRegisterPage();
    ASSERT_TRUE(control && registers);

    YR_CloseDevice(0);
    // The page is hidden by the time the call returns, while its deletion may need events to be
    // processed, hence the wait in the next check.
    EXPECT_FALSE(control->isVisible());
    EXPECT_TRUE(eventually([&] { return control.isNull(); })) << "the page outlived its device";
    // The register page is not tied to the open device and has to survive the close.
    ASSERT_FALSE(registers.isNull());

    ASSERT_TRUE(gigetest::openAndInitialise(0));
    QDialog* again = fixture.showControlPage();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(fixture.showRegisterPage(), registers.data());
    // The new control page adds one; the register page adds one only if it was not in the first
    // count. With a register page left from an earlier test, before is 1 and the count is now 2.
    EXPECT_EQ(countPages(), before + (registerPageExisted ? 1 : 2));
}

TEST(Lifetime, CloseDeviceOnAnotherThreadDeletesThePageOnTheApplicationsThread)
{
    PageFixture fixture("JX472DK");
    ASSERT_TRUE(fixture.ready());
    QPointer<QDialog> control = fixture.showControlPage();
    ASSERT_TRUE(control);
    std::thread closer([] { YR_CloseDevice(0); });
    // This thread processes no events while it waits in join(), so YR_CloseDevice must not wait
    // for the page to be deleted, or neither thread would go on. The deletion happens in the wait
    // below, on this thread.
    closer.join();
    EXPECT_TRUE(eventually([&] { return control.isNull(); })) << "the page outlived its device";
}

TEST(Lifetime, EachDeviceIndexHasPagesOfItsOwn)
{
    PageFixture fixture({cameraOf("JX472DK"), cameraOf("JX716DW")});
    ASSERT_TRUE(fixture.ready());
    QDialog* first = fixture.showControlPage(0);
    QDialog* second = fixture.showControlPage(1);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->windowTitle(), "Control & Snapshot for Device 1");
    // Each page follows its own camera's type: "Snap 3" only for the 5 MP camera.
    EXPECT_EQ(control<QComboBox>(first, 1026)->count(), 5);
    EXPECT_EQ(control<QComboBox>(second, 1026)->count(), 4);
    // Closing index 1 must delete that page alone; the page of index 0 is compared by pointer
    // afterwards.
    YR_CloseDevice(1);
    EXPECT_TRUE(eventually([] { return controlPage(1) == nullptr; }));
    EXPECT_EQ(controlPage(0), first);
}

TEST(Lifetime, PagesOfIndexesWithoutACameraShowTheirIndex)
{
    gigetest::Bench bench("JX472DK");
    // Index 3 is valid but has no camera, and the page still opens. Only an index outside the
    // range, such as 10 or -1 below, is refused.
    ASSERT_EQ(YR_ShowControlPage(3), YR_SUCCESS);
    QDialog* page = controlPage(3);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->windowTitle(), "Control & Snapshot for Device 3");
    EXPECT_EQ(YR_ShowControlPage(10), YR_ERR_PARAM);
    EXPECT_EQ(YR_ShowRWPage(-1), YR_ERR_PARAM);
    // Closing an index that was never opened still deletes its page.
    YR_CloseDevice(3);
    EXPECT_TRUE(eventually([] { return controlPage(3) == nullptr; }));
}

TEST(Lifetime, ShowingOffTheApplicationsThreadAnswersAnErrorAndShowsNothing)
{
    PageFixture fixture("JX472DK");
    ASSERT_TRUE(fixture.ready());
    // A register page may exist from an earlier test, so the check is that the pointer has not
    // changed, not that it is null.
    const QDialog* registersBefore = registerPage(0);
    LogLines log;
    YR_STATUS statuses[3] = {};
    std::thread caller([&] {
        statuses[0] = YR_ShowControlPage(0);
        statuses[1] = YR_ShowSnapshotPage(0);
        statuses[2] = YR_ShowRWPage(0);
    });
    // After join() the statuses can be read here without a lock.
    caller.join();
    for (YR_STATUS status : statuses)
        EXPECT_EQ(status, YR_ERR_FAILED);
    EXPECT_TRUE(log.contains("only on the thread of the QApplication"));
    // Processes pending events first, so that a page queued for this thread by mistake would exist
    // before the checks look for it.
    QTest::qWait(0);
    EXPECT_EQ(controlPage(0), nullptr);
    EXPECT_EQ(registerPage(0), registersBefore);
}

// A copy of the library (and, when asked, of the pages) in a folder of its own, loaded
// beside the one the test links.
class LibraryCopy {
public:
    // Does not fail the test by itself: if the folder, a copy or the load fails, the handle stays
    // null and loaded() tells. The copy has a path of its own, so the loader treats it as a
    // separate module with its own state and does not hand back the linked library.
    explicit LibraryCopy(bool withPages)
    {
        copied = folder.isValid() && QFile::copy(YRGIGE_LIBRARY_PATH, folder.filePath("libYRGigE_WP.so")) &&
                 (!withPages || QFile::copy(YRGIGE_PAGES_PATH, folder.filePath(yrgige::pages::kComponentFile)));
        if (copied)
            handle = dlopen(folder.filePath("libYRGigE_WP.so").toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    }
    // Unloads before the members are destroyed, so the temporary folder is removed only after the
    // library has been let go.
    ~LibraryCopy() { unload(); }

    bool loaded() const { return handle != nullptr; }
    YR_STATUS show(const char* function, int index)
    {
        // Needs a loaded library: on Linux a null handle makes dlsym search the program's own
        // modules, which would find the linked library's function instead. A name that is not
        // found is answered with YR_ERR_FAILED.
        auto* show = reinterpret_cast<YR_STATUS (*)(int)>(dlsym(handle, function));
        return show == nullptr ? YR_ERR_FAILED : show(index);
    }
    void unload()
    {
        if (handle != nullptr)
            dlclose(handle);
        // Makes a second call harmless, as when a test unloads and the destructor follows.
        handle = nullptr;
    }
    bool pagesLoaded() const
    {
        const QByteArray path = folder.filePath(yrgige::pages::kComponentFile).toUtf8();
        // RTLD_NOLOAD returns a handle only if the file is already loaded. That handle counts as a
        // reference, so it is closed again, or the question itself would keep the pages in memory.
        void* pages = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
        if (pages != nullptr)
            dlclose(pages);
        return pages != nullptr;
    }

private:
    QTemporaryDir folder;
    bool copied = false;
    void* handle = nullptr;
};

TEST(Lifetime, UnloadingTheLibraryDeletesItsPagesAndUnloadsThem)
{
    const int before = countPages();
    LibraryCopy library(true);
    ASSERT_TRUE(library.loaded());
    ASSERT_EQ(library.show("YR_ShowControlPage", 0), YR_SUCCESS);
    ASSERT_EQ(library.show("YR_ShowRWPage", 0), YR_SUCCESS);
    ASSERT_EQ(library.show("YR_ShowControlPage", 1), YR_SUCCESS);
    // Three new pages, even if the linked library has pages for the same indexes, because the copy
    // keeps its own.
    EXPECT_EQ(countPages(), before + 3);
    EXPECT_TRUE(library.pagesLoaded());

    library.unload();

    // No events are processed between the unload and this count, so the pages have to be gone
    // before dlclose returns.
    EXPECT_EQ(countPages(), before);
    EXPECT_FALSE(library.pagesLoaded());
    // Runs whatever events are still pending; one that led back into the unloaded code would crash
    // here and not in a later test.
    QTest::qWait(0);
}

TEST(Lifetime, WithoutThePagesTheShowFunctionsAnswerAnErrorAndSayWhy)
{
    const int before = countPages();
    // Made before the library, so it catches messages from loading and, being destroyed after it,
    // from unloading too.
    LogLines log;
    LibraryCopy library(false);
    ASSERT_TRUE(library.loaded());
    EXPECT_EQ(library.show("YR_ShowControlPage", 0), YR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(library.show("YR_ShowRWPage", 0), YR_ERR_NOT_SUPPORTED);
    EXPECT_TRUE(log.contains("the built-in pages cannot be shown"));
    // The message has to name the file that could not be loaded, so that a user knows what to put
    // beside the library.
    EXPECT_TRUE(log.contains(yrgige::pages::kComponentFile));
    EXPECT_EQ(countPages(), before);
}

}  // namespace
