// The page windows of every device index and the component's entry points.
//
// Windows live on the thread of the QApplication. A page closed by YR_CloseDevice, which may
// come from any thread, is hidden and deleted by a call queued to that thread (one of its
// handlers may be running below); pages left when the QApplication ends are deleted while it
// still exists, and every page is deleted before the component is unloaded.

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <platform/ExportBarrier.h>
#include <platform/Log.h>

#include <yrgige/PagesInterface.h>

#include "ControlSnapshotPage.h"
#include "RegisterPage.h"
#include "TemplateDialog.h"

#define YRGIGE_PAGES_ENTRY extern "C" __attribute__((visibility("default")))

namespace yrgige::pages {

namespace {

// A page is owned by the one place that holds its pointer: a slot of the arrays or the retired
// list. Whoever takes a pointer out under the mutex has to delete the page or put it on the
// retired list.
struct Windows {
    std::mutex mutex;  // guards everything below
    std::array<TemplateDialog*, YR_MAX_DEVICES> controlPages{};
    std::array<TemplateDialog*, YR_MAX_DEVICES> registerPages{};
    std::vector<TemplateDialog*> retired;  // taken from their index, to be deleted
    bool deletedWithApplication = false;  // the QApplication's end deletes the pages
};

Windows& windows()
{
    static Windows instance;
    return instance;
}

// False as well when there is no application object, so callers must not read false as proof that
// one exists on another thread.
bool onApplicationThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

// Empties every slot and the retired list in one locked step and hands the pages to the caller. A
// deletion still queued for one of them then finds nothing in the retired list and does nothing.
std::vector<TemplateDialog*> takeAll()
{
    Windows& all = windows();
    std::lock_guard<std::mutex> lock(all.mutex);
    std::vector<TemplateDialog*> taken = std::move(all.retired);
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly.
    all.retired.clear();
    for (auto* pages : {&all.controlPages, &all.registerPages})
        for (TemplateDialog*& window : *pages)
            if (window != nullptr)
                taken.push_back(std::exchange(window, nullptr));
    return taken;
}

void deleteRetired(TemplateDialog* window)
{
    {
        Windows& all = windows();
        std::lock_guard<std::mutex> lock(all.mutex);
        // The pointer is only compared here, not followed, as takeAll may have taken the page and
        // its new owner deleted it already.
        const auto found = std::find(all.retired.begin(), all.retired.end(), window);
        if (found == all.retired.end())
            return;
        all.retired.erase(found);
    }
    // Outside the lock: the page's destructor runs its logic's destructor too, and the mutex is
    // not recursive.
    delete window;
}

// On the application thread: deletes every page; elsewhere: queues their deletion and
// answers false, as they outlive the call.
bool destroyAllPages()
{
    const std::vector<TemplateDialog*> taken = takeAll();
    if (onApplicationThread()) {
        for (TemplateDialog* window : taken)
            delete window;
        return true;
    }
    if (taken.empty())
        return true;
    Windows& all = windows();
    {
        std::lock_guard<std::mutex> lock(all.mutex);
        // Listed before the calls are queued, since deleteRetired deletes only what it finds in
        // the list.
        all.retired.insert(all.retired.end(), taken.begin(), taken.end());
    }
    for (TemplateDialog* window : taken)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [window] { deleteRetired(window); },
                                  Qt::QueuedConnection);
    return false;
}

void destroyWithApplication()
{
    {
        Windows& all = windows();
        std::lock_guard<std::mutex> lock(all.mutex);
        // Cleared so that a page shown under a later QApplication registers the routine again. The
        // lock ends before destroyAllPages, which takes the same mutex.
        all.deletedWithApplication = false;
    }
    destroyAllPages();
}

void deleteWithApplication()
{
    Windows& all = windows();
    std::lock_guard<std::mutex> lock(all.mutex);
    // The flag keeps the routine registered once, however many pages are shown.
    if (!all.deletedWithApplication) {
        qAddPostRoutine(&destroyWithApplication);
        all.deletedWithApplication = true;
    }
}

// The dialog comes first because the logic keeps a reference to it, and start() comes last because
// it runs the logic. RegisterPage also keeps the reference to library, so the caller's
// LibraryAccess has to outlive the page. Until release() the unique_ptr frees the window if a step
// throws.
TemplateDialog* makeWindow(Page page, int index, const LibraryAccess& library)
{
    const bool control = page == Page::ControlSnapshot;
    auto window = std::make_unique<TemplateDialog>(control ? controlSnapshotTemplate() : readWriteTemplate());
    window->setObjectName(control ? "ControlSnapshotPage" : "RegisterPage");
    window->setProperty("deviceIndex", index);
    std::unique_ptr<DialogHandler> logic;
    if (control)
        logic = std::make_unique<ControlSnapshotPage>(*window, library, index);
    else
        logic = std::make_unique<RegisterPage>(*window, library, index);
    window->start(std::move(logic));
    return window.release();
}

// Takes a QWidget because TemplateDialog's own show(int, bool) hides QWidget::show(). A window
// already open is centred again: on a free area of 1920 x 1040 at the origin, one of 400 x 600
// goes to (759, 219).
void showCentred(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->show();
    window->raise();
}

YR_STATUS show(Page page, int index, const LibraryAccess* library)
{
    // The size has to match exactly, so a caller built with a different LibraryAccess layout is
    // refused before any of its other members is read.
    if (index < 0 || index >= YR_MAX_DEVICES || library == nullptr || library->size != sizeof(LibraryAccess))
        return YR_ERR_PARAM;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        platform::writeLog("GigE: the built-in pages need a QApplication, and this process has none");
        return YR_ERR_FAILED;
    }
    if (!onApplicationThread()) {
        platform::writeLog("GigE: the built-in pages are shown only on the thread of the QApplication");
        return YR_ERR_FAILED;
    }
    // Registered before the page is made, so that no page is stored without it.
    deleteWithApplication();
    Windows& all = windows();
    auto& pages = page == Page::ControlSnapshot ? all.controlPages : all.registerPages;
    TemplateDialog* window = nullptr;
    {
        std::lock_guard<std::mutex> lock(all.mutex);
        // The slot cannot be filled by another thread after this look, as show() alone fills slots
        // and gets here only on the application thread. A page found here is reused with the
        // LibraryAccess it was made with; the library passed now is not handed to it.
        window = pages[size_t(index)];
    }
    if (window == nullptr) {
        // Made without the lock: the page reads the library, whose close may wait for it.
        window = makeWindow(page, index, *library);
        std::lock_guard<std::mutex> lock(all.mutex);
        pages[size_t(index)] = window;
    }
    showCentred(window);
    return YR_SUCCESS;
}

void destroyControlPage(int index)
{
    if (index < 0 || index >= YR_MAX_DEVICES)
        return;
    TemplateDialog* window = nullptr;
    {
        Windows& all = windows();
        std::lock_guard<std::mutex> lock(all.mutex);
        // The slot is emptied at once, so a later show() makes a new page even while the old one
        // waits for its deletion.
        window = std::exchange(all.controlPages[size_t(index)], nullptr);
        if (window == nullptr)
            return;
        all.retired.push_back(window);
    }
    // Widgets may be touched only on the application thread. After a call from another thread the
    // page stays visible until the queued deletion runs.
    if (onApplicationThread())
        window->hide();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [window] { deleteRetired(window); },
                              Qt::QueuedConnection);
}

}  // namespace

}  // namespace yrgige::pages

using namespace yrgige::pages;

YRGIGE_PAGES_ENTRY YR_STATUS yrgigePagesShow(Page page, int index, const LibraryAccess* library)
{
    return platform::guardedExport("GigE page", YR_ERR_FAILED, [&] { return show(page, index, library); });
}

YRGIGE_PAGES_ENTRY void yrgigePagesDestroyControlPage(int index)
{
    platform::guardedExport("GigE page", 0, [&] {
        destroyControlPage(index);
        return 0;
    });
}

YRGIGE_PAGES_ENTRY int yrgigePagesDestroyAll()
{
    return platform::guardedExport("GigE pages", 0, [] {
        const bool gone = destroyAllPages();
        // Qt keeps the routine by its address, which must not stay registered once the component
        // is unloaded.
        if (gone)
            qRemovePostRoutine(&destroyWithApplication);
        // 0 means that deletions are still queued; they run code of this component, so it has to
        // stay loaded until then.
        return gone ? 1 : 0;
    });
}
