/*
 * Keeps a list of image files, previews the current one, and stitches the ticked ones into a
 * panorama that can be viewed and saved. The UI actions drive the slots: adding fills both the
 * path list and the list widget, and starting reads the ticked files, stitches them and hands the
 * result to the target view. The path list and the widget's items must change together, since the
 * first decides what counts as a duplicate and the second what gets stitched. Stitching runs
 * inside the slot, so the window handles no input until it ends.
 */
#include "StitchingMainWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>

#include <Base/DeviceType.h>
#include <Base/FilenameFilter.h>
#include <Base/Log.h>
#include <Base/PersistentDir.h>
#include <Gui/Dialogs.h>
#include <Gui/FeatureWindow.h>
#include <Image/Convert.h>

#include "Stitch.h"
#include "StitchingImageView.h"
#include "ui_StitchingMainWindow.h"

namespace Stitching {

namespace {

// Holds an item's full path. The visible text is only the file name, which files from different
// folders may share.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kThumbnailSize = 90;
constexpr int kImageFolderKind = 0;
constexpr int kMessageOk = 0x400;

}  // namespace

class StitchingMainWindowPrivate {
public:
    Ui::StitchingMainWindow ui;
    QListWidget* imageList = nullptr;
    // In the order of adding, without repeats, while the list widget sorts its items by name.
    QStringList paths;
    // Null until a stitching succeeds. A later failure or an emptied list leaves it as it is, so
    // the last good panorama can still be saved.
    QImage result;
    StitchingImageView* originView = nullptr;
    StitchingImageView* targetView = nullptr;
    QSplitter* viewSplitter = nullptr;
};

StitchingMainWindow::StitchingMainWindow(QWidget* parent)
    : QMainWindow(parent)
    , d(std::make_unique<StitchingMainWindowPrivate>())
{
    // Creates the actions connected below, so it has to run first.
    d->ui.setupUi(this);
    // Keeps this a window of its own even when it has a parent.
    setWindowFlag(Qt::Window);

    auto* listSplitter = new QSplitter(Qt::Horizontal, this);
    d->imageList = new QListWidget(listSplitter);
    d->imageList->setObjectName(QStringLiteral("imageListWidget"));
    d->imageList->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    d->imageList->setGridSize(QSize(120, 120));
    d->imageList->setMaximumWidth(150);
    d->imageList->setViewMode(QListView::IconMode);
    d->imageList->setMovement(QListView::Snap);
    d->imageList->setSpacing(10);
    d->imageList->setBatchSize(100);
    d->imageList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    d->imageList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows follow the file names rather than the order of adding, and onStart collects the images
    // in row order.
    d->imageList->setSortingEnabled(true);
    d->imageList->setDragDropMode(QAbstractItemView::NoDragDrop);
    d->imageList->setFrameShape(QFrame::NoFrame);
    d->imageList->setContextMenuPolicy(Qt::CustomContextMenu);
    d->viewSplitter = new QSplitter(Qt::Horizontal, listSplitter);
    // Each view sits in the splitter but gets this window as well, so that both write their pixel
    // text to the same status bar.
    d->originView = new StitchingImageView(d->viewSplitter, tr("Original image view"), this);
    d->targetView = new StitchingImageView(d->viewSplitter, tr("Target image view"), this);
    setCentralWidget(listSplitter);

    Ui::StitchingMainWindow& ui = d->ui;
    connect(d->imageList, &QListWidget::currentItemChanged, this, &StitchingMainWindow::onCurrentItemChanged);
    connect(d->imageList, &QListWidget::customContextMenuRequested, this,
            &StitchingMainWindow::onImageListViewContextMenu);
    connect(ui.actionAddImages, &QAction::triggered, this, &StitchingMainWindow::onAddImages);
    connect(ui.actionRemoveImages, &QAction::triggered, this, &StitchingMainWindow::onRemoveImages);
    connect(ui.actionRemoveAllImages, &QAction::triggered, this, &StitchingMainWindow::removeAllImages);
    connect(ui.actionTargetImageSave, &QAction::triggered, this, &StitchingMainWindow::onSaveImage);
    connect(ui.actionStart, &QAction::triggered, this, &StitchingMainWindow::onStart);
    connect(ui.actionOriginImageView, &QAction::triggered, this, &StitchingMainWindow::onOriginImageView);
    connect(ui.actionTargetImageView, &QAction::triggered, this, &StitchingMainWindow::onTargetImageView);
    auto* splitGroup = new QActionGroup(this);
    splitGroup->setExclusive(true);
    splitGroup->addAction(ui.actionSetViewLeftRight);
    splitGroup->addAction(ui.actionSetViewTopBottom);
    // setChecked does not emit triggered, so onSetLeftRightView is not called here; the splitter
    // was already created horizontal.
    ui.actionSetViewLeftRight->setChecked(true);
    connect(ui.actionSetViewLeftRight, &QAction::triggered, this, &StitchingMainWindow::onSetLeftRightView);
    connect(ui.actionSetViewTopBottom, &QAction::triggered, this, &StitchingMainWindow::onSetTopBottomView);
    statusBar()->showMessage(tr("Ready!"));
    Gui::placeFeatureWindow(this);
}

StitchingMainWindow::~StitchingMainWindow() = default;

QStringList StitchingMainWindow::imagePaths() const
{
    return d->paths;
}

QImage StitchingMainWindow::stitchedImage() const
{
    return d->result;
}

void StitchingMainWindow::addImages(const QStringList& paths)
{
    // first() below needs at least one path.
    if (paths.isEmpty())
        return;
    YrBaseSetPersistentDir(kImageFolderKind, QFileInfo(paths.first()).absolutePath());
    for (const QString& path : paths) {
        // Accepted paths are appended at once, so repeats within one call are dropped too: a, b, a
        // adds two items. The comparison is by exact text.
        if (d->paths.contains(path))
            continue;
        d->paths.append(path);
        auto* item = new QListWidgetItem(QFileInfo(path).fileName());
        item->setToolTip(path);
        // A file that cannot be read still gets its item; it is sorted out only when stitching
        // starts.
        item->setIcon(QIcon(QPixmap(path).scaled(kThumbnailSize, kThumbnailSize, Qt::KeepAspectRatio,
                                                 Qt::FastTransformation)));
        // Without ItemIsUserTristate, the user's clicks and keys switch the box only between on
        // and off.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsAutoTristate);
        item->setCheckState(Qt::Checked);
        item->setData(kPathRole, path);
        d->imageList->addItem(item);
        // This emits currentItemChanged, through which the original view loads the image at full
        // size.
        d->imageList->setCurrentItem(item);
    }
}

void StitchingMainWindow::removeAllImages()
{
    d->paths.clear();
    d->imageList->clear();
}

void StitchingMainWindow::onAddImages()
{
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    // The first entry covers all formats together; the loop then adds one entry per format,
    // separated by ";;" as Qt's file filters require.
    QString filter = Base::FilenameFilter(tr("All supported images"), formats);
    for (const QByteArray& format : formats)
        filter += QStringLiteral(";;") + Base::FilenameFilter(QString::fromLatin1(format), QList<QByteArray>{format});
    addImages(Gui::getOpenFileNames(this, tr("Open File"), YrBaseGetPersistentDir(kImageFolderKind), filter));
}

void StitchingMainWindow::onRemoveImages()
{
    // selectedItems() returns a separate list of pointers, so deleting items does not disturb the
    // loop. Deleting an item also takes it out of the widget, which is why its path is read first;
    // removing one entry is enough because paths are unique.
    for (QListWidgetItem* item : d->imageList->selectedItems()) {
        d->paths.removeOne(item->data(kPathRole).toString());
        delete item;
    }
}

void StitchingMainWindow::onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem*)
{
    // There is no current item once the list is empty; the view then keeps the last image it
    // showed.
    if (current)
        d->originView->showImage(QImage(current->data(kPathRole).toString()));
}

void StitchingMainWindow::onStart()
{
    QStringList ticked;
    // The check boxes decide what is stitched; the selection matters only for removing.
    for (int row = 0; row < d->imageList->count(); ++row) {
        QListWidgetItem* item = d->imageList->item(row);
        if (item->checkState() == Qt::Checked)
            ticked.append(item->data(kPathRole).toString());
    }
    const ReadImages read = readImages(ticked);
    // With nothing ticked or nothing readable, the slot ends without a message and leaves the
    // status bar alone. A single readable image does go on to the stitcher.
    if (read.images.empty())
        return;
    statusBar()->showMessage(tr("Please waiting..."));
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const StitchOutcome outcome = stitchImages(read.images);
    // Restored before any message box opens, so that the box does not appear under the busy
    // cursor.
    QApplication::restoreOverrideCursor();
    if (outcome.status != 0) {
        const QString text = tr("Can't stitch images, error code = %1").arg(outcome.status);
        YrBaseLog(Base::kLogLevelNone, text);
        YrGuiMessageBox(this, YrBaseProductName(), text, kMessageOk);
    } else {
        // OpenCV keeps colour channels in the order blue, green, red, which the conversion has to
        // be told.
        d->result = Image::CvMat2Qimage(outcome.panorama, Image::kChannelsBgr);
        d->targetView->showImage(d->result.copy());
        YrGuiMessageBox(this, YrBaseProductName(), resultText(ticked, read.paths, outcome.placed), kMessageOk);
    }
    statusBar()->showMessage(tr("Finished!"));
}

// "Successfully!", and the ticked images the panorama lacks: those that could not be read
// and those the stitcher could not place.
QString StitchingMainWindow::resultText(const QStringList& ticked, const QStringList& read,
                                        const std::vector<int>& placed) const
{
    // The placed indexes count the images that were read, not the ticked ones. With a, broken, b
    // ticked and a, b read, index 1 means b; looked up in the ticked list it would name the broken
    // file.
    QStringList inPanorama;
    for (int index : placed)
        inPanorama.append(read.value(index));
    QStringList leftOut;
    for (const QString& path : ticked) {
        // Full paths are compared and only names are shown, so files of the same name in different
        // folders are not confused.
        if (!inPanorama.contains(path))
            leftOut.append(QFileInfo(path).fileName());
    }
    if (leftOut.isEmpty())
        return tr("Successfully!");
    const QString text =
        tr("Successfully!") + QLatin1Char('\n') + tr("Left out of the panorama: %1").arg(leftOut.join(", "));
    YrBaseLog(Base::kLogLevelNone, text);
    return text;
}

void StitchingMainWindow::onSaveImage()
{
    QString filter;
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        filter += QStringLiteral(";;") + Base::FilenameFilter(QString::fromLatin1(format), QList<QByteArray>{format});
    const QString name = Gui::getSaveFileName(this, tr("Save File"), QStringLiteral("Result"), filter);
    // Without a name or a panorama nothing is written and no message appears.
    if (name.isEmpty() || d->result.isNull())
        return;
    // A name without a suffix names no format: the panorama is then written as PNG.
    const char* format = QFileInfo(name).suffix().isEmpty() ? "png" : nullptr;
    // A null format lets Qt choose by the suffix: "Result" is written as PNG, "Result.jpg" as
    // JPEG.
    if (!d->result.save(name, format))
        Gui::reportFailedSave(this, name);
}

void StitchingMainWindow::onOriginImageView(bool shown)
{
    d->originView->setVisible(shown);
}

void StitchingMainWindow::onTargetImageView(bool shown)
{
    d->targetView->setVisible(shown);
}

void StitchingMainWindow::onSetLeftRightView(bool on)
{
    // The exclusive group leaves the chosen action checked when it is triggered again, so the
    // orientation then stays as it was.
    if (on)
        d->viewSplitter->setOrientation(Qt::Horizontal);
}

void StitchingMainWindow::onSetTopBottomView(bool on)
{
    if (on)
        d->viewSplitter->setOrientation(Qt::Vertical);
}

void StitchingMainWindow::onImageListViewContextMenu(const QPoint& position)
{
    // The menu only borrows the window's actions; they outlive it and behave as they do elsewhere
    // in the window.
    QMenu menu(this);
    menu.addAction(d->ui.actionAddImages);
    menu.addAction(d->ui.actionRemoveImages);
    menu.addAction(d->ui.actionRemoveAllImages);
    menu.exec(d->imageList->mapToGlobal(position));
}

void StitchingMainWindow::closeEvent(QCloseEvent* event)
{
    // Closing asks no question, even when a panorama has not been saved.
    event->accept();
}

}  // namespace Stitching
