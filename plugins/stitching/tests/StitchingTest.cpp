/*
 * Tests the stitching plugin from outside, through the command that opens its window and the
 * actions and widgets found there by object name. Test pictures are generated with OpenCV and
 * written to the state folder, and their paths go to the command as "ImageList". A DialogScript
 * answers the dialogs and records them, so the tests read outcomes from the recorded texts and
 * their number. Answers must be queued before the action is triggered, because the slot opens its
 * dialogs before trigger() returns.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QListWidget>
#include <QSet>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>
#include <random>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <Base/Log.h>
#include <Base/StateRoot.h>
#include <Gui/Command.h>
#include <Gui/Dialogs.h>
#include <Gui/FeaturePluginLoader.h>

namespace {

// A specimen-like picture: smooth blobs of several colours over fine noise.
cv::Mat specimen(int width, int height, unsigned seed = 5)
{
    cv::Mat picture(height, width, CV_8UC3);
    // The noise comes from OpenCV's own generator; the seed governs only the blobs.
    cv::randu(picture, cv::Scalar(60, 60, 60), cv::Scalar(110, 110, 110));
    std::mt19937 random(seed);
    // The blobs, with radii from 4 to 25 pixels, give the stitcher distinct details to match
    // between tiles.
    for (int i = 0; i < 160; ++i) {
        const cv::Point centre(static_cast<int>(random() % width), static_cast<int>(random() % height));
        const cv::Scalar colour(random() % 256, random() % 256, random() % 256);
        cv::circle(picture, centre, static_cast<int>(4 + random() % 22), colour, cv::FILLED, cv::LINE_AA);
    }
    cv::GaussianBlur(picture, picture, cv::Size(3, 3), 0);
    return picture;
}

// Writes the image into the state folder and returns its full path; a second image of the same
// name replaces the first. The tests use PNG, which keeps the pixels exactly.
QString saved(const cv::Mat& image, const QString& name)
{
    const QString path = QDir(Base::stateRoot()).filePath(name);
    cv::imwrite(path.toStdString(), image);
    return path;
}

// Loads the plugin for each test and finds its window among the application's top-level widgets.
// The object names used here have to match those in the window's code and UI form.
class StitchingCommand : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running without the plugin.
    void SetUp() override { ASSERT_TRUE(plugins.loadOne(QStringLiteral(STITCHING_PLUGIN))); }
    void TearDown() override
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // A closed window starts a new list at the next command, so no test inherits the
            // images of the one before. This runs before the loader member is destroyed.
            if (widget->objectName() == QLatin1String("StitchingMainWindow"))
                widget->close();
        }
    }

    // Null until the command has created the window. trigger() and list() use the result directly,
    // so they may be called only after that.
    QMainWindow* window() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("StitchingMainWindow"))
                return qobject_cast<QMainWindow*>(widget);
        }
        return nullptr;
    }
    void trigger(const char* action) { window()->findChild<QAction*>(QLatin1String(action))->trigger(); }
    QListWidget* list() const { return window()->findChild<QListWidget*>(QStringLiteral("imageListWidget")); }

    Gui::FeaturePluginLoader plugins;
};

}  // namespace

// Three tiles of a 900 x 600 picture, each 400 wide and overlapping its neighbour by 150
// pixels (37 %), stitch back to about the picture's size and match it.
TEST_F(StitchingCommand, TilesStitchBackToThePicture)
{
    // The tiles cover columns 0 to 400, 250 to 650 and 500 to 900.
    const cv::Mat original = specimen(900, 600);
    const QStringList tiles = {saved(original(cv::Rect(0, 0, 400, 600)), "tile-1.png"),
                               saved(original(cv::Rect(250, 0, 400, 600)), "tile-2.png"),
                               saved(original(cv::Rect(500, 0, 400, 600)), "tile-3.png")};
    Gui::DialogScript dialogs;
    dialogs.answerMessage(QMessageBox::Ok);
    ASSERT_TRUE(Gui::CommandManager::instance()->run(QStringLiteral("Stitching"), {{"ImageList", tiles}}));
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(list()->count(), 3);
    trigger("actionStart");
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked().front().text, "Successfully!");
    EXPECT_EQ(window()->statusBar()->currentMessage(), "Finished!");

    const QString resultPath = QDir(Base::stateRoot()).filePath(QStringLiteral("result.png"));
    dialogs.answerSaveFile(resultPath);
    trigger("actionTargetImageSave");
    const cv::Mat result = cv::imread(resultPath.toStdString(), cv::IMREAD_COLOR);
    ASSERT_FALSE(result.empty());
    // The tolerance is 5 % of each side, as warping and blending may shift the edges a little.
    EXPECT_NEAR(result.cols, 900, 45);
    EXPECT_NEAR(result.rows, 600, 30);
    // The middle of the panorama lies in the picture where it belongs, nearly unchanged.
    const cv::Rect middle(result.cols / 2 - 100, result.rows / 2 - 80, 200, 160);
    cv::Mat score;
    // For a result of exactly 900 x 600 the cut-out starts at (350, 220) and spans columns 350 to
    // 550, which touch all three tiles. The best match gives the position of its top left corner
    // in the original, so a badly joined seam lowers the score and a shifted one moves the
    // position.
    cv::matchTemplate(original, result(middle), score, cv::TM_CCOEFF_NORMED);
    double best = 0;
    cv::Point at;
    cv::minMaxLoc(score, nullptr, &best, nullptr, &at);
    EXPECT_GT(best, 0.9);
    EXPECT_NEAR(at.x, middle.x, 30);
    EXPECT_NEAR(at.y, middle.y, 20);

    // The proposed name "Result" has no suffix: the panorama is written under it as PNG.
    const QString plainName = QDir(Base::stateRoot()).filePath(QStringLiteral("Result"));
    dialogs.answerSaveFile(plainName);
    trigger("actionTargetImageSave");
    const cv::Mat plain = cv::imread(plainName.toStdString(), cv::IMREAD_COLOR);
    // An unreadable file would give an empty matrix, whose size differs from that of the result.
    EXPECT_EQ(plain.size(), result.size()) << "nothing readable was saved under the name without a suffix";
    // One message after stitching and two save dialogs; a failed save would have added a message.
    EXPECT_EQ(dialogs.asked().size(), 3) << "saves that worked say nothing";

    const QString nowhere = QDir(Base::stateRoot()).filePath(QStringLiteral("no-such-folder/result.png"));
    dialogs.answerSaveFile(nowhere);
    dialogs.answerMessage(QMessageBox::Ok);
    trigger("actionTargetImageSave");
    // The three from before, the save dialog, and the message that the save failed because the
    // folder does not exist.
    ASSERT_EQ(dialogs.asked().size(), 5);
    EXPECT_EQ(dialogs.asked().back().text, QString("Can not save the image to \"%1\".").arg(nowhere));
}

// Covers both ways to have too little to stitch: one readable image reaches the stitcher and
// brings an error message, while none at all ends silently.
TEST_F(StitchingCommand, OneImageIsTooFewAndUnreadableFilesAreLeftOut)
{
    const cv::Mat original = specimen(400, 300);
    const QString broken = QDir(Base::stateRoot()).filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    const QString tile = saved(original, "single.png");
    Gui::DialogScript dialogs;
    dialogs.answerMessage(QMessageBox::Ok);
    // The repeated path is dropped when adding, and the broken file is listed but cannot be read,
    // so a single image is left for the stitcher.
    ASSERT_TRUE(Gui::CommandManager::instance()->run(QStringLiteral("Stitching"), {{"ImageList", QStringList{tile, broken, tile}}}));
    EXPECT_EQ(list()->count(), 2) << "the same file once";
    trigger("actionStart");
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked().front().text, "Can't stitch images, error code = 1");

    // Items are found by their text, which is the file name without its folder.
    for (QListWidgetItem* item : list()->findItems(QStringLiteral("single.png"), Qt::MatchExactly))
        item->setCheckState(Qt::Unchecked);
    trigger("actionStart");
    // The count stays at the one message from the first start; no answer was queued for a second.
    EXPECT_EQ(dialogs.asked().size(), 1) << "nothing readable ticked: nothing to say";
}

// Two overlapping tiles and a picture of another specimen: the panorama is made of the two,
// and the result says which ticked images it lacks, the unreadable one too.
TEST_F(StitchingCommand, TheResultNamesTheImagesLeftOut)
{
    const cv::Mat original = specimen(650, 500);
    const QString broken = QDir(Base::stateRoot()).filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    // The left and right tiles share columns 250 to 400. The list sorts by name, so the broken
    // file comes first and is missing from the images read; the indexes of the placed images
    // therefore differ from the rows in the list.
    const QStringList images = {saved(original(cv::Rect(0, 0, 400, 500)), "left.png"),
                                saved(specimen(400, 500, 99), "elsewhere.png"),
                                saved(original(cv::Rect(250, 0, 400, 500)), "right.png"), broken};
    Gui::DialogScript dialogs;
    dialogs.answerMessage(QMessageBox::Ok);
    ASSERT_TRUE(Gui::CommandManager::instance()->run(QStringLiteral("Stitching"), {{"ImageList", images}}));
    trigger("actionStart");
    ASSERT_EQ(dialogs.asked().size(), 1);
    const QString text = dialogs.asked().front().text;
    EXPECT_TRUE(text.startsWith("Successfully!\nLeft out of the panorama: ")) << text.toStdString();
    // Takes what follows the first ": " and splits it at the commas. A set is compared, so the
    // order of the names does not matter.
    const QStringList leftOut = text.section(": ", 1).split(", ");
    EXPECT_EQ(QSet<QString>(leftOut.begin(), leftOut.end()), (QSet<QString>{"elsewhere.png", "broken.png"}))
        << text.toStdString();
}

// A file whose header claims a picture beyond OpenCV's limits makes OpenCV throw: it is left
// out like any unreadable file, and the application goes on.
TEST_F(StitchingCommand, AFileClaimingAHugePictureIsLeftOut)
{
    QByteArray header("BM", 2);
    // Appending keeps the two letters already in the array and writes the fields after them.
    QDataStream stream(&header, QIODevice::Append);
    // BMP fields are little-endian, while QDataStream writes big-endian by default.
    stream.setByteOrder(QDataStream::LittleEndian);
    // That is 1.4 thousand million pixels, and the width alone is far above OpenCV's default limit
    // of 1,048,576.
    const qint32 width = 70000000, height = 20;
    // With the two letters this makes 54 bytes: a file header of 14 and an information header of
    // 40. No pixel data follows.
    stream << quint32(54) << quint32(0) << quint32(54) << quint32(40) << width << height << quint16(1) << quint16(24)
           << quint32(0) << quint32(0) << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    const QString huge = QDir(Base::stateRoot()).filePath(QStringLiteral("huge.bmp"));
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(header);
    file.close();
    const QString tile = saved(specimen(400, 300), "tile.png");
    Gui::DialogScript dialogs;
    dialogs.answerMessage(QMessageBox::Ok);
    ASSERT_TRUE(Gui::CommandManager::instance()->run(QStringLiteral("Stitching"), {{"ImageList", QStringList{huge, tile}}}));
    trigger("actionStart");
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked().front().text, "Can't stitch images, error code = 1") << "one readable image is too few";
}

// The check box of an image is on or off: the user's Space key never leaves it partly on.
TEST_F(StitchingCommand, CheckBoxesOfTheListAreOnOrOff)
{
    const QString tile = saved(specimen(120, 80), "tile.png");
    ASSERT_TRUE(Gui::CommandManager::instance()->run(QStringLiteral("Stitching"), {{"ImageList", QStringList{tile}}}));
    QListWidgetItem* item = list()->item(0);
    // Selectable 0x1, user-checkable 0x10, enabled 0x20 and auto-tristate 0x40 add up to 0x71;
    // user-tristate, 0x100, is not among them.
    EXPECT_EQ(int(item->flags()), 0x71);
    list()->setFocus();
    list()->setCurrentItem(item);
    // New items start ticked, so the first key press has to untick. Three presses show that the
    // box returns to each state without a third one between.
    for (Qt::CheckState expected : {Qt::Unchecked, Qt::Checked, Qt::Unchecked}) {
        QTest::keyClick(list(), Qt::Key_Space);
        EXPECT_EQ(item->checkState(), expected);
    }
}

// Running the command again while the window is visible leaves its list alone; only after closing
// does the next run take the new images.
TEST_F(StitchingCommand, AVisibleWindowKeepsItsListAndTheSplitActionsExcludeEachOther)
{
    const QString first = saved(specimen(120, 80), "first.png");
    const QString second = saved(specimen(120, 80), "second.png");
    ASSERT_TRUE(Gui::CommandManager::instance()->run(QStringLiteral("Stitching"), {{"ImageList", QStringList{first}}}));
    ASSERT_TRUE(Gui::CommandManager::instance()->run(QStringLiteral("Stitching"), {{"ImageList", QStringList{second}}}));
    ASSERT_EQ(list()->count(), 1);
    EXPECT_EQ(list()->item(0)->text(), "first.png");

    auto* leftRight = window()->findChild<QAction*>(QStringLiteral("actionSetViewLeftRight"));
    auto* topBottom = window()->findChild<QAction*>(QStringLiteral("actionSetViewTopBottom"));
    EXPECT_TRUE(leftRight->isChecked());
    topBottom->trigger();
    EXPECT_TRUE(topBottom->isChecked());
    EXPECT_FALSE(leftRight->isChecked());
    // In an exclusive group a checked action cannot be switched off by triggering it, so one
    // orientation is chosen at any time.
    topBottom->trigger();
    EXPECT_TRUE(topBottom->isChecked()) << "triggering the one that is on leaves it on";

    window()->close();
    ASSERT_TRUE(Gui::CommandManager::instance()->run(QStringLiteral("Stitching"), {{"ImageList", QStringList{second}}}));
    ASSERT_EQ(list()->count(), 1) << "a hidden window starts a new list";
    EXPECT_EQ(list()->item(0)->text(), "second.png");
}
