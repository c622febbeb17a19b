/*
 * Drives the counting window as a user would, through its actions, buttons, sliders and mouse
 * events, and checks the mask, the picture shown and the report. The fixture builds a fresh host
 * and window for each test and answers the dialogs from a script. Most tests follow one path: a
 * drawn picture is saved and opened, an automatic threshold marks its blobs, and the count fills
 * the report. Expected numbers follow from the drawn rectangles, so changing a picture means
 * working them out again. The image view must be at scale 1 before pixel positions are used for
 * painting or dragging.
 */
#include <gtest/gtest.h>

#include <Base/AppConfig.h>
#include <Base/PersistentDir.h>
#include <Base/StateRoot.h>
#include <Controls/SpinBoxSlider.h>
#include <Db/Calibration.h>
#include <Gui/CameraSession.h>
#include <Gui/Command.h>
#include <Gui/Dialogs.h>
#include <Gui/MainWindow.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "CmdTallomir.h"
#include "StillCamera.h"
#include "TallomirAdjust.h"
#include "TallomirForm.h"
#include "TallomirImageView.h"
#include "TallomirReport.h"
#include "TallomirReportData.h"

using namespace Tallomir;

// The plug-in's entry point, with C linkage so that the name matches unmangled. The first test
// calls it directly: reason 1 registers the command, reason 2 returns 0 and leaves none
// registered.
extern "C" int YrEntryPoint(int reason);

namespace {

// A grey picture of dark blobs on a bright background: rectangles (x, y, w, h).
QImage blobPicture(int width, int height, const std::vector<QRect>& blobs, int background = 220, int blob = 40)
{
    // Three equal channels make the picture grey in value but a colour image in format, so the
    // channel list offers all four entries.
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(qRgb(background, background, background));
    for (const QRect& rect : blobs)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                picture.setPixel(x, y, qRgb(blob, blob, blob));
    return picture;
}

// Debian's own interpreter, which sees the python3-openpyxl package.
QString python3()
{
    // The search is limited to /usr/bin, because an interpreter found earlier on the PATH, such as
    // one of a virtual environment, may lack the package. Without one there, the bare name leaves
    // the search to the PATH.
    const QString system = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    return system.isEmpty() ? QStringLiteral("python3") : system;
}

// The host window with the counting window over it, dialogs answered by the test.
class TallomirWindow : public ::testing::Test {
protected:
    // A failed ASSERT in here makes googletest skip the test body, so the tests can use the
    // pointers set below without checking them.
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        // Every test starts from the default settings.
        YrBaseAppConfig()->appSettings()->remove(QStringLiteral("Tallomir"));
        host = std::make_unique<Gui::MainWindow>();
        host->show();
        // Built after the settings are cleared, because the form takes its brush size, range mode
        // and percentages from them. The host is its parent and deletes it.
        window = new TallomirForm(host.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // Both panels belong to the window and are gone once it is deleted.
        panel = window->operationPanel();
        report = window->reportPanel();
    }

    // The order matters: the host was given the camera as a plain pointer, so it has to go before
    // the camera does. Deleting the host also deletes the counting window. The calibration is
    // global and is cleared so that it does not scale the next test's results.
    void TearDown() override
    {
        host.reset();
        camera.reset();
        YrDbSetCurrentCalibration(nullptr);
    }

    // Uses EXPECT because a googletest ASSERT returns without a value and cannot stand in a
    // function that returns one. The name's suffix picks the file format; PNG keeps the pixels
    // exactly, which the colour checks depend on.
    QString pictureFile(const QString& name, const QImage& picture)
    {
        const QString path = files.filePath(name);
        EXPECT_TRUE(picture.save(path));
        return path;
    }

    // Searches the whole window by object name, not just the operation panel. A wrong name or type
    // gives nullptr, which the callers use unchecked.
    template <typename T>
    T* panelWidget(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }

    QAction* action(const char* name) const { return window->findChild<QAction*>(QLatin1String(name)); }

    // Opens a picture the way the user does, through a file on disk. The script gets its answer
    // before the action runs, because the dialog is asked for during the trigger. The file is
    // always cells.png, which one test reads back.
    void openPicture(const QImage& picture)
    {
        dialogs.answerOpenFiles({pictureFile(QStringLiteral("cells.png"), picture)});
        action("actionAddImage")->trigger();
    }

    void clickFast() { panelWidget<QPushButton>("FastCountButton")->click(); }

    // Leaves out the file dialogs, which the script records as well. The list grows over the whole
    // test, so a second message is at index 1.
    QList<Gui::DialogScript::Asked> messages() const
    {
        QList<Gui::DialogScript::Asked> found;
        for (const Gui::DialogScript::Asked& asked : dialogs.asked())
            if (asked.kind == Gui::DialogScript::Kind::Message)
                found.append(asked);
        return found;
    }

    // Mouse input on the view in image coordinates.
    QPoint at(double x, double y) const
    {
        // Scene coordinates are image pixels. The result holds for the view's present zoom and
        // scroll position, so it has to be worked out again after either changes.
        TallomirImageView* view = window->graphicsView();
        return view->mapFromScene(QPointF(x, y));
    }
    void moveTo(double x, double y, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QWidget* viewport = window->graphicsView()->viewport();
        // A move event has no button of its own, so the held ones go in the buttons argument;
        // without the left button there a drag would look like plain hovering.
        QMouseEvent move(QEvent::MouseMove, at(x, y), viewport->mapToGlobal(at(x, y)), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }

    // Declared first and so destroyed last: the folder is still there while the other members are
    // taken down.
    QTemporaryDir files;
    Gui::DialogScript dialogs;
    std::unique_ptr<Gui::MainWindow> host;
    std::unique_ptr<StillCamera> camera;
    TallomirForm* window = nullptr;
    TallomirAdjust* panel = nullptr;
    TallomirReport* report = nullptr;
};

// The blobs hold 80, 64 and 100 pixels, 244 in the mask. Their areas in the report are smaller,
// 63, 49 and 76, because the outline runs through the centres of the border pixels: (10 - 1) * (8
// - 1) = 63.
const std::vector<QRect> kThreeBlobs{QRect(4, 4, 10, 8), QRect(30, 6, 8, 8), QRect(10, 30, 20, 5)};

}  // namespace

TEST_F(TallomirWindow, CommandOpensTheWindowOnceWithTheImageFile)
{
    Gui::CommandManager* manager = Gui::CommandManager::instance();
    // Commands registered from here on are marked with this owner, which lets the test remove
    // exactly its own at the end.
    manager->setRegisteringOwner(this);
    // The fixture's window would otherwise be found in place of the one that the command has to
    // create.
    delete window;
    window = nullptr;
    EXPECT_EQ(countingWindow(), nullptr);
    EXPECT_EQ(YrEntryPoint(2), 0);
    EXPECT_EQ(manager->command(QStringLiteral("Tallomir")), nullptr);
    EXPECT_EQ(YrEntryPoint(1), 0);
    Gui::CmdBase* command = manager->command(QStringLiteral("Tallomir"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->moduleName(), QStringLiteral("TALLOMIR"));
    EXPECT_EQ(command->toolTip(), QStringLiteral("Tallomir"));
    EXPECT_FALSE(QIcon(command->iconName()).isNull()) << "the command's icon is among the plug-in's resources";

    ASSERT_TRUE(manager->run(QStringLiteral("Tallomir")));
    TallomirForm* opened = countingWindow();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->parentWidget(), host.get());
    EXPECT_EQ(opened->graphicsView()->title(), QStringLiteral("View Port"));
    EXPECT_TRUE(opened->viewImage().isNull());

    const QString file = pictureFile(QStringLiteral("blobs.png"), blobPicture(50, 40, kThreeBlobs));
    // The command finds its window already visible and leaves its contents alone, so the image
    // argument has no effect.
    ASSERT_TRUE(manager->run(QStringLiteral("Tallomir"), {{QStringLiteral("Image"), file}}));
    EXPECT_TRUE(opened->viewImage().isNull()) << "a visible window loaded the file";
    opened->close();
    // Closing hid the window without deleting it. The same object is shown again, and this time
    // the file is loaded.
    ASSERT_TRUE(manager->run(QStringLiteral("Tallomir"), {{QStringLiteral("Image"), file}}));
    EXPECT_EQ(opened->graphicsView()->title(), QStringLiteral("blobs.png"));
    // Opening a file also makes its folder the remembered one.
    EXPECT_EQ(YrBaseGetPersistentDir(0), files.path());
    // The fixture is about to be destroyed, so neither the manager nor a command may keep its
    // address as owner.
    manager->setRegisteringOwner(nullptr);
    manager->removeCommands(this);
}

TEST_F(TallomirWindow, AnImageIsThresholdedAutomaticallyAndCountedWithItsReport)
{
    openPicture(blobPicture(50, 40, kThreeBlobs));
    auto* channels = panelWidget<QComboBox>("channelComboBox");
    EXPECT_EQ(channels->count(), 4) << "a colour file gives Gray, Red, Green and Blue";
    EXPECT_EQ(channels->currentText(), QStringLiteral("Gray"));
    const int threshold = panelWidget<QSlider>("thresholdSlider")->value();
    // Cuts from 40 to 219 all separate the blobs from the background, so the test does not fix the
    // exact value here.
    EXPECT_GE(threshold, 40);
    EXPECT_LT(threshold, 220);
    EXPECT_EQ(cv::countNonZero(panel->mask()), 10 * 8 + 8 * 8 + 20 * 5) << "dark area marks the blobs";
    EXPECT_EQ(window->viewImage().pixel(5, 5), qRgb(255, 0, 0)) << "blobs shown in the mask colour";

    clickFast();
    EXPECT_EQ(window->tabs()->currentWidget(), report);
    QAbstractTableModel* model = window->reportData()->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(cv::countNonZero(panel->mask()), 10 * 8 + 8 * 8 + 20 * 5) << "counting changed the mask";
    const QList<classWidget*> classes = report->classes();
    ASSERT_EQ(classes.size(), 3);
    EXPECT_EQ(classes[1]->percentageBox()->value(), 50);
    // Areas 49, 63 and 76 px²: 50 % of three sorted values is the second.
    EXPECT_EQ(classes[1]->boundaryField()->text(), QStringLiteral("63.000px\u00b2"));
    // The report fits its tab: a four-digit boundary is shown whole.
    QLineEdit* boundary = classes[2]->boundaryField();
    const QString wide = QStringLiteral("1889.000px\u00b2");
    // Measured with the field's own font, so the check holds whatever font the machine uses.
    EXPECT_GT(boundary->contentsRect().width() - 4, boundary->fontMetrics().horizontalAdvance(wide));
    // The field's right edge is mapped into the report's coordinates, since its own position is
    // relative to its direct parent.
    EXPECT_LE(boundary->mapTo(report, QPoint(boundary->width(), 0)).x(), window->tabs()->currentWidget()->width());

    auto* quantity = window->findChild<QComboBox*>(QStringLiteral("classNameComboBox"));
    // Chosen by the item's data rather than its visible text, so a changed label would not matter.
    quantity->setCurrentIndex(quantity->findData(QStringLiteral("Diameter")));
    ASSERT_EQ(model->rowCount(), 3);
    // The unit shows that the boundaries were recalculated: an area would end in the squared sign.
    EXPECT_TRUE(classes[0]->boundaryField()->text().endsWith(QStringLiteral("px")));
    // Diameters 9.9, 11.4 and 19.4.
    window->findChild<Controls::SpinBoxSlider*>(QStringLiteral("minRangeSlider"))->setValue(12);
    EXPECT_EQ(model->rowCount(), 3) << "a range up to 0 (none) below its minimum 12 was taken";
    // With both limits set, 12 to 100 keeps the diameter 19.4 and drops 9.9 and 11.4.
    window->findChild<Controls::SpinBoxSlider*>(QStringLiteral("maxRangeSlider"))->setValue(100);
    EXPECT_EQ(model->rowCount(), 1);
}

TEST_F(TallomirWindow, CalibrationScalesTheResults)
{
    // Half a micrometre per pixel: lengths scale by 0.5 and areas by 0.5 * 0.5 = 0.25.
    const Db::Calibration half(0.5, Db::Calibration::Micrometer);
    YrDbSetCurrentCalibration(&half);
    // The outline of a 21 pixel square is 20 by 20, so 400 square pixels become 100 and the
    // diagonal 28.28 becomes 14.14.
    openPicture(blobPicture(50, 40, {QRect(5, 5, 21, 21)}));
    clickFast();
    QAbstractTableModel* model = window->reportData()->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_DOUBLE_EQ(model->data(model->index(0, 1)).toDouble(), 400 * 0.25);
    EXPECT_NEAR(model->data(model->index(0, 2)).toDouble(), std::hypot(20.0, 20.0) * 0.5, 1e-3);
    EXPECT_EQ(report->classes()[0]->boundaryField()->text(), QStringLiteral("100.000\u00b5m\u00b2"));
}

TEST_F(TallomirWindow, AutomaticThresholdSeesTheGreyItThresholds)
{
    // Pure blue blobs on grey 50: their grey is 29, below the background.
    QImage picture(40, 30, QImage::Format_RGB888);
    picture.fill(qRgb(50, 50, 50));
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    openPicture(picture);
    // 255 * 0.114 gives grey 29 for the blobs against 50 around them, and the lowest cut between
    // the two is taken.
    EXPECT_EQ(panelWidget<QSlider>("thresholdSlider")->value(), 29);
    EXPECT_EQ(cv::countNonZero(panel->mask()), 100) << "the automatic threshold does not separate blue from grey";
}

TEST_F(TallomirWindow, ChangingTheChannelShowsThatChannelsThreshold)
{
    // Grey background 100; a grey blob (30, 30, 30) and a dark red blob (100, 0, 3) whose grey
    // is 30 as well. Grey and red have the same automatic threshold, 30, but different masks.
    QImage picture(40, 30, QImage::Format_RGB888);
    picture.fill(qRgb(100, 100, 100));
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x) {
            picture.setPixel(x, y, qRgb(30, 30, 30));
            // Red alone gives 29.9, which would be cut to 29; the 3 of blue lifts it to 30.24 and
            // so to 30. The blob lies 15 columns to the right, in columns 20 to 29.
            picture.setPixel(x + 15, y, qRgb(100, 0, 3));
        }
    openPicture(picture);
    EXPECT_EQ(panelWidget<QSlider>("thresholdSlider")->value(), 30);
    // In grey both blobs of 100 pixels are at 30 and are marked.
    EXPECT_EQ(cv::countNonZero(panel->mask()), 200);
    auto* channels = panelWidget<QComboBox>("channelComboBox");
    channels->setCurrentIndex(channels->findText(QStringLiteral("Red")));
    // The slider does not move, and a QSlider sends no change signal for an equal value. The mask
    // therefore has to be rebuilt by the channel change itself.
    ASSERT_EQ(panelWidget<QSlider>("thresholdSlider")->value(), 30);
    EXPECT_EQ(cv::countNonZero(panel->mask()), 100) << "the mask still shows the grey channel";
    // This blob's red is 100, like the background's, so it is no longer marked and shows its own
    // colour again.
    EXPECT_EQ(window->viewImage().pixel(20, 10), qRgb(100, 0, 3));
}

TEST_F(TallomirWindow, BrushAndEraserPaintTheMaskUnderThePointer)
{
    // Width 45: RGB888 rows padded.
    openPicture(blobPicture(45, 30, {QRect(2, 2, 4, 4)}));
    TallomirImageView* view = window->graphicsView();
    // At scale 1 an image pixel is one viewport pixel, so the positions below hit the pixels
    // meant.
    view->resetTransform();
    panelWidget<QSpinBox>("BrushSizeSpinBox")->setValue(2);
    panelWidget<QToolButton>("BrushButton")->click();
    ASSERT_TRUE(view->brushMode());
    // The blob is marked already, so the strokes are measured by what they add.
    const int before = cv::countNonZero(panel->mask());
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at(20, 20));
    moveTo(30, 20, Qt::LeftButton);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(30, 20));
    // The press and the move stamp one cross each; the columns between them stay unpainted, since
    // the stroke is not joined into a line.
    EXPECT_EQ(cv::countNonZero(panel->mask()), before + 10) << "two crosses of five pixels";
    EXPECT_EQ(panel->mask().at<uchar>(21, 21), 255);
    EXPECT_EQ(window->viewImage().pixel(21, 21), qRgb(255, 0, 0));
    EXPECT_EQ(window->viewImage().pixel(22, 22), qRgb(220, 220, 220)) << "painted beside the point";

    panelWidget<QToolButton>("EraserButton")->click();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(20, 20));
    EXPECT_EQ(panel->mask().at<uchar>(21, 21), 0);
    // Erasing clears the mask and also brings back the source pixel in the picture shown.
    EXPECT_EQ(window->viewImage().pixel(21, 21), qRgb(220, 220, 220));

    panelWidget<QToolButton>("ArrowButton")->click();
    EXPECT_FALSE(view->brushMode());
}

TEST_F(TallomirWindow, WheelZoomsAndTheBrushCircleFollowsThePointerOverTheImage)
{
    openPicture(blobPicture(45, 30, {QRect(2, 2, 4, 4)}));
    TallomirImageView* view = window->graphicsView();
    view->resetTransform();
    const auto turnWheel = [&](int delta) {
        // Worked out anew for each turn, because the previous one changed the zoom.
        const QPoint position = at(10, 10);
        QWheelEvent wheel(position, view->viewport()->mapToGlobal(position), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
    };
    // The zoom is multiplied by 1.2 to the power of delta / 240, so one notch of 120 gives the
    // square root of 1.2. Opposite turns cancel out exactly, which a fixed step added to the scale
    // would not do.
    const struct {
        int delta;
        double zoom;  // after this turn, from the start
    } turns[] = {{240, 1.2}, {120, 1.2 * std::sqrt(1.2)}, {-120, 1.2}, {-240, 1.0}, {-240, 1 / 1.2}};
    for (const auto& turn : turns) {
        turnWheel(turn.delta);
        EXPECT_NEAR(view->transform().m11(), turn.zoom, 1e-9) << "wheel " << turn.delta;
        // Both axes must scale alike, or the picture would be stretched.
        EXPECT_NEAR(view->transform().m22(), turn.zoom, 1e-9) << "wheel " << turn.delta;
    }

    view->resetTransform();
    panelWidget<QSpinBox>("BrushSizeSpinBox")->setValue(20);
    panelWidget<QToolButton>("BrushButton")->click();
    // The image is 45 by 30 and the brush 20. To the left the circle stays for a pointer less than
    // a brush size outside, so -15 shows it and -21 does not. On the right it is still shown at
    // the edge, 45, but gone at 60.
    const struct {
        QPointF at;
        bool shown;
    } moves[] = {{{10, 10}, true}, {{60, 10}, false}, {{-15, 5}, true}, {{-21, 5}, false}, {{45, 30}, true}};
    for (const auto& move : moves) {
        moveTo(move.at.x(), move.at.y());
        EXPECT_EQ(view->isBrushCursorShown(), move.shown) << move.at.x() << ", " << move.at.y();
        // The circle takes the pointer's place, so the arrow is blanked while it is shown and has
        // to return as soon as it is hidden.
        EXPECT_EQ(view->viewport()->cursor().shape(), move.shown ? Qt::BlankCursor : Qt::ArrowCursor)
            << move.at.x() << ", " << move.at.y();
    }
}

// A 16-bit grey picture is thresholded and counted at 8 bits like any other, and the brush
// paints the thresholded picture shown, not the 16-bit one.
TEST_F(TallomirWindow, ASixteenBitGreyImageIsThresholdedCountedAndPainted)
{
    const QImage picture = blobPicture(50, 40, kThreeBlobs).convertToFormat(QImage::Format_Grayscale16);
    openPicture(picture);
    // Proves that the file itself is 16-bit; otherwise the test would pass on an ordinary 8-bit
    // picture.
    ASSERT_EQ(QImage(files.filePath(QStringLiteral("cells.png"))).format(), QImage::Format_Grayscale16);
    auto* threshold = panelWidget<QSlider>("thresholdSlider");
    EXPECT_EQ(threshold->maximum(), 255);
    EXPECT_GE(threshold->value(), 40);
    EXPECT_LT(threshold->value(), 220);
    EXPECT_TRUE(panel->isThresholdShown());
    EXPECT_EQ(cv::countNonZero(panel->mask()), 10 * 8 + 8 * 8 + 20 * 5) << "dark area marks the blobs";

    TallomirImageView* view = window->graphicsView();
    view->resetTransform();
    panelWidget<QSpinBox>("BrushSizeSpinBox")->setValue(2);
    panelWidget<QToolButton>("BrushButton")->click();
    // A place clear of all three blobs, so the painted pixel comes from the brush and not from the
    // threshold.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(44, 34));
    EXPECT_EQ(window->viewImage().format(), QImage::Format_RGB888);
    EXPECT_EQ(window->viewImage().pixel(45, 35), qRgb(255, 0, 0)) << "the brush marks the picture shown";
    // The painted spot has to go again before counting, so that it cannot turn up as a fourth
    // object.
    panelWidget<QToolButton>("EraserButton")->click();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(44, 34));

    clickFast();
    EXPECT_EQ(window->reportData()->model()->rowCount(), 3);
}

TEST_F(TallomirWindow, DraggedRegionSetsBothThresholds)
{
    QImage picture(60, 40, QImage::Format_RGB888);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            // Three bands of 20 columns, with values 20 to 29, 120 to 129 and 230 to 239.
            const int v = x < 20 ? 20 + (x + y) % 10 : x < 40 ? 120 + (x + y) % 10 : 230 + (x + y) % 10;
            picture.setPixel(x, y, qRgb(v, v, v));
        }
    openPicture(picture);
    auto* mode = panelWidget<QComboBox>("selectionComboBox");
    // The constant is used as an index, so the entries of the box have to stay in the order of the
    // range types.
    mode->setCurrentIndex(kIntermediateRange);
    auto* select = panelWidget<QToolButton>("manualSelecButton");
    ASSERT_TRUE(select->isEnabled());
    select->click();
    TallomirImageView* view = window->graphicsView();
    view->resetTransform();
    // Dragged up and to the left over the middle band.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at(35, 30));
    // The region runs over columns 25 to 35 and stays inside the middle band, columns 20 to 39.
    moveTo(25, 10, Qt::LeftButton);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(25, 10));
    // A region is taken once per click on the button; the release ends the selection mode.
    EXPECT_FALSE(view->selectionMode());
    // The middle band holds 120 to 129: the lower threshold is searched from 100 to its
    // mean, the upper from the mean to 149, over the whole image's histogram.
    const int lower = panelWidget<QSlider>("thresholdSlider")->value();
    const int upper = panelWidget<QSlider>("thresholdMaxSlider")->value();
    EXPECT_GE(lower, 100);
    EXPECT_LE(lower, 124);
    EXPECT_GE(upper, 124);
    EXPECT_LE(upper, 149);
    const cv::Mat& mask = panel->mask();
    // Without this check an empty mask would pass the next one.
    EXPECT_GT(cv::countNonZero(mask), 0);
    EXPECT_EQ(cv::countNonZero(mask.colRange(0, 20)) + cv::countNonZero(mask.colRange(40, 60)), 0)
        << "pixels outside the middle band were marked";

    select->click();
    // The point lies far beyond the 60 by 40 picture, so the region has no pixels to take
    // thresholds from.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at(200, 200));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(210, 210));
    EXPECT_EQ(panelWidget<QSlider>("thresholdSlider")->value(), lower) << "a region outside the image moved them";
}

TEST_F(TallomirWindow, PhotoNeedsTheLiveCameraDocument)
{
    // No camera is open yet, so there is no picture to take and the user gets a message.
    action("actionPhotoImage")->trigger();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].text, QStringLiteral("Can not find any graphics in current workbench"));

    // Kept in the fixture rather than in the test body, because the host uses it until it is
    // destroyed in TearDown.
    camera = std::make_unique<StillCamera>(blobPicture(50, 40, kThreeBlobs));
    ASSERT_TRUE(host->openCamera(camera.get(), QStringLiteral("STILL-0")));
    // Frames arrive through the event loop, which this wait keeps running. Before the first one
    // there is nothing to snap.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->cameraSession()->framesShown() > 0; }));
    action("actionPhotoImage")->trigger();
    EXPECT_EQ(window->graphicsView()->title(), QStringLiteral("Snap Image"));
    EXPECT_EQ(cv::countNonZero(panel->mask()), 10 * 8 + 8 * 8 + 20 * 5);
}

TEST_F(TallomirWindow, SaveOffersTheFormatsAndReportsAFailure)
{
    openPicture(blobPicture(50, 40, kThreeBlobs));
    const QString saved = files.filePath(QStringLiteral("shown.png"));
    dialogs.answerSaveFile(saved);
    action("actionImageSave")->trigger();
    // The question asked last is the save dialog, whose text holds the list of formats.
    EXPECT_TRUE(dialogs.asked().last().text.startsWith(QStringLiteral(";;bmp (*.bmp);;jpeg (*.jpeg);;jpg (*.jpg)")));
    // The file holds the picture as shown, with the blob in the mask colour, not the one that was
    // opened.
    EXPECT_EQ(QImage(saved).pixel(5, 5), qRgb(255, 0, 0));
    // The folder does not exist, so the file cannot be written.
    dialogs.answerSaveFile(files.filePath(QStringLiteral("no/folder/shown.png")));
    action("actionImageSave")->trigger();
    // One message in all: the failed save reported itself and the successful one stayed silent.
    ASSERT_EQ(messages().size(), 1) << "a failed save went unreported";
}

TEST_F(TallomirWindow, SettingsAreKeptWhenTheWindowCloses)
{
    panelWidget<QSpinBox>("BrushSizeSpinBox")->setValue(37);
    panelWidget<QComboBox>("selectionComboBox")->setCurrentIndex(kBrightArea);
    report->classes()[2]->percentageBox()->setValue(75);
    // Closing is what stores the settings; the window object itself lives on until the host is
    // destroyed.
    window->close();
    // A second form reads the stored values in its constructor. It is a local with the host as
    // parent, which works because it is destroyed first and then leaves the host's list of
    // children.
    TallomirForm next(host.get());
    EXPECT_EQ(next.findChild<QSpinBox*>(QStringLiteral("BrushSizeSpinBox"))->value(), 37);
    EXPECT_EQ(next.findChild<QComboBox*>(QStringLiteral("selectionComboBox"))->currentIndex(), kBrightArea);
    EXPECT_EQ(next.reportPanel()->classes()[2]->percentageBox()->value(), 75);
}

TEST_F(TallomirWindow, ExportWritesAWorkbookWithTheTableAndThePicture)
{
    // A missing interpreter gives a non-zero result as well, so both cases skip the test. Pillow
    // is needed because openpyxl reads pictures through it.
    if (QProcess::execute(python3(), {QStringLiteral("-c"), QStringLiteral("import openpyxl, PIL")}) != 0)
        GTEST_SKIP() << "python3 with openpyxl and Pillow (scripts/setup) reads the workbook back";
    YrBaseSetPersistentDir(2, files.filePath(QStringLiteral("reports")));
    openPicture(blobPicture(50, 40, kThreeBlobs));
    clickFast();
    // The picture's temporary file goes into a folder of the test's own.
    const QString temporary = files.filePath(QStringLiteral("temporary"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    const QByteArray previousTemporary = qgetenv("TMPDIR");
    // Qt takes its temporary folder from TMPDIR on Unix. With a folder of its own, the test can
    // tell a file left behind from those of other programs.
    qputenv("TMPDIR", QFile::encodeName(temporary));
    action("actionReportExport")->trigger();
    qputenv("TMPDIR", previousTemporary);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].text, QStringLiteral("Export successfully!"));
    EXPECT_TRUE(QDir(temporary).isEmpty()) << "the picture's temporary file stayed";
    const QStringList written = QDir(files.filePath(QStringLiteral("reports"))).entryList({QStringLiteral("*.xlsx")});
    ASSERT_EQ(written.size(), 1);

    // An independent reader checks the workbook: the script prints the rows of the sheet and its
    // number of pictures as one JSON object.
    QProcess python;
    python.start(python3(), {QStringLiteral("-c"), QStringLiteral(R"(
import json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1])["MeasureData"]
rows = [list(r) for r in sheet.iter_rows(values_only=True)]
print(json.dumps({"rows": rows, "images": len(sheet._images)})))"),
                             files.filePath(QStringLiteral("reports/") + written[0])});
    ASSERT_TRUE(python.waitForFinished(30000));
    // Checked before the output is parsed, so that a Python error shows up with its own text and
    // not as an empty table.
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject book = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    const QJsonArray rows = book.value("rows").toArray();
    ASSERT_EQ(rows.size(), 4) << QJsonDocument(book).toJson().toStdString();
    EXPECT_EQ(rows[0].toArray(), QJsonArray({"ID", "Area", "Diameter"}));
    // Numeric cells holding the report's values, so that a spreadsheet sums and sorts them.
    QAbstractTableModel* model = window->reportData()->model();
    ASSERT_EQ(model->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Row 0 of the sheet is the header, so the model's row 0 is the sheet's row 1.
            const QJsonValue cell = rows[row + 1].toArray()[column];
            EXPECT_TRUE(cell.isDouble()) << "row " << row << " column " << column << " is no number";
            EXPECT_DOUBLE_EQ(cell.toDouble(), model->data(model->index(row, column)).toDouble())
                << "row " << row << " column " << column;
        }
    }
    // The blobs' own measures, sorted by area: a 8 x 8 square, a 10 x 8 and a 20 x 5 rectangle
    // (areas inside the outline, diameters across its corners).
    std::vector<std::array<double, 3>> measured;
    for (int row = 1; row < rows.size(); ++row) {
        const QJsonArray cells = rows[row].toArray();
        // The area comes first because arrays are compared element by element, so the sort below
        // goes by area. The ID is carried along last.
        measured.push_back({cells[1].toDouble(), cells[2].toDouble(), cells[0].toDouble()});
    }
    std::sort(measured.begin(), measured.end());
    // From the outlines, one less than the pixel size each way: 8 by 8 gives 7 * 7 = 49 and a
    // diagonal of the root of 49 + 49; 20 by 5 gives 19 * 4 = 76 and the root of 361 + 16.
    const double expected[3][2] = {{49, std::sqrt(98.0)}, {63, std::sqrt(130.0)}, {76, std::sqrt(377.0)}};
    for (int blob = 0; blob < 3; ++blob) {
        EXPECT_NEAR(measured[blob][0], expected[blob][0], 1e-3) << "area of blob " << blob;
        EXPECT_NEAR(measured[blob][1], expected[blob][1], 0.01) << "diameter of blob " << blob;
    }
    // Sorted on their own, since the test does not fix which blob gets which ID, just that 0, 1
    // and 2 each occur once.
    std::vector<double> ids{measured[0][2], measured[1][2], measured[2][2]};
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(book.value("images").toInt(), 1);

    YrBaseSetPersistentDir(2, files.filePath(QStringLiteral("reports/blocked")));
    // A plain file now stands where the export folder should be, so no workbook can be written
    // into it.
    QFile blocker(files.filePath(QStringLiteral("reports/blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    action("actionReportExport")->trigger();
    // The messages of the whole test are counted, the earlier success included.
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(messages()[1].title, QStringLiteral("Error"));
    EXPECT_TRUE(messages()[1].text.startsWith(QStringLiteral("Export failed! Error code: ")));
}
