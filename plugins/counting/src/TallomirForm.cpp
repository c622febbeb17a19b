/*
 * Builds the counting window and passes images, mouse input and results between its parts. A new
 * picture goes to the view and then to the operation panel. Brush points and dragged regions come
 * back from the view and are handed to that panel. When the panel signals a finished count, the
 * report page comes forward and is refreshed; the report can in turn ask the panel to measure
 * again. The window owns the result data, which the report uses through a borrowed pointer.
 */
#include "TallomirForm.h"

#include <Base/DeviceType.h>
#include <Base/FilenameFilter.h>
#include <Base/PersistentDir.h>
#include <Gui/Dialogs.h>
#include <Gui/ExportExcelObject.h>
#include <Gui/FeatureWindow.h>

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImageReader>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>

#include "CmdTallomir.h"
#include "MeasureRecord.h"
#include "TallomirAdjust.h"
#include "TallomirImageView.h"
#include "TallomirReport.h"
#include "TallomirReportData.h"

namespace Tallomir {

namespace {

// Looks texts up in the context "TallomirForm", the one given to QT_TRANSLATE_NOOP below. tr()
// would use the class name with its namespace, Tallomir::TallomirForm, and miss those entries.
QString formText(const char* text)
{
    return QCoreApplication::translate("TallomirForm", text);
}

}  // namespace

// The widgets belong to their Qt parents, so only the results are freed by this struct. That
// happens after the body of the window's destructor, when the report using them is already
// deleted.
struct TallomirFormPrivate {
    QString filePath;
    TallomirImageView* view = nullptr;
    TallomirAdjust* panel = nullptr;
    QSplitter* splitter = nullptr;
    QTabWidget* tabs = nullptr;
    std::unique_ptr<TallomirReportData> results;
    TallomirReport* report = nullptr;
};

TallomirForm::TallomirForm(QWidget* parent)
    : QMainWindow(parent)
    , d(std::make_unique<TallomirFormPrivate>())
{
    // A main window with a parent is still a window of its own.
    setWindowFlags(windowFlags() | Qt::Window);
    setupForm();
    d->splitter = new QSplitter(Qt::Horizontal, this);
    // Children join a splitter in the order they are created: the view becomes index 0, which gets
    // the stretch factor below, and the tabs index 1.
    d->view = new TallomirImageView(d->splitter, tr("View Port"), this);
    d->view->setObjectName(QStringLiteral("tallomirImageView"));
    d->tabs = new QTabWidget(d->splitter);
    d->tabs->setObjectName(QStringLiteral("tallomirTabs"));
    d->splitter->setStretchFactor(0, 1);
    d->panel = new TallomirAdjust(this);
    d->results = std::make_unique<TallomirReportData>();
    d->report = new TallomirReport(this);
    const QIcon tabIcon(QStringLiteral(":/res/img/TallomirOperation.png"));
    d->tabs->addTab(d->panel, tabIcon, tr("Operation"));
    d->tabs->addTab(d->report, tabIcon, tr("Report"));
    d->report->setReportData(d->results.get());
    // 300 pixels, or what the panels need in the platform's font.
    d->tabs->setMaximumWidth(std::max(300, d->tabs->minimumSizeHint().width()));
    setCentralWidget(d->splitter);
    connect(d->panel, &TallomirAdjust::completeCount, this, &TallomirForm::onUpdateData);
    connect(d->report, &TallomirReport::updateTallomirData, d->panel, &TallomirAdjust::onUpdateTallomir);
    findChild<QAction*>(QStringLiteral("actionRedo"))->setVisible(false);
    registerCountingWindow(this);
    Gui::placeFeatureWindow(this);
}

// The panels reach the window through countingWindow: they go while it can answer.
TallomirForm::~TallomirForm()
{
    // takeCentralWidget hands the splitter to the caller. Deleting it takes the view, the tabs and
    // both panels along (addTab moved the panels into the tabs) while d still exists; left to the
    // base class, they would go after d.
    delete takeCentralWidget();
}

QSize TallomirForm::sizeHint() const
{
    return QSize(800, 600);
}

void TallomirForm::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TallomirForm"));
    resize(937, 642);
    setWindowTitle(formText("Tallomir"));
    static const Gui::FeatureAction<TallomirForm> actions[] = {
        {"actionPhotoImage", "Snap.png", QT_TRANSLATE_NOOP("TallomirForm", "PhotoImage"),
         QT_TRANSLATE_NOOP("TallomirForm", "Photo a image from current workbench."), &TallomirForm::onPhotoImage},
        {"actionAddImage", "FileOpen.png", QT_TRANSLATE_NOOP("TallomirForm", "AddImage"),
         QT_TRANSLATE_NOOP("TallomirForm", "Add a image to do the Tallomir."), &TallomirForm::onOpenImage},
        {"actionImageSave", "FileSave.png", QT_TRANSLATE_NOOP("TallomirForm", "SaveImage"),
         QT_TRANSLATE_NOOP("TallomirForm", "Save the image in the viewport."), &TallomirForm::onSaveImage},
        {"actionReportExport", "ExportExcel.png", QT_TRANSLATE_NOOP("TallomirForm", "ExportReport"),
         QT_TRANSLATE_NOOP("TallomirForm", "Export the result to Excel."), &TallomirForm::onExportExcel},
        {"actionRedo", "Redo.png", QT_TRANSLATE_NOOP("TallomirForm", "Redo"),
         QT_TRANSLATE_NOOP("TallomirForm", "Redo the Tallomir."), &TallomirForm::onRedo},
    };
    QToolBar* toolBar = addToolBar(formText("I/O Operation"));
    toolBar->setObjectName(QStringLiteral("operationToolBar"));
    toolBar->setIconSize(QSize(32, 32));
    toolBar->addActions(Gui::createFeatureActions(this, "TallomirForm", actions));
    menuBar()->setObjectName(QStringLiteral("menuBar"));
    statusBar()->setObjectName(QStringLiteral("statusBar"));
}

// The panel comes last because its setImage brings up the thresholded display; setting the view
// afterwards would replace that with the plain picture.
void TallomirForm::showNewImage(const QImage& image, const QString& caption)
{
    d->view->setTitle(caption);
    d->view->setImage(image);
    d->view->fitImage();
    d->panel->setImage(image);
}

void TallomirForm::loadImageFile(const QString& path)
{
    if (path.isEmpty())
        return;
    // Folder 0 is where onOpenImage starts its next dialog; exports use folder 2.
    YrBaseSetPersistentDir(0, QFileInfo(path).absoluteDir().absolutePath());
    d->filePath = path;
    showNewImage(QImage(path), QFileInfo(path).fileName());
}

void TallomirForm::onPhotoImage()
{
    const QImage photo = Gui::photoOfCameraView(this);
    if (!photo.isNull())
        showNewImage(photo, QStringLiteral("Snap Image"));
}

void TallomirForm::onOpenImage()
{
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    // The first entry takes in all formats and the others one each, joined by the ";;" that Qt
    // file dialogs split on: png and bmp give three entries.
    QString filter = Base::FilenameFilter(tr("All supported images"), formats);
    for (const QByteArray& format : formats)
        filter += QStringLiteral(";;") + Base::FilenameFilter(QString::fromLatin1(format), QList<QByteArray>{format});
    loadImageFile(Gui::getOpenFileName(this, tr("Open File"), YrBaseGetPersistentDir(0), filter));
}

// Saves what the view shows at that moment, so a thresholded display is saved as displayed. With
// no path or no image, nothing is written and no message appears.
void TallomirForm::onSaveImage()
{
    const QString path = Gui::getSaveFileName(this, tr("Save File"), d->view->title(), Gui::featureSaveFilter());
    const QImage image = d->view->image();
    if (path.isEmpty() || image.isNull())
        return;
    if (!image.save(path))
        Gui::reportFailedSave(this, path);
}

void TallomirForm::onExportExcel()
{
    const QString folder = YrBaseGetPersistentDir(2);
    QDir().mkpath(folder);
    const QString name = QDir(folder).filePath(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")));
    Gui::ExportExcelObject exporter(name, QStringLiteral("MeasureData"), d->results->model());
    // The picture goes through a file of its own in a private folder, removed with it.
    QTemporaryDir pictureFolder;
    const QImage picture = viewImage();
    const QString picturePath = pictureFolder.filePath(QStringLiteral("picture.bmp"));
    // imageFile is set only once the picture is on disk; otherwise the export goes ahead without
    // one.
    if (!picture.isNull() && pictureFolder.isValid() && picture.save(picturePath))
        exporter.imageFile = picturePath;
    const auto& fields = measureFields();
    for (size_t row = 0; row < fields.size(); ++row)
        exporter.addField(static_cast<int>(row),
                          QCoreApplication::translate("Tallomir::TallomirReportData", fields[row].text),
                          QStringLiteral("char(20)"));
    // The exporter is given only the path of the picture, so the file has to stay until this call
    // returns.
    const int code = exporter.exportExcel();
    QFile::remove(picturePath);
    if (code != 0)
        Gui::showMessage(this, QMessageBox::Information, tr("Error"), tr("Export failed! Error code: %1").arg(code),
                         QMessageBox::Ok);
    else
        Gui::showMessage(this, QMessageBox::Information, tr("Done"), tr("Export successfully!"), QMessageBox::Ok);
}

void TallomirForm::onRedo()
{
}

void TallomirForm::onUpdateData()
{
    d->tabs->setCurrentWidget(d->report);
    d->report->updateReport();
    d->results->resetModel();
}

// Settings are saved on closing, not on destruction. The base class accepts the event, which hides
// the window, so the image and results are still there when it is shown again.
void TallomirForm::closeEvent(QCloseEvent* event)
{
    d->panel->onSaveSettings();
    d->report->onSaveSettings();
    QMainWindow::closeEvent(event);
}

// Leaves the title, the zoom and the panel alone, unlike showNewImage. The panel's setImage is not
// called, so showing a processed picture starts no new threshold.
void TallomirForm::showImage(const QImage& image)
{
    d->view->setImage(image);
    d->view->scene()->update();
}

// Redraws only the given part, in scene coordinates, which suits small changes such as a brush
// stroke. QGraphicsScene takes a null rectangle to mean the whole scene.
void TallomirForm::updateViewRect(const QRectF& rectangle)
{
    d->view->scene()->update(rectangle);
}

QImage TallomirForm::viewImage() const
{
    return d->view->image();
}

TallomirImageView* TallomirForm::graphicsView() const
{
    return d->view;
}

void TallomirForm::paintMaskAt(const QPointF& point)
{
    d->panel->paintAt(point);
}

// The rectangle comes as dragged: its width or height is negative if the user moved left or up.
void TallomirForm::selectRegion(const QRectF& rectangle)
{
    d->panel->thresholdFromRegion(rectangle);
}

TallomirReportData* TallomirForm::reportData() const
{
    return d->results.get();
}

TallomirAdjust* TallomirForm::operationPanel() const
{
    return d->panel;
}

TallomirReport* TallomirForm::reportPanel() const
{
    return d->report;
}

QTabWidget* TallomirForm::tabs() const
{
    return d->tabs;
}

}  // namespace Tallomir
