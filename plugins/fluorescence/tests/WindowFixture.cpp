/*
 * Opens a host window with a fluorescence window for each test and plays the user's part: mouse
 * moves, clicks, dialog answers and a camera picture. The helpers rely on the windows made in
 * SetUp(). Dialogs are prepared ahead: the answer or the steps are queued first, and the action
 * that opens the dialog is triggered afterwards.
 */
#include "WindowFixture.h"

#include <Gui/CameraSession.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <opencv2/imgcodecs.hpp>

namespace FluorescenceTest {

void moveMouse(QWidget* widget, const QPoint& position, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void WindowTest::SetUp()
{
    ASSERT_TRUE(files.isValid());
    host = std::make_unique<Gui::MainWindow>();
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    // The host window is the parent and deletes this widget, so the pointer must not be used after
    // TearDown().
    window = new Fluorescence::FluorescenceWidget(host.get());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
}

void WindowTest::TearDown()
{
    // The host was given a bare pointer to the camera, so it has to go first.
    host.reset();
    camera.reset();
}

QString WindowTest::channelFile(const QString& name, const cv::Mat& matrix)
{
    const QString path = files.filePath(name);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(cv::imwrite(path.toStdString(), matrix)) << path.toStdString();
    return path;
}

void WindowTest::addChannels(const QStringList& paths)
{
    dialogs.answerOpenFiles(paths);
    action("actionAddImages")->trigger();
}

QAction* WindowTest::action(const char* objectName) const
{
    return window->findChild<QAction*>(QLatin1String(objectName));
}

QList<Gui::DialogScript::Asked> WindowTest::messages() const
{
    QList<Gui::DialogScript::Asked> found;
    for (const Gui::DialogScript::Asked& asked : dialogs.asked()) {
        if (asked.kind == Gui::DialogScript::Kind::Message)
            found.append(asked);
    }
    return found;
}

void WindowTest::clickRow(QListWidget* list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

void WindowTest::inModalDialog(const std::function<void(QWidget* dialog)>& steps)
{
    // The timer fires inside the dialog's own event loop, so this has to be called before the
    // action that opens it. The steps are copied because they run after this function has
    // returned.
    QTimer::singleShot(0, [steps] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr) << "no dialog opened";
        steps(dialog);
    });
}

void WindowTest::showLiveImage(const QImage& frame)
{
    camera = std::make_unique<StillCamera>(frame);
    ASSERT_TRUE(host->openCamera(camera.get(), QStringLiteral("STILL-0")));
    // Frames arrive through the event loop, so the wait keeps it running until the first one is
    // shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->cameraSession()->framesShown() > 0; }));
}

}  // namespace FluorescenceTest
