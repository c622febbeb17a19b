// The GigE library's built-in pages for a simulated camera on the in-memory link, for a person
// to try them:
//   GigePages [--model JX472DK] [--screenshots <folder>]
// Opens the camera, starts its capture and shows the "Control & Snapshot" and "Read / Write"
// pages of device 0; ends when neither page is shown. With --screenshots it writes
// <folder>/gige-control-page.png and <folder>/gige-register-page.png and ends (offscreen
// platform or Xvfb).

#include <memory>
#include <string>

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QWidget>

#include <outside/gige/SimulatedCamera.h>
#include <yrgige/Link.h>
#include <yrgige/YRGigE_WP.h>

namespace {

constexpr int kDevice = 0;

int fail(const QString& text)
{
    QTextStream(stderr) << "GigePages: " << text << '\n';
    return 1;
}

QWidget* page(const char* name)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String(name) && window->property("deviceIndex").toInt() == kDevice)
            return window;
    return nullptr;
}

bool anyPageShown()
{
    for (const char* name : {"ControlSnapshotPage", "RegisterPage"})
        if (const QWidget* window = page(name); window != nullptr && window->isVisible())
            return true;
    return false;
}

// Ends the program once a page is hidden and none is left shown ("Exit" only hides a page).
class QuitWhenHidden : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            QMetaObject::invokeMethod(
                qApp, [] { if (!anyPageShown()) QApplication::quit(); }, Qt::QueuedConnection);
        return false;
    }
};

int writeScreenshots(const QString& folder)
{
    const struct {
        const char* page;
        const char* file;
    } pictures[] = {{"ControlSnapshotPage", "gige-control-page.png"}, {"RegisterPage", "gige-register-page.png"}};
    QApplication::processEvents();
    for (const auto& picture : pictures) {
        QWidget* window = page(picture.page);
        if (window == nullptr)
            return fail(QStringLiteral("no page %1").arg(QLatin1String(picture.page)));
        const QString path = QDir(folder).filePath(QLatin1String(picture.file));
        if (!window->grab().save(path))
            return fail(QStringLiteral("cannot write %1").arg(path));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    outside::gige::SimulatedCamera::Settings settings;
    settings.frameCounter = false;
    QString screenshots;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--model") && i + 1 < arguments.size())
            settings.model = arguments[++i].toStdString();
        else if (arguments[i] == QLatin1String("--screenshots") && i + 1 < arguments.size())
            screenshots = arguments[++i];
        else
            return fail(QStringLiteral("usage: GigePages [--model M] [--screenshots <folder>]"));
    }

    auto network = std::make_shared<yrgige::MemoryNetwork>();
    auto camera = std::make_unique<outside::gige::SimulatedCamera>(
        network->plug("sim0", "Simulated GigE " + settings.model, {0x02, 0x00, 0x00, 0x00, 0x10, 0x00}), settings);
    yrgige::setNetwork(network);
    int result = 0;
    if (YR_OpenDevice(kDevice) != YR_SUCCESS || YR_DevCapInit(kDevice, nullptr) != YR_SUCCESS) {
        result = fail(QStringLiteral("cannot open the simulated %1").arg(QString::fromStdString(settings.model)));
    } else if (YR_StartCapture(kDevice) != YR_SUCCESS || YR_ShowControlPage(kDevice) != YR_SUCCESS ||
               YR_ShowRWPage(kDevice) != YR_SUCCESS) {
        result = fail(QStringLiteral("cannot start the camera or show its pages"));
    } else if (!screenshots.isEmpty()) {
        result = writeScreenshots(screenshots);
    } else {
        QuitWhenHidden quitter;
        application.installEventFilter(&quitter);
        result = QApplication::exec();
        application.removeEventFilter(&quitter);
    }
    YR_StopCapture(kDevice);
    YR_CloseDevice(kDevice);
    yrgige::setNetwork(nullptr);
    camera.reset();
    return result;
}
