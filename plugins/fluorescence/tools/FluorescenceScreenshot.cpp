// Takes a picture of the fluorescence window as the README shows it:
//   FluorescenceScreenshot <output.png>
// Run from bin/ like Main: the host loads the Fluorescence plug-in beside it. Three channels
// of a made-up cell culture are written to a temporary folder, opened through the host's
// Features > On Files menu, tinted with their probes, fused, and two regions are measured.

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QGraphicsView>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include <Gui/Application.h>
#include <Gui/Dialogs.h>
#include <Gui/FeatureMenu.h>
#include <Gui/MainWindow.h>

namespace {

// The size of the channels in pixels; the regions placed in main() lie within it.
constexpr int kWidth = 720;
constexpr int kHeight = 540;

// Entry i of the table below goes with channel i of specimen() and with row i of the window's
// image list, so the three orders have to agree.
struct Channel {
    const char* file;
    int probeRow;
};

// DAPI for the nuclei, Alexa Fluor 488 for actin, Alexa Fluor 594 for tubulin.
const Channel kChannels[] = {{"1-nuclei-DAPI.tif", 63}, {"2-actin-AF488.tif", 30}, {"3-tubulin-AF594.tif", 37}};

// Returns the exit code, so that main() can report and leave in one statement.
int fail(const QString& text)
{
    QTextStream(stderr) << text << '\n';
    return 1;
}

// Three 16-bit grey channels of the same cells: nuclei, actin fibres, microtubules.
std::vector<cv::Mat> specimen()
{
    // The fixed seed repeats the same sequence on each run. All shapes draw from it in turn, so
    // adding or moving a call changes everything drawn afterwards.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<cv::Mat> channels(3);
    // The channels are drawn as fractions of full brightness, on a background of 0.04, and scaled
    // to 16 bits only at the end.
    for (cv::Mat& channel : channels)
        channel = cv::Mat(kHeight, kWidth, CV_32FC1, cv::Scalar(0.04));
    for (int cell = 0; cell < 14; ++cell) {
        // Keeps the centre 60 pixels from each edge: x runs from 60 to 660 and y from 60 to 480.
        // Fibres can still reach past the edge, where OpenCV clips them.
        const cv::Point2d centre(60 + unit(random) * (kWidth - 120), 60 + unit(random) * (kHeight - 120));
        // Sizes run from 38 to 64. A cell of size 50 gets a nucleus with half axes of 22 and 17
        // pixels.
        const double size = 38 + unit(random) * 26;
        cv::ellipse(channels[0], cv::Point(centre), cv::Size(int(size * 0.45), int(size * 0.35)), unit(random) * 180, 0,
                    360, cv::Scalar(0.55 + 0.4 * unit(random)), cv::FILLED, cv::LINE_AA);
        for (int fibre = 0; fibre < 9; ++fibre) {
            // Half a turn covers all directions, because a fibre runs both ways from the centre.
            // The tubes below start at the centre and need the full turn.
            const double angle = unit(random) * CV_PI;
            const cv::Point2d along(std::cos(angle) * size * 1.6, std::sin(angle) * size * 1.6);
            cv::line(channels[1], cv::Point(centre - along), cv::Point(centre + along),
                     cv::Scalar(0.2 + 0.4 * unit(random)), 1, cv::LINE_AA);
        }
        for (int tube = 0; tube < 16; ++tube) {
            const double angle = unit(random) * 2 * CV_PI;
            const cv::Point2d to(std::cos(angle) * size * 1.3, std::sin(angle) * size * 1.3);
            cv::line(channels[2], cv::Point(centre), cv::Point(centre + to), cv::Scalar(0.6 + 0.4 * unit(random)), 2,
                     cv::LINE_AA);
        }
    }
    for (cv::Mat& channel : channels) {
        // The zero size lets OpenCV work out the kernel from the sigma of 1.6. The blur comes
        // before the noise, which would otherwise be smoothed away as well.
        cv::GaussianBlur(channel, channel, cv::Size(0, 0), 1.6);
        cv::Mat noise(channel.size(), CV_32FC1);
        // This noise comes from OpenCV's own generator and not from the seeded one above.
        cv::randn(noise, 0.0, 0.012);
        channel += noise;
        // The background of 0.04 becomes about 2621. Values that the noise pushes below 0 or above
        // 1 are clamped to the 16-bit range.
        channel.convertTo(channel, CV_16UC1, 65535.0);
    }
    return channels;
}

// The rectangle is in viewport coordinates, so the viewport gets the click.
void click(QAbstractItemView* view, const QRect& cell)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// Places a region with the tool behind the button: a click at one point, a move to the
// other and a click there.
void placeRegion(QToolButton* tool, QGraphicsView* view, QPointF from, QPointF to)
{
    // The steps are queued before the tool is clicked, so that they also run if that click waits
    // for the points. The captures are copies because the steps may run after this function has
    // returned.
    QTimer::singleShot(0, [=] {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(from));
        // The second step waits for another turn of the event loop, so the first click is dealt
        // with before the pointer moves on.
        QTimer::singleShot(0, [=] {
            // The point is mapped only now, so a scroll or zoom since the first click is taken
            // into account.
            const QPoint end = view->mapFromScene(to);
            QMouseEvent move(QEvent::MouseMove, end, view->viewport()->mapToGlobal(end), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &move);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, end);
        });
    });
    tool->click();
}

}  // namespace

int main(int argc, char** argv)
{
    Gui::Application application(argc, argv);
    const QStringList arguments = Gui::Application::arguments();
    // The first argument is the program itself, so fewer than two means that no output path was
    // given.
    if (arguments.size() < 2)
        return fail(QStringLiteral("usage: FluorescenceScreenshot <output.png>"));
    QTemporaryDir folder;
    QStringList files;
    const std::vector<cv::Mat> channels = specimen();
    for (size_t i = 0; i < channels.size(); ++i) {
        files.append(folder.filePath(QLatin1String(kChannels[i].file)));
        if (!cv::imwrite(files.last().toStdString(), channels[i]))
            return fail(QStringLiteral("cannot write %1").arg(files.last()));
    }

    Gui::FeatureMenu* features = application.mainWindow()->featureMenu();
    QAction* onFiles = features->filesAction(QStringLiteral("Fluorescence"));
    if (!onFiles)
        return fail(QStringLiteral("no Fluorescence command; run from the folder of Main"));
    {
        Gui::DialogScript dialogs;
        // The action asks for the files while it is triggered, so the answer is set beforehand.
        dialogs.answerOpenFiles(files);
        onFiles->trigger();
    }
    QWidget* window = nullptr;
    // The command hands back no window, so it is looked up by object name among the visible
    // top-level widgets.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("FluorescenceWidget") && widget->isVisible())
            window = widget;
    }
    if (!window || !QTest::qWaitForWindowExposed(window))
        return fail(QStringLiteral("the fluorescence window did not open"));
    // Sets the size of the saved picture, and comes before the clicks because their positions
    // depend on the layout.
    window->resize(1060, 700);

    window->findChild<QAction*>(QStringLiteral("actionAddColor"))->trigger();
    auto* list = window->findChild<QListWidget*>(QStringLiteral("imageListWidget"));
    auto* probes = window->findChild<QTableWidget*>(QStringLiteral("dyeTableWidget"));
    // Each channel is made current before its probe is clicked, since the tint goes to the current
    // channel. The probe row is scrolled into view so that the click lands on it.
    for (int i = 0; i < list->count(); ++i) {
        click(list, list->visualItemRect(list->item(i)));
        probes->scrollToItem(probes->item(kChannels[i].probeRow, 0));
        click(probes, probes->visualItemRect(probes->item(kChannels[i].probeRow, 0)));
    }
    // Fusing comes after the loop so that it uses all the tints.
    window->findChild<QAction*>(QStringLiteral("actionStart"))->trigger();

    window->findChild<QAction*>(QStringLiteral("actionRectObject"))->trigger();
    auto* view = window->findChild<QGraphicsView*>(QStringLiteral("fluorescenceImageView"));
    // The points are scene coordinates: the rectangle spans 180 by 140, and the circle's two
    // points lie 70 apart.
    placeRegion(window->findChild<QToolButton*>(QStringLiteral("rectangleTool")), view, QPointF(80, 70),
                QPointF(260, 210));
    placeRegion(window->findChild<QToolButton*>(QStringLiteral("circleTool")), view, QPointF(470, 330),
                QPointF(540, 330));
    // Keeps the event loop running, so that queued placement steps and repaints are done before
    // the window is grabbed.
    QTest::qWait(200);
    // Qt picks the file format from the suffix of the path.
    if (!window->grab().save(arguments.at(1)))
        return fail(QStringLiteral("cannot write %1").arg(arguments.at(1)));
    return 0;
}
