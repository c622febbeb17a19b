#pragma once

#include <gtest/gtest.h>

#include <Gui/Dialogs.h>
#include <Gui/MainWindow.h>

#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>

#include "StillCamera.h"

#include "FluorescenceImage.h"
#include "FluorescenceWidget.h"

class QAction;
class QListWidget;

namespace FluorescenceTest {

// Moves the mouse over a widget (buttons held as given), as the window system reports it.
void moveMouse(QWidget* widget, const QPoint& position, Qt::MouseButtons buttons = Qt::NoButton);

// The host window with the fluorescence window over it; dialogs answered by the test,
// channel files written into a temporary folder.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the matrix as a file of that name and returns its path.
    QString channelFile(const QString& name, const cv::Mat& matrix);
    // Adds the channel files the way the Add Images action does, with the user picking them.
    void addChannels(const QStringList& files);
    QAction* action(const char* objectName) const;
    // The message boxes asked so far.
    QList<Gui::DialogScript::Asked> messages() const;
    // Clicks a row of a list, as the user picks an item.
    void clickRow(QListWidget* list, int row);
    // Runs the modal dialog that the action opens, with steps taken in it by the user.
    void inModalDialog(const std::function<void(QWidget* dialog)>& steps);
    // Opens a camera in the host whose live frame is the image.
    void showLiveImage(const QImage& frame);

    QTemporaryDir files;
    Gui::DialogScript dialogs;
    std::unique_ptr<Gui::MainWindow> host;
    std::unique_ptr<StillCamera> camera;
    Fluorescence::FluorescenceWidget* window = nullptr;  // child of the host window
};

}  // namespace FluorescenceTest
