/*
 * Builds the main window and directs the one open camera, the opened and snapped images and their
 * tabs. openCamera() goes through closeCamera() and startSession(), which joins a CameraSession, a
 * view and the device's settings panel. session is null while no camera is open, so the slots
 * check it first. A recording goes from the record action to the device or, if the device
 * declines, to a VideoRecorder held in hostRecording and then in finishingRecording until its file
 * is complete. updateCameraActions() must follow each change of session or finishingRecording.
 */
#include "Gui/MainWindow.h"

#include "Gui/Docket.h"

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>
#include <Base/KitSwitch.h>
#include <Base/Log.h>
#include <Base/MainWindowRef.h>
#include <Base/PersistentDir.h>
#include <Db/DataBase.h>

#include <QDockWidget>
#include <algorithm>
#include <memory>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include "Gui/Action.h"
#include "Gui/CameraList.h"
#include "Gui/CalibrationDialog.h"
#include "Gui/CameraSession.h"
#include "Gui/Dialogs.h"
#include "Gui/FeatureMenu.h"
#include "Gui/HistogramWidget.h"
#include "Gui/ImageDocument.h"
#include "Gui/ImageView.h"
#include "BusyCursor.h"
#include "HostPaths.h"
#include "KitSetting.h"
#include "SettingsDockContent.h"
#include "VideoRecorder.h"

namespace {

// Set at the end of the constructor and cleared by the destructor of the same window; instance()
// hands it to code outside the class.
Gui::MainWindow* currentWindow = nullptr;

constexpr int kStatusIntervalMs = 500;
constexpr int kMessageTimeoutMs = 5000;
// The frame rate written into a host recording: the device's, within these bounds.
constexpr double kMinRecordingRate = 1.0;
constexpr double kMaxRecordingRate = 60.0;

}  // namespace

namespace Gui {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , cameras(new CameraList)
    , documentTabs(new QTabWidget)
    , settingsPanelDock(new QDockWidget(tr("Camera Settings"), this))
    , histogramWidget(new HistogramWidget)
    , frameStatus(new QLabel)
    , features(new FeatureMenu(this))
    , statusTimer(new QTimer(this))
{
    setWindowTitle(YrBaseProductName());
    resize(1024, 768);
    documentTabs->setDocumentMode(true);
    documentTabs->setTabsClosable(true);
    setCentralWidget(documentTabs);
    connect(documentTabs, &QTabWidget::tabCloseRequested, this, [this](int index) {
        if (auto* view = qobject_cast<ImageView*>(documentTabs->widget(index)))
            closeDocument(view->document());
    });
    // createActions() comes before updateCameraActions(), which disables the snap and record
    // actions because no session exists yet.
    createDocks();
    createMenus();
    createActions();
    updateCameraActions();
    statusBar()->addPermanentWidget(frameStatus);
    statusTimer->setInterval(kStatusIntervalMs);
    connect(statusTimer, &QTimer::timeout, this, &MainWindow::updateStatus);
    connect(cameras, &CameraList::openRequested, this, &MainWindow::openCamera);
    connect(cameras, &CameraList::closeRequested, this, &MainWindow::closeCamera);
    currentWindow = this;
    YrBaseSetMainWindow(this);
}

// closeCamera() may stop a host recording and move it to finishingRecording, so the reset has to
// come after it. Destroying the recorder joins its thread, after which no callback can use this
// window.
MainWindow::~MainWindow()
{
    closeCamera();
    // The file of a stopped recording is completed before the window goes.
    finishingRecording.reset();
    if (currentWindow == this)
        currentWindow = nullptr;
}

MainWindow* MainWindow::instance()
{
    return currentWindow;
}

void MainWindow::createDocks()
{
    auto* cameraDock = new QDockWidget(tr("Cameras"), this);
    // QMainWindow::saveState() and restoreState() recognise docks and tool bars by object name, so
    // these names must be unique and stay the same.
    cameraDock->setObjectName(QStringLiteral("cameraDock"));
    cameraDock->setWidget(cameras);
    addDockWidget(Qt::LeftDockWidgetArea, cameraDock);

    auto* histogramDock = new QDockWidget(tr("Histogram"), this);
    histogramDock->setObjectName(QStringLiteral("histogramDock"));
    histogramDock->setWidget(histogramWidget);
    addDockWidget(Qt::LeftDockWidgetArea, histogramDock);

    settingsPanelDock->setObjectName(QStringLiteral("settingsDock"));
    settingsPanelDock->setWidget(new SettingsDockContent(settingsPanelDock));
    settingsPanelDock->setMinimumWidth(300);
    addDockWidget(Qt::RightDockWidgetArea, settingsPanelDock);
}

void MainWindow::createMenus()
{
    QMenu* fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    QAction* open = fileMenu->addAction(tr("&Open Images..."), this, &MainWindow::onOpenImages);
    open->setObjectName(QStringLiteral("openImagesAction"));
    open->setShortcut(QKeySequence::Open);
    menuBar()->addMenu(features);
    QMenu* toolsMenu = menuBar()->addMenu(tr("&Tools"));
    toolsMenu->setObjectName(QStringLiteral("toolsMenu"));
    toolsMenu->addAction(tr("&Calibration..."), this, [this] { CalibrationDialog(this).exec(); })
        ->setObjectName(QStringLiteral("calibrationAction"));
}

void MainWindow::onOpenImages()
{
    const QStringList files =
        getOpenFileNames(this, tr("Open Images"), YrBaseGetPersistentDir(0), imageFileFilter());
    if (files.isEmpty())
        return;
    // The folder of the first chosen file becomes the start folder of the next dialog. Each file
    // then opens in an active tab, so the last readable one ends in front; an unreadable one is
    // reported and the rest go on.
    YrBaseSetPersistentDir(0, QFileInfo(files.first()).absolutePath());
    for (const QString& file : files)
        openImageFile(file);
}

ImageDocument* MainWindow::openImageFile(const QString& path)
{
    // The reader is kept apart from the image because its errorString() tells why reading failed.
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        // The two-argument arg() fills both places in one pass, so a %1 or %2 inside the path is
        // left alone.
        showMessage(this, QMessageBox::Warning, YrBaseProductName(),
                    tr("Cannot open %1: %2").arg(path, reader.errorString()), QMessageBox::Ok);
        return nullptr;
    }
    ImageDocument* document = openImage(image, QFileInfo(path).fileName(), true);
    document->setFilePath(QFileInfo(path).absoluteFilePath());
    return document;
}

void MainWindow::createActions()
{
    QToolBar* toolBar = addToolBar(tr("Camera"));
    toolBar->setObjectName(QStringLiteral("cameraToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // An action that the lookup does not find is left out. Snap brings its picture to the front,
    // while MultiSnap adds tabs behind the current one.
    if (Action* action = YrGuiGetAction(QStringLiteral("Snap"))) {
        connect(action, &QAction::triggered, this, [this] { snap(true); });
        toolBar->addAction(action);
    }
    if (Action* action = YrGuiGetAction(QStringLiteral("MultiSnap"))) {
        connect(action, &QAction::triggered, this, [this] { snap(false); });
        toolBar->addAction(action);
    }
    if (Action* action = YrGuiGetAction(QStringLiteral("RecordVideo"))) {
        connect(action, &QAction::toggled, this, &MainWindow::onRecordToggled);
        toolBar->addAction(action);
    }
    if (Action* action = YrGuiGetAction(QStringLiteral("CameraSetting"))) {
        // The session is looked up when the action is triggered, since it is replaced whenever
        // another camera opens.
        connect(action, &QAction::triggered, this, [this] {
            if (session && session->device())
                session->device()->cameraSetting(session->cameraName(), this);
        });
    }
    if (Action* action = YrGuiGetAction(QStringLiteral("CameraResolutionSetting"))) {
        connect(action, &QAction::triggered, this, [this] {
            if (session && session->device())
                session->device()->cameraResolution(session->cameraName(), this);
        });
    }
    toolBar->addSeparator();
    QAction* kitAction = toolBar->addAction(tr("Kit pipeline"));
    kitAction->setCheckable(true);
    // Set before the connection below, so that showing the present state does not write it to the
    // settings.
    kitAction->setChecked(YrBaseIsUseZel());
    kitAction->setToolTip(tr("Process camera frames with the kit (zel) instead of the camera library; "
                             "settings panels follow the switch when the application starts next"));
    connect(kitAction, &QAction::toggled, this, &rememberKitSwitch);
}

void MainWindow::setDevices(const QList<Base::CameraDeviceInterface*>& devices)
{
    // The open session may refer to a device of the old list, so it ends before the list is
    // replaced.
    closeCamera();
    cameras->setDevices(devices);
}

// The camera that streams is closed before the chosen one opens, since a device may drive
// one camera at a time. When the chosen one does not open, the one that streamed is opened
// again, and a message that stays until the user closes it names the camera that failed.
bool MainWindow::openCamera(Base::CameraDeviceInterface* device, const QString& name)
{
    const BusyCursor busy;
    // Both are taken before closeCamera() destroys the session. The QPointer turns null if the
    // device is deleted meanwhile, and then no reopening is tried.
    const QPointer<Base::CameraDeviceInterface> previousDevice = session ? session->device() : nullptr;
    const QString previousName = session ? session->cameraName() : QString();
    closeCamera();
    if (startSession(device, name))
        return true;
    YrBaseLog(Base::kLogLevelHost, QStringLiteral("Cannot open camera %1").arg(name));
    QString text = tr("Cannot open %1.").arg(name);
    // With camera 1 streaming, a failed camera 2 brings camera 1 back, while a failed reopening of
    // camera 1 itself is not repeated. Either way the result is false, since the chosen camera is
    // not open.
    if (previousDevice && !(previousDevice == device && previousName == name)) {
        if (startSession(previousDevice, previousName)) {
            YrBaseLog(Base::kLogLevelHost, QStringLiteral("Opened camera %1 again").arg(previousName));
            text += QLatin1Char('\n') + tr("%1 streams again.").arg(previousName);
        } else {
            text += QLatin1Char('\n') + tr("%1 could not be opened again either.").arg(previousName);
        }
    }
    showCameraNotOpened(text);
    return false;
}

// Opening takes the device a while (its sensor starts up): the wait cursor and the status
// line say so meanwhile.
bool MainWindow::startSession(Base::CameraDeviceInterface* device, const QString& name)
{
    statusBar()->showMessage(tr("Opening %1...").arg(name));
    // The session supplies the document, the view is built on that document, and only then can
    // open() be given the view. On failure the view goes first and the session after it.
    session = std::make_unique<CameraSession>(device, name);
    ImageView* view = addDocumentView(session->document(), true);
    if (!session->open(view)) {
        delete view;
        session.reset();
        statusBar()->clearMessage();
        updateCameraActions();
        return false;
    }
    statusBar()->showMessage(tr("Waiting for the first frame of %1...").arg(name));
    // The slot removes its own connection after one frame. The handle exists only once connect()
    // has returned, so the lambda holds a shared pointer to it rather than a copy.
    auto firstFrame = std::make_shared<QMetaObject::Connection>();
    *firstFrame = connect(session.get(), &CameraSession::frameShown, this, [this, firstFrame] {
        statusBar()->clearMessage();
        disconnect(*firstFrame);
    });
    connect(session.get(), &CameraSession::zoomFitRequested, view, &ImageView::zoomFit);
    showSettingsPanel(device->cameraSettingsWidget());
    cameras->setOpenRow(cameras->rowOf(device, name));
    // From here updateStatus() runs every 500 ms until closeCamera() stops the timer.
    statusTimer->start();
    updateCameraActions();
    return true;
}

// Window-modal without waiting: the window goes on showing the camera that streams again.
void MainWindow::showCameraNotOpened(const QString& text)
{
    // One message at a time: a later failure replaces the one still shown.
    delete cameraNotOpened.data();
    cameraNotOpened = new QMessageBox(QMessageBox::Warning, YrBaseProductName(), text, QMessageBox::Ok, this);
    cameraNotOpened->setObjectName(QStringLiteral("cameraNotOpenedMessage"));
    // Camera names are part of the text, and plain text keeps markup characters in them literal.
    cameraNotOpened->setTextFormat(Qt::PlainText);
    cameraNotOpened->setAttribute(Qt::WA_DeleteOnClose);
    cameraNotOpened->open();
}

// Does nothing without a session, so callers need no check of their own. The order matters: the
// panel is given back and a recording stopped while the session still exists, and the view goes
// before the session whose document it shows.
void MainWindow::closeCamera()
{
    if (!session)
        return;
    const BusyCursor busy;
    statusBar()->showMessage(tr("Closing %1...").arg(session->cameraName()));
    statusTimer->stop();
    releaseSettingsPanel();
    // If a recording is on, unchecking runs onRecordToggled(false) at once, which needs the
    // session for the device and the camera name.
    if (QAction* record = YrGuiGetAction(QStringLiteral("RecordVideo")))
        record->setChecked(false);
    delete viewOf(session->document());
    session->close();
    session.reset();
    cameras->setOpenRow(-1);
    frameStatus->clear();
    statusBar()->clearMessage();
    updateCameraActions();
}

// Snap, Multi Snap and Record Video work on the open camera only; Record Video not while a
// stopped recording still writes its file.
void MainWindow::updateCameraActions()
{
    const bool open = session && session->isOpen();
    for (const char* name : {"Snap", "MultiSnap", "RecordVideo"}) {
        if (QAction* action = YrGuiGetAction(QLatin1String(name)))
            action->setEnabled(open);
    }
    if (QAction* record = YrGuiGetAction(QStringLiteral("RecordVideo")); record && finishingRecording)
        record->setEnabled(false);
}

// The device writes the photo to a file, which is then loaded back for the new tab. The result is
// null without an open camera, when the device fails and when the file cannot be loaded; in the
// last case the file is not removed. snapCount grows only for pictures that are shown, so the
// numbers in the titles have no gaps.
ImageDocument* MainWindow::snap(bool activate)
{
    if (!session || !session->isOpen() || !session->device())
        return nullptr;
    Base::CameraDeviceInterface* device = session->device();
    const QString path = newSnapshotPath(device->imageType());
    QImage image;
    {
        const BusyCursor busy;
        if (!device->snapPhoto(path)) {
            statusBar()->showMessage(tr("Snap failed"), kMessageTimeoutMs);
            return nullptr;
        }
        image.load(path);
    }
    if (image.isNull()) {
        statusBar()->showMessage(tr("Snapped to %1, which the host cannot show").arg(path), kMessageTimeoutMs);
        return nullptr;
    }
    statusBar()->showMessage(tr("Snapped to %1").arg(path), kMessageTimeoutMs);
    return openImage(image, tr("Snap %1").arg(++snapCount), activate);
}

ImageDocument* MainWindow::openImage(const QImage& image, const QString& title, bool activate)
{
    // The window is the document's parent, and imageDocuments is the list by which closeDocument()
    // recognises it.
    auto* document = new ImageDocument(title, QStringLiteral("ImageDocument"), this);
    document->setImageData(image);
    imageDocuments.append(document);
    addDocumentView(document, activate);
    return document;
}

QList<Document*> MainWindow::documents() const
{
    // The live document comes first, then the images in the order they were opened.
    QList<Document*> all;
    if (session)
        all.append(session->document());
    for (ImageDocument* document : imageDocuments)
        all.append(document);
    return all;
}

Document* MainWindow::activeDocument() const
{
    ImageView* view = activeView();
    return view ? view->document() : nullptr;
}

// Null when no tab is open, which activeDocument() passes on as a null document.
ImageView* MainWindow::activeView() const
{
    return qobject_cast<ImageView*>(documentTabs->currentWidget());
}

ImageView* MainWindow::viewOf(Document* document) const
{
    for (int i = 0; i < documentTabs->count(); ++i) {
        auto* view = qobject_cast<ImageView*>(documentTabs->widget(i));
        if (view && view->document() == document)
            return view;
    }
    return nullptr;
}

void MainWindow::closeDocument(Document* document)
{
    if (session && document == session->document()) {
        closeCamera();
        return;
    }
    // A null or unknown document is not in the list and is ignored. For a listed one the view is
    // deleted first, because it shows the document's scene.
    auto* imageDocument = qobject_cast<ImageDocument*>(document);
    if (!imageDocuments.removeOne(imageDocument))
        return;
    delete viewOf(document);
    delete imageDocument;
}

Docket* MainWindow::docketWidget(const QString& key) const
{
    return dockets.value(key).data();
}

Docket* MainWindow::addDocket(QWidget* content, const QString& title, const QString& commandName,
                              const QString& key, const QIcon& icon, Qt::DockWidgetArea area)
{
    // A key names one docket: an empty key, a key in use or missing content is refused, and the
    // content then stays with the caller.
    if (key.isEmpty() || docketWidget(key) || !content)
        return nullptr;
    auto* dock = new Docket(title, commandName, this);
    dock->setObjectName(key);
    dock->setWindowIcon(icon);
    dock->setWidget(content);
    addDockWidget(area, dock);
    // Beside the camera settings rather than under them: both keep the side's full height.
    if (dockWidgetArea(settingsPanelDock) == area && !settingsPanelDock->isFloating())
        splitDockWidget(settingsPanelDock, dock, Qt::Horizontal);
    dockets.insert(key, dock);
    return dock;
}

// The mode goes to the open views and stays in viewMode for those added later. The previous mode
// is returned so that a caller can put it back.
int MainWindow::setViewOperationMode(int mode)
{
    const int previous = viewMode;
    viewMode = mode;
    for (int i = 0; i < documentTabs->count(); ++i) {
        if (auto* view = qobject_cast<ImageView*>(documentTabs->widget(i)))
            view->setOperationMode(mode);
    }
    return previous;
}

void MainWindow::setAllSelectable(bool selectable)
{
    for (Document* document : documents())
        document->dataBase()->setAllSelectable(selectable);
}

ImageView* MainWindow::addDocumentView(ImageDocument* document, bool activate)
{
    auto* view = new ImageView(document);
    view->setOperationMode(viewMode);
    // askForPoint() sends an empty prompt when a request ends, so that one clears the status line.
    connect(view, &ImageView::promptChanged, this, [this](const QString& prompt) {
        if (prompt.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(prompt);
    });
    const int index = documentTabs->addTab(view, document->title());
    if (activate)
        documentTabs->setCurrentIndex(index);
    return view;
}

void MainWindow::showSettingsPanel(QWidget* panel)
{
    // A null panel leaves the dock's note in place.
    if (!panel)
        return;
    settingsPanel = panel;
    // createDocks() puts a SettingsDockContent into this dock, which is what makes the static_cast
    // valid.
    static_cast<SettingsDockContent*>(settingsPanelDock->widget())->show(panel);
}

void MainWindow::releaseSettingsPanel()
{
    if (settingsPanel)
        static_cast<SettingsDockContent*>(settingsPanelDock->widget())->release(settingsPanel);
    settingsPanel.clear();
}

void MainWindow::updateStatus()
{
    if (!session)
        return;
    frameStatus->setText(session->statusText());
    // The histogram follows the timer rather than the frames, so its cost does not grow with the
    // frame rate.
    histogramWidget->updateData(session->document()->imageData());
}

void MainWindow::onRecordToggled(bool checked)
{
    if (!session || !session->device() || (checked && finishingRecording)) {
        // A start without a usable device, or while the last file is still being written, is
        // undone. Signals are blocked so that unchecking does not enter this slot again.
        if (checked) {
            const QSignalBlocker blocker(sender());
            qobject_cast<QAction*>(sender())->setChecked(false);
        }
        return;
    }
    Base::CameraDeviceInterface* device = session->device();
    const QString name = session->cameraName();
    if (!checked) {
        // hostRecording is set only while the host records; without it the recording is the
        // device's to stop.
        if (hostRecording)
            finishHostRecording();
        else
            device->stopRecord(name);
        return;
    }
    const QString path = newVideoPath();
    // For a host recording this is clamped: 0 becomes 1 and 120 becomes 60. VideoRecorder replaces
    // it with the measured rate when the frames allow one.
    const double rate = device->fps(name);
    if (device->startRecord(name, path, rate)) {
        statusBar()->showMessage(tr("%1 records to %2").arg(name, path), kMessageTimeoutMs);
        return;
    }
    // The device does not record by itself: the host records the frames it shows.
    hostRecording = std::make_unique<VideoRecorder>(path, std::clamp(rate, kMinRecordingRate, kMaxRecordingRate));
    // The recorder uses only the distances between these times, so the clock may start at any
    // moment before the first frame.
    hostRecordingClock.start();
    // The connection is kept because the lambda uses hostRecording without a check:
    // finishHostRecording() has to cut it before it moves the recorder away.
    hostRecordingFrames = connect(session.get(), &CameraSession::frameShown, this, [this] {
        hostRecording->add(session->document()->imageData(), hostRecordingClock.elapsed());
    });
    statusBar()->showMessage(tr("Recording %1 to %2").arg(name, path));
}

// The window does not wait for the encoder, which writes the frames still waiting and closes
// the file on its own thread and reports back once the file is complete.
void MainWindow::finishHostRecording()
{
    disconnect(hostRecordingFrames);
    finishingRecording = std::move(hostRecording);
    // The callback runs on the encoding thread, where widgets must not be touched. The queued call
    // moves the work to the window's thread and is dropped if the window is gone by then.
    finishingRecording->finish([this](int frames) {
        QMetaObject::invokeMethod(this, [this, frames] { onHostRecordingFinished(frames); }, Qt::QueuedConnection);
    });
    statusBar()->showMessage(tr("Finishing the video %1...").arg(finishingRecording->path()));
    updateCameraActions();
}

void MainWindow::onHostRecordingFinished(int frames)
{
    if (!finishingRecording)
        return;
    const QString path = finishingRecording->path();
    // Destroying the recorder joins its thread, which has already made its last call, so the wait
    // is short. The path is fetched beforehand because the recorder is gone afterwards.
    finishingRecording.reset();
    // A negative count means failure. In the other message the number goes in before the path, so
    // that a percent sign in the path is not taken for a place to fill.
    if (frames < 0)
        statusBar()->showMessage(tr("Cannot write the video %1").arg(path), kMessageTimeoutMs);
    else
        statusBar()->showMessage(tr("Recorded %1 frames to %2").arg(frames).arg(path), kMessageTimeoutMs);
    updateCameraActions();
}

}  // namespace Gui

Gui::MainWindow* YrGuiGetMainWindow()
{
    return Gui::MainWindow::instance();
}
