// Takes a picture of the counting window as the README shows it:
//   TallomirScreenshot <output.png>
// Run from bin/ like Main: the host loads the Tallomir plug-in beside it. A made-up picture
// of stained cells is written to a temporary folder, opened with File > Open Images, the
// Tallomir command runs on it from the Features menu, and its objects are counted.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include <Gui/Application.h>
#include <Gui/Dialogs.h>
#include <Gui/MainWindow.h>

namespace {

int fail(const QString& text)
{
    QTextStream(stderr) << text << '\n';
    return 1;
}

// Dark-stained cells of many sizes on a light, slightly uneven background.
cv::Mat culture()
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    cv::Mat picture(600, 800, CV_8UC3, cv::Scalar(232, 226, 220));
    for (int cell = 0; cell < 60; ++cell) {
        const cv::Point centre(int(30 + unit(random) * 740), int(30 + unit(random) * 540));
        const cv::Size axes(int(6 + unit(random) * 22), int(6 + unit(random) * 16));
        const double shade = 0.6 + 0.3 * unit(random);
        cv::ellipse(picture, centre, axes, unit(random) * 180, 0, 360,
                    cv::Scalar(140 * shade, 60 * shade, 110 * shade), cv::FILLED, cv::LINE_AA);
    }
    cv::GaussianBlur(picture, picture, cv::Size(0, 0), 1.2);
    cv::Mat noise(picture.size(), CV_8UC3);
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(4));
    cv::add(picture, noise, picture);
    return picture;
}

QAction* menuEntry(QWidget* window, const char* menuName, const QString& text)
{
    auto* menu = window->findChild<QMenu*>(QLatin1String(menuName));
    for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    Gui::Application application(argc, argv);
    const QStringList arguments = Gui::Application::arguments();
    if (arguments.size() < 2)
        return fail(QStringLiteral("usage: TallomirScreenshot <output.png>"));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("stained-cells.png"));
    if (!cv::imwrite(file.toStdString(), culture()))
        return fail(QStringLiteral("cannot write %1").arg(file));

    Gui::MainWindow* host = application.mainWindow();
    QAction* tallomir = menuEntry(host, "featureMenu", QStringLiteral("Tallomir"));
    if (!tallomir)
        return fail(QStringLiteral("no Tallomir command; run from the folder of Main"));
    {
        Gui::DialogScript dialogs;
        dialogs.answerOpenFiles({file});
        menuEntry(host, "fileMenu", QStringLiteral("&Open Images..."))->trigger();
    }
    tallomir->trigger();
    QWidget* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("TallomirForm") && widget->isVisible())
            window = widget;
    }
    if (!window || !QTest::qWaitForWindowExposed(window))
        return fail(QStringLiteral("the counting window did not open"));
    window->resize(1180, 760);
    QTest::qWait(100);
    // Opened again in the larger window, so that the picture fits it.
    {
        Gui::DialogScript dialogs;
        dialogs.answerOpenFiles({file});
        window->findChild<QAction*>(QStringLiteral("actionAddImage"))->trigger();
    }
    window->findChild<QPushButton*>(QStringLiteral("FastCountButton"))->click();
    QTest::qWait(200);
    if (!window->grab().save(arguments.at(1)))
        return fail(QStringLiteral("cannot write %1").arg(arguments.at(1)));
    return 0;
}
