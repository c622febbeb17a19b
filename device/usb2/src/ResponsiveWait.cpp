/*
 * Runs blocking work on a worker thread while a local event loop serves the GUI thread, and brings
 * the result or exception back through local variables.
 */
#include "ResponsiveWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>

#include <platform/Thread.h>

namespace CameraDevice {

int runWhileResponsive(const std::function<int()>& work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return work();
    QEventLoop loop;
    int result = 0;
    std::exception_ptr failure;
    platform::Thread worker;
    const bool started = worker.start([&] {
        try {
            result = work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so it ends the loop even when it comes before the loop runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!started)
        return work();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The worker writes to locals of this function, so it must have ended before they are read or
    // go out of scope.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

}  // namespace CameraDevice
