#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "GuiExport.h"

class QDockWidget;
class QImage;
class QLabel;
class QMessageBox;
class QTabWidget;
class QTimer;

namespace Base {
class CameraDeviceInterface;
}

namespace Gui {

class CameraList;
class Docket;
class CameraSession;
class Document;
class FeatureMenu;
class HistogramWidget;
class ImageDocument;
class ImageView;
class VideoRecorder;

// The host window: the camera list, one view per document (the live camera first), the
// open camera's settings panel in a dock, its histogram, and frame rate and frame count
// in the status bar.
class GUI_EXPORT MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The main window of the host, or null while there is none.
    static MainWindow* instance();

    // Lists the cameras of these devices; closes the open camera first.
    void setDevices(const QList<Base::CameraDeviceInterface*>& devices);
    // Opens the camera in place of the one that streams; false, with that one streaming
    // again and a message naming the camera, when it does not open.
    bool openCamera(Base::CameraDeviceInterface* device, const QString& name);
    void closeCamera();
    // Snaps the open camera into a new image document; null when no image came.
    ImageDocument* snap(bool activate);
    // Shows an image in a new image document.
    ImageDocument* openImage(const QImage& image, const QString& title, bool activate);
    // Opens an image file in a new, active image document; null (and a message) when the
    // file cannot be read.
    ImageDocument* openImageFile(const QString& path);

    CameraList* cameraList() const { return cameras; }
    CameraSession* cameraSession() const { return session.get(); }
    QDockWidget* settingsDock() const { return settingsPanelDock; }
    HistogramWidget* histogram() const { return histogramWidget; }
    QLabel* statusLabel() const { return frameStatus; }
    FeatureMenu* featureMenu() const { return features; }

    QList<Document*> documents() const;
    Document* activeDocument() const;
    ImageView* activeView() const;
    ImageView* viewOf(Document* document) const;
    void closeDocument(Document* document);

    // The dock registered under the key, or null.
    Docket* docketWidget(const QString& key) const;
    // A new dock holding the content, registered under the key and shown in the area; null
    // when the key is empty or taken.
    Docket* addDocket(QWidget* content, const QString& title, const QString& commandName, const QString& key,
                      const QIcon& icon, Qt::DockWidgetArea area);

    int setViewOperationMode(int mode);
    void setAllSelectable(bool selectable);

private:
    void createActions();
    void createDocks();
    void createMenus();
    void onOpenImages();
    ImageView* addDocumentView(ImageDocument* document, bool activate);
    bool startSession(Base::CameraDeviceInterface* device, const QString& name);
    void showCameraNotOpened(const QString& text);
    void showSettingsPanel(QWidget* panel);
    void releaseSettingsPanel();
    void updateStatus();
    void updateCameraActions();
    void onRecordToggled(bool checked);
    void finishHostRecording();
    void onHostRecordingFinished(int frames);

    CameraList* cameras;
    QTabWidget* documentTabs;
    QDockWidget* settingsPanelDock;
    HistogramWidget* histogramWidget;
    QLabel* frameStatus;
    FeatureMenu* features;
    QTimer* statusTimer;
    std::unique_ptr<CameraSession> session;
    std::unique_ptr<VideoRecorder> hostRecording;  // of a camera that does not record by itself
    std::unique_ptr<VideoRecorder> finishingRecording;  // stopped, still writing its file
    QMetaObject::Connection hostRecordingFrames;
    QElapsedTimer hostRecordingClock;  // when each recorded frame was shown
    QPointer<QWidget> settingsPanel;  // the open device's panel; owned by its plug-in
    QPointer<QMessageBox> cameraNotOpened;  // child of the window until the user closes it
    QList<ImageDocument*> imageDocuments;  // snapshots, children of the window
    QHash<QString, QPointer<Docket>> dockets;  // feature plug-ins' docks, children of the window
    int viewMode = 0;
    int snapCount = 0;
};

}  // namespace Gui

GUI_EXPORT Gui::MainWindow* YrGuiGetMainWindow();
