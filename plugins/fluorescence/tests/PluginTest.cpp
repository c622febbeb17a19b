// Drives the fluorescence plug-in through the host's loader, as the host runs it.
#include <gtest/gtest.h>

#include <Gui/Command.h>
#include <Gui/Dialogs.h>
#include <Gui/FeaturePluginLoader.h>
#include <Gui/MainWindow.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <opencv2/imgcodecs.hpp>

namespace {

// The plug-in is given only the file and a click on the probe's row. The emission colour is used
// by expectedFusion() alone, so a wrong colour in the plug-in's table shows up as a difference in
// the picture.
struct Channel {
    const char* file;
    int probeRow;
    QRgb emission;
};

// The probes the user picks for the three channels (DAPI, Alexa Fluor 488, Alexa Fluor 594).
const Channel kChannels[] = {{"1-nuclei.tif", 63, 0x004DFF}, {"2-actin.tif", 30, 0x21FF00}, {"3-tubulin.tif", 37, 0xFF6A00}};

// A grey channel of the given depth with a pattern of its own per index.
cv::Mat channelPattern(int index, int depth)
{
    // The largest value of the depth, so that the pattern uses its whole range.
    const double full = depth == CV_8U ? 255.0 : 65535.0;
    // Rows and columns differ in number, so swapping them would not go unnoticed.
    cv::Mat pattern(37, 53, CV_MAKETYPE(depth, 1));
    for (int y = 0; y < pattern.rows; ++y)
        for (int x = 0; x < pattern.cols; ++x) {
            // The wave stays within 0 and 1, so the value fits the depth. The index changes both
            // slopes: channel 0 uses 0.21 x + 0.39 y, channel 2 uses 0.63 x + 0.13 y + 2.
            // Different channels are therefore the brightest at different pixels.
            const double wave = 0.5 + 0.5 * std::sin(0.21 * (index + 1) * x + 0.13 * (3 - index) * y + index);
            const double value = std::round(full * wave);
            if (depth == CV_8U)
                pattern.at<uchar>(y, x) = static_cast<uchar>(value);
            else
                pattern.at<ushort>(y, x) = static_cast<ushort>(value);
        }
    return pattern;
}

// The fused picture as the test works it out: each grey value times each colour component
// over 255, rounded, and the largest of the channels per element (blue, green, red).
cv::Mat expectedFusion(const std::vector<cv::Mat>& channels)
{
    cv::Mat fused(channels[0].size(), CV_MAKETYPE(channels[0].depth(), 3), cv::Scalar::all(0));
    for (size_t i = 0; i < channels.size(); ++i) {
        // QColor ignores the alpha bits of a QRgb, so the plain 0xRRGGBB values in the table are
        // enough.
        const QColor tint(kChannels[i].emission);
        const double components[3] = {double(tint.blue()), double(tint.green()), double(tint.red())};
        for (int y = 0; y < fused.rows; ++y)
            for (int x = 0; x < fused.cols; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double grey = channels[i].depth() == CV_8U ? channels[i].at<uchar>(y, x)
                                                                     : channels[i].at<ushort>(y, x);
                    // For example, grey 65535 with component 77 gives 19789, and 8-bit grey 100
                    // gives 30.2, rounded to 30. A component is at most 255, so the result never
                    // exceeds the grey value and the casts below lose nothing.
                    const long tinted = std::lround(grey * components[c] / 255.0);
                    if (fused.depth() == CV_8U)
                        fused.at<cv::Vec3b>(y, x)[c] = std::max<uchar>(fused.at<cv::Vec3b>(y, x)[c], uchar(tinted));
                    else
                        fused.at<cv::Vec3w>(y, x)[c] = std::max<ushort>(fused.at<cv::Vec3w>(y, x)[c], ushort(tinted));
                }
    }
    return fused;
}

// Looks the window up by object name, as sending the command yields no pointer to it. Returns null
// when no visible one exists.
QWidget* fluorescenceWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("FluorescenceWidget") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The cell rectangle is in viewport coordinates, so the click goes to the viewport and not to the
// view itself.
void clickCell(QAbstractItemView* view, const QRect& cell)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// The parameter is the OpenCV depth of the channel files.
class FluorescencePlugin : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(FluorescencePlugin, FusesTintedChannelFilesIntoThePerElementMaximum)
{
    const int depth = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::vector<cv::Mat> channels;
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        channels.push_back(channelPattern(i, depth));
        files.append(folder.filePath(QLatin1String(kChannels[i].file)));
        // TIFF holds 16-bit grey without loss, so the plug-in reads exactly the values that
        // expectedFusion() works from.
        ASSERT_TRUE(cv::imwrite(files.last().toStdString(), channels.back()));
    }

    auto host = std::make_unique<Gui::MainWindow>();
    host->show();
    Gui::FeaturePluginLoader loader;
    ASSERT_TRUE(loader.loadOne(QStringLiteral(FLUORESCENCE_PLUGIN)));
    Gui::DialogScript dialogs;
    const QVariantMap parameters{{QStringLiteral("ImageList"), files}};
    ASSERT_TRUE(YrGuiSendCommand(QStringLiteral("Fluorescence"), &parameters));

    QWidget* window = fluorescenceWindow();
    ASSERT_NE(window, nullptr);
    // Clicks are aimed with item rectangles, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* list = window->findChild<QListWidget*>(QStringLiteral("imageListWidget"));
    ASSERT_EQ(list->count(), 3);
    window->findChild<QAction*>(QStringLiteral("actionAddColor"))->trigger();
    auto* probes = window->findChild<QTableWidget*>(QStringLiteral("dyeTableWidget"));
    for (int i = 0; i < 3; ++i) {
        // The probe is applied to the current channel, so the channel is picked, and the pick
        // checked, before the probe is clicked.
        clickCell(list, list->visualItemRect(list->item(i)));
        ASSERT_EQ(list->currentItem()->text(), QLatin1String(kChannels[i].file));
        // A row such as 63 may be scrolled out of sight, where its rectangle lies outside the
        // viewport and the click would miss.
        probes->scrollToItem(probes->item(kChannels[i].probeRow, 0));
        clickCell(probes, probes->visualItemRect(probes->item(kChannels[i].probeRow, 0)));
    }
    window->findChild<QAction*>(QStringLiteral("actionStart"))->trigger();
    const QString saved = folder.filePath(QStringLiteral("fused.png"));
    // The save action asks for the path while it runs, so the answer has to be ready before the
    // trigger.
    dialogs.answerSaveFile(saved);
    window->findChild<QAction*>(QStringLiteral("actionTargetImageSave"))->trigger();

    // Without this flag imread() would reduce a 16-bit picture to 8 bits.
    const cv::Mat written = cv::imread(saved.toStdString(), cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(written.empty()) << "no fused picture was saved";
    const cv::Mat expected = expectedFusion(channels);
    // cv::norm() needs equal types, so a mismatch has to end the test here.
    ASSERT_EQ(written.type(), expected.type());
    // The norm is the largest absolute difference of any element, so 0 means an exact match.
    EXPECT_EQ(cv::norm(written, expected, cv::NORM_INF), 0.0);

    // Plug-in widgets owned by the host window have to be destroyed while the plug-in's code is
    // still loaded, so the host goes before unloadAll().
    host.reset();
    loader.unloadAll();
    EXPECT_EQ(Gui::CommandManager::instance()->command(QStringLiteral("Fluorescence")), nullptr);
}

// Names the two runs EightBit and SixteenBit in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Depths, FluorescencePlugin, ::testing::Values(CV_8U, CV_16U),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == CV_8U ? std::string("EightBit") : std::string("SixteenBit");
                         });
