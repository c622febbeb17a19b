// Takes a picture of the stitching window after it stitched three overlapping tiles of a
// synthetic specimen: StitchingScreenshot <output.png>. Run from bin/ like Main; works on
// the offscreen platform.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <random>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <Gui/Application.h>
#include <Gui/Command.h>
#include <Gui/Dialogs.h>

namespace {

// Returns the exit code 1, so main can report a problem and leave in one statement.
int fail(const QString& text)
{
    QTextStream(stderr) << text << '\n';
    return 1;
}

// Cells of several stains over a faint background.
cv::Mat specimen(int width, int height)
{
    cv::Mat picture(height, width, CV_8UC3);
    cv::randu(picture, cv::Scalar(200, 205, 210), cv::Scalar(230, 235, 240));
    // The fixed seed repeats the same sequence of random numbers for the cells on each run.
    std::mt19937 random(11);
    for (int i = 0; i < 220; ++i) {
        const cv::Point centre(static_cast<int>(random() % width), static_cast<int>(random() % height));
        const int radius = static_cast<int>(5 + random() % 18);
        const cv::Scalar stain(120 + random() % 100, 40 + random() % 80, 120 + random() % 110);
        cv::circle(picture, centre, radius, stain, cv::FILLED, cv::LINE_AA);
        // A spot of a third of the radius at half the brightness gives each cell a dark centre.
        cv::circle(picture, centre, radius / 3, stain * 0.5, cv::FILLED, cv::LINE_AA);
    }
    cv::GaussianBlur(picture, picture, cv::Size(3, 3), 0);
    return picture;
}

}  // namespace

int main(int argc, char** argv)
{
    Gui::Application application(argc, argv);
    const QStringList arguments = Gui::Application::arguments();
    if (arguments.size() < 2)
        return fail(QStringLiteral("usage: StitchingScreenshot <output.png>"));
    // The folder and its tiles are deleted when main returns. They have to last until stitching is
    // done, as the window reads the files again by path when it starts.
    QTemporaryDir folder;
    const cv::Mat original = specimen(1200, 700);
    QStringList tiles;
    for (int i = 0; i < 3; ++i) {
        const QString path = folder.filePath(QStringLiteral("tile-%1.png").arg(i + 1));
        // The tiles begin at columns 0, 350 and 700, so neighbours share 150 of their 500 columns
        // and the last one ends exactly at 1200. A larger step would reach outside the picture.
        cv::imwrite(path.toStdString(), original(cv::Rect(i * 350, 0, 500, 700)));
        tiles.append(path);
    }
    Gui::DialogScript dialogs;
    // Queued in advance, because the message box opens while the start action is still running and
    // nobody is there to press OK.
    dialogs.answerMessage(QMessageBox::Ok);
    if (!Gui::CommandManager::instance()->run(QStringLiteral("Stitching"), {{"ImageList", tiles}}))
        return fail(QStringLiteral("no Stitching command"));
    QMainWindow* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("StitchingMainWindow"))
            window = qobject_cast<QMainWindow*>(widget);
    }
    if (!window)
        return fail(QStringLiteral("no stitching window"));
    // Resized before stitching, since the view fits the panorama to its size when it is shown and
    // does not fit it again on a resize.
    window->resize(1100, 640);
    window->findChild<QAction*>(QStringLiteral("actionStart"))->trigger();
    // Lets waiting layout and paint events run before the window is grabbed.
    Gui::Application::processEvents();
    if (!window->grab().save(arguments.at(1)))
        return fail(QStringLiteral("cannot write %1").arg(arguments.at(1)));
    return 0;
}
