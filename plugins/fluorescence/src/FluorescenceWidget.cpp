/*
 * Runs the window that lists fluorescence channels, shows one of them or the fusion of a whole
 * list, and passes user commands to the current one. List items are the keys: each has its image
 * in one map, and currentItem, which may lie in either list, decides what the view, the dialogs
 * and the side panels work on. A row change sets currentItem, redraws the view and clears the
 * other list's selection; changes to an image come back through refreshCurrent. An item's image
 * has to be stored before the item is selected, because selecting draws it at once.
 */
#include "FluorescenceWidget.h"

#include <Base/DeviceType.h>
#include <Base/FilenameFilter.h>
#include <Base/PersistentDir.h>
#include <Controls/GraphicsImageItem.h>
#include <Gui/Dialogs.h>
#include <Gui/FeatureWindow.h>

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <map>
#include <set>

#include "AnalysisSystem.h"
#include "AnalysisWidget.h"
#include "CmdFluorescence.h"
#include "ColourDialogs.h"
#include "FluorescenceImageView.h"
#include "ImageAdjustment.h"

namespace Fluorescence {

namespace {

constexpr int kThumbnailSize = 90;
constexpr int kGridSize = 120;
constexpr int kListMaximumWidth = 150;
constexpr int kSideTabWidth = 250;
constexpr int kSideTabsMaximumWidth = 300;
constexpr int kToolBarIconSize = 48;

// Item data: the file path or photo name of an image-list item, and for photos their
// number (photos are told from files by this mark alone, never by their name).
constexpr int kPathRole = Qt::UserRole;
constexpr int kPhotoNumberRole = Qt::UserRole + 1;

const char* const kPhotoPrefix = "SnapImage";

// Keeps the proportions: 1800 by 900 becomes 90 by 45. A null image is passed through, since there
// is nothing to scale; an icon made from it is empty.
QImage thumbnailOf(const QImage& image)
{
    return image.isNull() ? image : image.scaled(kThumbnailSize, kThumbnailSize, Qt::KeepAspectRatio);
}

// Each row holds object name, icon file, text, tool tip and two handlers, one without an argument
// and one taking a bool; one of the two is null. The object names are keys: kToolBars, setupForm,
// setupLists and the context menu look the actions up by them, so a renamed action has to be
// renamed there too. QT_TRANSLATE_NOOP marks the texts for the translation tools and leaves the
// lookup for run time.
const Gui::FeatureAction<FluorescenceWidget> kActions[] = {
    {"actionPhotoImages", "FluorescencePhoto.png", QT_TRANSLATE_NOOP("FluorescenceWidget", "PhotoImages"),
     QT_TRANSLATE_NOOP("FluorescenceWidget", "Photo image of current workbench to the list."),
     &FluorescenceWidget::onPhotoImage, nullptr},
    {"actionAddImages", "FluorescenceOpenFolder.png", QT_TRANSLATE_NOOP("FluorescenceWidget", "AddImages"),
     QT_TRANSLATE_NOOP("FluorescenceWidget", "Add images into list view."),
     &FluorescenceWidget::onAddImages, nullptr},
    {"actionRemoveImages", "FluorescenceDelete.png", QT_TRANSLATE_NOOP("FluorescenceWidget", "RemoveImages"),
     QT_TRANSLATE_NOOP("FluorescenceWidget", "Remove selected images from list view."),
     &FluorescenceWidget::onRemoveImages, nullptr},
    {"actionAddAllImages", "FluorescenceAddAll.png", QT_TRANSLATE_NOOP("FluorescenceWidget", "AddAllImages"),
     QT_TRANSLATE_NOOP("FluorescenceWidget", "Add all images from current working directory."),
     &FluorescenceWidget::onAddAllImages, nullptr},
    {"actionRemoveAllImages", "FluorescenceDeleteAll.png", QT_TRANSLATE_NOOP("FluorescenceWidget", "RemoveAllImages"),
     QT_TRANSLATE_NOOP("FluorescenceWidget", "Remove all images in the image list."),
     &FluorescenceWidget::onRemoveAllImages, nullptr},
    {"actionStart", "FluorescenceFusion.png", QT_TRANSLATE_NOOP("FluorescenceWidget", "start"),
     QT_TRANSLATE_NOOP("FluorescenceWidget", "Start fusion all channels."),
     &FluorescenceWidget::onStart, nullptr},
    {"actionTargetImageSave", "FluorescenceSave.png", QT_TRANSLATE_NOOP("FluorescenceWidget", "TargetImageSave"),
     QT_TRANSLATE_NOOP("FluorescenceWidget", "Save the current image file."),
     &FluorescenceWidget::onSaveImage, nullptr},
    {"actionSingleLayerView", "FluorescenceSingleLayerView.png",
     QT_TRANSLATE_NOOP("FluorescenceWidget", "SingleLayerView"),
     QT_TRANSLATE_NOOP("FluorescenceWidget", "Single layer view."),
     nullptr, &FluorescenceWidget::onSingleLayerView},
    {"actionMultiLayerView", "FluorescenceMultiLayerView.png",
     QT_TRANSLATE_NOOP("FluorescenceWidget", "MultiLayerView"),
     QT_TRANSLATE_NOOP("FluorescenceWidget", "Multi layer view."),
     nullptr, &FluorescenceWidget::onMultiLayerView},
    {"actionAddColor", "FluorescenceAddColor.png", QT_TRANSLATE_NOOP("FluorescenceWidget", "AddColor"),
     QT_TRANSLATE_NOOP("FluorescenceWidget", "Add pseudo color."),
     nullptr, &FluorescenceWidget::onAddColor},
    {"actionRectObject", "FluorescenceRectObject.png", QT_TRANSLATE_NOOP("FluorescenceWidget", "RectObject"),
     QT_TRANSLATE_NOOP("FluorescenceWidget", "Quantitative fluorescence intensity in rectangle object."),
     nullptr, &FluorescenceWidget::onRectObjectClicked},
    {"actionBCG", "FluorescenceBCG.png", QT_TRANSLATE_NOOP("FluorescenceWidget", "AdjustBCG"),
     QT_TRANSLATE_NOOP("FluorescenceWidget", "Adjust Brightness/Contrast/Gamma value."),
     &FluorescenceWidget::onBCGClicked, nullptr},
    {"actionRGB", "FluorescenceRGB.png", QT_TRANSLATE_NOOP("FluorescenceWidget", "AdjustRGB"),
     QT_TRANSLATE_NOOP("FluorescenceWidget", "Adjust R/G/B value."),
     &FluorescenceWidget::onRGBClicked, nullptr},
    {"actionHSV", "FluorescenceHSV.png", QT_TRANSLATE_NOOP("FluorescenceWidget", "AdjustHSV"),
     QT_TRANSLATE_NOOP("FluorescenceWidget", "Adjust Hue/Saturation value."),
     &FluorescenceWidget::onHSVClicked, nullptr},
    {"actionReturn", "FluorescenceReturn.png", QT_TRANSLATE_NOOP("FluorescenceWidget", "ReturnToSource"),
     QT_TRANSLATE_NOOP("FluorescenceWidget", "Return to source image."),
     &FluorescenceWidget::onReturnSrcImage, nullptr},
};

// The tool bars and the actions they hold, in order; null is a separator.
struct ToolBarEntry {
    const char* objectName;
    const char* title;
    std::vector<const char*> actions;
};

// Each name has to match an object name in kActions, because setupForm finds the action by it.
const ToolBarEntry kToolBars[] = {
    {"operationToolBar", QT_TRANSLATE_NOOP("FluorescenceWidget", "I/O Operation"),
     {"actionPhotoImages", "actionAddImages", "actionRemoveImages", nullptr, "actionAddAllImages",
      "actionRemoveAllImages", nullptr, "actionStart", "actionTargetImageSave", "actionReturn"}},
    {"viewToolBar", QT_TRANSLATE_NOOP("FluorescenceWidget", "View"), {"actionSingleLayerView", "actionMultiLayerView"}},
    {"colorToolBar", QT_TRANSLATE_NOOP("FluorescenceWidget", "Color Operation"),
     {"actionAddColor", "actionRectObject", "actionBCG", "actionRGB", "actionHSV"}},
};

// Looks up the texts marked in the tables above; the context string has to equal the one given to
// QT_TRANSLATE_NOOP, or the untranslated text comes back.
QString formText(const char* text)
{
    return QCoreApplication::translate("FluorescenceWidget", text);
}

}  // namespace

struct FluorescenceWidgetPrivate {
    QListWidget* imageList = nullptr;
    QListWidget* resultList = nullptr;
    // The item the window works on, from either list, or null. It has to be cleared before or
    // together with the deletion of its item, since it is dereferenced without a further check.
    QListWidgetItem* currentItem = nullptr;
    QTabWidget* sideTabs = nullptr;
    // Owns the images; the items themselves belong to their list widgets. A listed item needs an
    // entry here: fusing reads the map with at, which throws for a missing key.
    std::map<QListWidgetItem*, std::unique_ptr<FluorescenceImage>> images;
    FluorescenceImageView* view = nullptr;
    std::unique_ptr<AnalysisSystem> analysisSystem;
    // The panels move between this window and the tab widget as their parents, so guarded pointers
    // are used that turn null if a panel is destroyed elsewhere.
    QPointer<ImageAdjustment> adjustment;
    QPointer<AnalysisWidget> analysis;
    // Numbers of removed photos, to be handed out again with the smallest first.
    std::set<int> freePhotoNumbers;
    // Photos now in the list. While no number is free, the photos carry 0 to photoCount - 1, so
    // photoCount is also the next new number.
    int photoCount = 0;
    // Window width before the first side tab opened, restored when the last one closes.
    int widthWithoutSideTabs = 0;
    bool multiLayer = false;
    // Makes the next drawn image fit the view. It is then cleared, so changing channels or
    // adjusting one keeps the user's zoom.
    bool fitPending = true;
};

FluorescenceWidget::FluorescenceWidget(QWidget* parent)
    : QMainWindow(parent)
    , d(std::make_unique<FluorescenceWidgetPrivate>())
{
    // A main window with a parent is still a window of its own.
    setWindowFlags(windowFlags() | Qt::Window);
    // Has to come before setupLists, which finds actionReturn by name to connect it.
    setupForm();
    registerMainWindow(this);
    d->analysisSystem = std::make_unique<AnalysisSystem>();
    setupLists();
    Gui::placeFeatureWindow(this);
}

// The panels and the view ask the window for its images: they go while it can answer.
FluorescenceWidget::~FluorescenceWidget()
{
    delete d->adjustment;
    delete d->analysis;
    // takeCentralWidget hands over ownership, so the lists, the tabs and the view are destroyed
    // here while d still exists. Left to the base class, they would go after d.
    delete takeCentralWidget();
}

QSize FluorescenceWidget::sizeHint() const
{
    return QSize(1060, 700);
}

void FluorescenceWidget::setupForm()
{
    setObjectName(QStringLiteral("FluorescenceWidget"));
    resize(1060, 700);
    setWindowTitle(formText("Fluorescence"));
    Gui::createFeatureActions(this, "FluorescenceWidget", kActions);
    findChild<QAction*>(QStringLiteral("actionTargetImageSave"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    auto* viewModes = new QActionGroup(this);
    viewModes->addAction(findChild<QAction*>(QStringLiteral("actionSingleLayerView")));
    viewModes->addAction(findChild<QAction*>(QStringLiteral("actionMultiLayerView")));
    viewModes->setExclusive(true);
    // If this already calls onSingleLayerView, updateView returns at once because no item is
    // current; the view itself is created later, in setupLists.
    findChild<QAction*>(QStringLiteral("actionSingleLayerView"))->setChecked(true);

    for (const ToolBarEntry& entry : kToolBars) {
        QToolBar* toolBar = addToolBar(formText(entry.title));
        toolBar->setObjectName(QLatin1String(entry.objectName));
        toolBar->setIconSize(QSize(kToolBarIconSize, kToolBarIconSize));
        for (const char* name : entry.actions) {
            if (name)
                toolBar->addAction(findChild<QAction*>(QLatin1String(name)));
            else
                toolBar->addSeparator();
        }
    }
    // QMainWindow creates each of the two bars on the first call, so they exist before the window
    // is registered.
    menuBar();
    statusBar();
}

void FluorescenceWidget::setupLists()
{
    d->imageList = new QListWidget;
    d->imageList->setObjectName(QStringLiteral("imageListWidget"));
    d->resultList = new QListWidget;
    d->resultList->setObjectName(QStringLiteral("resultListWidget"));
    for (QListWidget* list : {d->imageList, d->resultList}) {
        list->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
        list->setGridSize(QSize(kGridSize, kGridSize));
        list->setMaximumWidth(kListMaximumWidth);
        list->setDragDropMode(QAbstractItemView::NoDragDrop);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setBatchSize(100);
        list->setMovement(QListView::Snap);
        list->setViewMode(QListView::IconMode);
        list->setSpacing(10);
        list->setFrameShadow(QFrame::Plain);
        // Items are ordered by their text, not by when they were added. The row of a new item is
        // therefore unknown until it is asked for with row(item), and SnapImage10 comes before
        // SnapImage2.
        list->setSortingEnabled(true);
    }
    d->resultList->setMaximumHeight(kListMaximumWidth);
    d->imageList->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* lists = new QSplitter(Qt::Vertical);
    lists->setMaximumWidth(kListMaximumWidth);
    lists->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    lists->addWidget(d->imageList);
    lists->addWidget(d->resultList);
    auto* central = new QSplitter(Qt::Horizontal);
    d->view = new FluorescenceImageView(central, tr("View Area"), this);
    d->view->setObjectName(QStringLiteral("fluorescenceImageView"));
    d->sideTabs = new QTabWidget;
    d->sideTabs->setObjectName(QStringLiteral("sideTabWidget"));
    d->sideTabs->setMaximumWidth(kSideTabsMaximumWidth);
    // The order sets the splitter indices: lists 0, view 1, side tabs 2. The stretch factor below
    // goes to index 1, so extra width goes to the view.
    central->addWidget(lists);
    central->addWidget(d->view);
    central->addWidget(d->sideTabs);
    central->setStretchFactor(1, 1);
    central->setSizes({kListMaximumWidth, width(), kSideTabsMaximumWidth});
    setCentralWidget(central);

    // Hidden children of the window until showSideTab puts them into a tab.
    d->adjustment = new ImageAdjustment(this);
    d->analysis = new AnalysisWidget(this);
    d->sideTabs->hide();
    d->adjustment->hide();
    d->analysis->hide();

    // Qt calls slots in the order they were connected. The window's slots come first, so
    // currentItem already names the new item when the adjustment panel updates itself from the
    // same signal.
    connect(d->imageList, &QListWidget::currentRowChanged, this, &FluorescenceWidget::onCurrentRowChanged);
    connect(d->resultList, &QListWidget::currentRowChanged, this, &FluorescenceWidget::onResultCurrentRowChanged);
    connect(d->imageList, &QListWidget::currentRowChanged, d->adjustment, &ImageAdjustment::onUpdate);
    connect(d->resultList, &QListWidget::currentRowChanged, d->adjustment, &ImageAdjustment::onUpdate);
    connect(findChild<QAction*>(QStringLiteral("actionReturn")), &QAction::triggered, d->adjustment,
            &ImageAdjustment::onUpdate);
    connect(d->imageList, &QWidget::customContextMenuRequested, this,
            &FluorescenceWidget::onImageListViewContextMenu);
}

// The item belongs to no list yet; the caller has to add it to one, which then owns it. The flags
// leave out editing and dragging.
QListWidgetItem* FluorescenceWidget::newItem(const QString& text, const QString& toolTip,
                                              const QImage& thumbnail) const
{
    auto* item = new QListWidgetItem(text);
    item->setToolTip(toolTip);
    item->setIcon(QIcon(QPixmap::fromImage(thumbnailOf(thumbnail))));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsAutoTristate);
    item->setCheckState(Qt::Checked);
    return item;
}

// An image already stored for the item is destroyed, so pointers obtained earlier from
// currentImage must not be used after this call for the same item.
void FluorescenceWidget::storeImage(QListWidgetItem* item, std::unique_ptr<FluorescenceImage> image)
{
    d->images[item] = std::move(image);
}

// Removes the item from its list together with its image. Signals are blocked because the list
// moves its current row when an item goes, and the row slots would draw a neighbour in the middle
// of the removal. The caller has to select another row or empty the view afterwards.
void FluorescenceWidget::deleteItem(QListWidgetItem* item)
{
    if (d->currentItem == item)
        d->currentItem = nullptr;
    d->images.erase(item);
    // Read before the delete, since the item can no longer name its list after it and the blocker
    // still needs the list at the end.
    QListWidget* list = item->listWidget();
    const QSignalBlocker blocker(list);
    delete item;
}

void FluorescenceWidget::addImageFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    // The folder of the first file becomes the working directory that onAddAllImages reads and the
    // open dialog starts in.
    YrBaseSetPersistentDir(0, QFileInfo(files.first()).absolutePath());
    for (const QString& file : files) {
        // The list is read anew for each file, so a file that occurs twice in files is also found
        // the second time. Paths are compared as exact strings, and the index in pathList is the
        // row.
        const int listedRow = pathList().indexOf(file);
        if (listedRow < 0) {
            // A file that does not exist is passed over without a message.
            if (QFileInfo::exists(file))
                addImageFile(file);
            continue;
        }
        const QMessageBox::StandardButton answer =
            Gui::showMessage(this, QMessageBox::Information, YrBaseProductName(),
                             tr("There is a same image \"%1\" in the Image list, whether to reload it?").arg(file),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes)
            reloadImageFile(listedRow, file);
    }
}

// A file that exists but cannot be read still gets an item, with an empty image and thumbnail.
void FluorescenceWidget::addImageFile(const QString& file)
{
    auto image = std::make_unique<FluorescenceImage>(file);
    QListWidgetItem* item = newItem(QFileInfo(file).fileName(), file, image->image());
    item->setData(kPathRole, file);
    d->imageList->addItem(item);
    // Has to come before selectRow, which draws the item through its stored image. The row is
    // asked for only after adding, as sorting decides it.
    storeImage(item, std::move(image));
    selectRow(d->imageList, d->imageList->row(item));
}

// Keeps the item with its name and path and puts a newly read image in place of the old one, so
// adjustments made to the old image are gone. The row may already be current, in which case
// selectRow does the redraw itself.
void FluorescenceWidget::reloadImageFile(int row, const QString& file)
{
    QListWidgetItem* item = d->imageList->item(row);
    auto image = std::make_unique<FluorescenceImage>(file);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsAutoTristate);
    item->setCheckState(Qt::Checked);
    item->setIcon(QIcon(QPixmap::fromImage(thumbnailOf(image->image()))));
    item->setToolTip(file);
    storeImage(item, std::move(image));
    selectRow(d->imageList, row);
}

// Prefers the smallest freed number. With photos 0, 1 and 2, removing 1 leaves a count of 2 and
// frees 1; the next photo becomes SnapImage1 and the count 3, and the one after it SnapImage3. The
// caller has to list the photo, as the count has already gone up.
QString FluorescenceWidget::nextPhotoName()
{
    int number = d->photoCount;
    if (!d->freePhotoNumbers.empty()) {
        number = *d->freePhotoNumbers.begin();
        d->freePhotoNumbers.erase(d->freePhotoNumbers.begin());
    }
    ++d->photoCount;
    return QLatin1String(kPhotoPrefix) + QString::number(number);
}

void FluorescenceWidget::onPhotoImage()
{
    const QImage photo = Gui::photoOfCameraView(this);
    // Checked before nextPhotoName, so a failed photo uses up no number.
    if (photo.isNull())
        return;
    const QString name = nextPhotoName();
    QListWidgetItem* item = newItem(name, name, photo);
    item->setData(kPathRole, name);
    // Cuts the prefix off again, so SnapImage12 stores 12. onRemoveImages takes a valid value here
    // as the sign of a photo and frees its number.
    item->setData(kPhotoNumberRole, name.mid(int(qstrlen(kPhotoPrefix))).toInt());
    d->imageList->addItem(item);
    storeImage(item, std::make_unique<FluorescenceImage>(photo, name));
    selectRow(d->imageList, d->imageList->row(item));
}

void FluorescenceWidget::onAddImages()
{
    const QString filter = Base::FilenameFilter(tr("All supported images"), Gui::featureSaveFormats())
                           + Gui::featureSaveFilter();
    addImageFiles(Gui::getOpenFileNames(this, tr("Open File"), YrBaseGetPersistentDir(0), filter));
}

void FluorescenceWidget::onAddAllImages()
{
    const QString folder = YrBaseGetPersistentDir(0);
    if (folder.isEmpty())
        return;
    if (!QDir(folder).exists()) {
        Gui::showMessage(this, QMessageBox::Information, YrBaseProductName(),
                         tr("Can not find the current working directory"), QMessageBox::Ok);
        return;
    }
    // The question is asked only while an item is current. If the old images are kept,
    // addImageFiles asks about each file that is already listed.
    if (d->currentItem
        && Gui::showMessage(this, QMessageBox::Information, YrBaseProductName(),
                            tr("Do you want to remove all the images from current list"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes)
        onRemoveAllImages();
    QStringList files;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        // Ignores case, so a file ending in TIF matches a format named tif.
        if (Gui::featureSaveFormats().contains(entry.suffix(), Qt::CaseInsensitive))
            files.append(entry.absoluteFilePath());
    }
    addImageFiles(files);
}

// Removes the selected images one by one, selecting a neighbour after each, and then the selected
// result. selectedItems returns a list of its own, so the changing selection does not disturb the
// loops.
void FluorescenceWidget::onRemoveImages()
{
    for (QListWidgetItem* item : d->imageList->selectedItems()) {
        // Taken before the deletion, when the item still has a row.
        int row = d->imageList->row(item);
        const QVariant photoNumber = item->data(kPhotoNumberRole);
        if (photoNumber.isValid()) {
            d->freePhotoNumbers.insert(photoNumber.toInt());
            --d->photoCount;
        }
        deleteItem(item);
        if (d->imageList->count() > 0) {
            // Removing row 3 selects row 2; removing row 0 selects the row that moved up to 0.
            selectRow(d->imageList, row > 0 ? row - 1 : 0);
        } else {
            // With the last image the results go too and photo numbers start again from 0. The
            // return is needed because nothing is left for the loop below.
            onRemoveAllImages();
            return;
        }
    }
    // onStart keeps a single result item, so once it is removed there is no neighbour to select
    // and the view is emptied.
    for (QListWidgetItem* item : d->resultList->selectedItems()) {
        deleteItem(item);
        d->currentItem = nullptr;
        showEmptyView();
    }
}

void FluorescenceWidget::onRemoveAllImages()
{
    {
        // Clearing would otherwise run the row slots while items are disappearing and the map and
        // currentItem still refer to them. Blocking affects the signals of the list widgets, not
        // those of their models, so the lists still repaint.
        const QSignalBlocker imageBlocker(d->imageList);
        const QSignalBlocker resultBlocker(d->resultList);
        d->imageList->clear();
        d->resultList->clear();
    }
    d->images.clear();
    d->freePhotoNumbers.clear();
    d->photoCount = 0;
    d->currentItem = nullptr;
    showEmptyView();
}

// Callers clear currentItem themselves. Setting fitPending makes the next image fit the view,
// whatever zoom was left from the previous one.
void FluorescenceWidget::showEmptyView()
{
    showImage(QImage());
    d->fitPending = true;
    d->view->setTitle(tr("View Area"));
}

// Saves the display of the current item's own image, also while the view shows a fusion, and
// proposes the item's text as the file name.
void FluorescenceWidget::onSaveImage()
{
    FluorescenceImage* image = currentImage();
    if (!image)
        return;
    const QString path = Gui::getSaveFileName(this, tr("Save File"), d->currentItem->text(), Gui::featureSaveFilter());
    if (path.isEmpty())
        return;
    if (!image->save(path))
        Gui::reportFailedSave(this, path);
}

// Fuses the displays, so the stretch, colour and shift of each channel enter the result. On
// failure an earlier result stays listed, because the new image is stored only after the check.
void FluorescenceWidget::onStart()
{
    if (d->imageList->count() == 0)
        return;
    QList<const FluorescenceImage*> channels;
    for (int row = 0; row < d->imageList->count(); ++row)
        channels.append(d->images.at(d->imageList->item(row)).get());
    auto result = std::make_unique<FluorescenceImage>();
    if (!FluorescenceImage::fuse(channels, *result) || result->isEmpty()) {
        statusBar()->showMessage(tr("The channels differ in size, channel count or depth; nothing was fused."));
        return;
    }
    QListWidgetItem* item = d->resultList->item(0);
    // The first fusion creates the item; later ones reuse it and replace its icon and image.
    if (!item) {
        item = newItem(QStringLiteral("Result"), QStringLiteral("Result"), QImage());
        d->resultList->addItem(item);
    }
    item->setIcon(QIcon(QPixmap::fromImage(thumbnailOf(result->image()))));
    item->setToolTip(QStringLiteral("Result"));
    storeImage(item, std::move(result));
    d->imageList->reset();
    // On a repeated fusion row 0 may already be current; selectRow then redraws it, where a plain
    // setCurrentRow would send no signal.
    selectRow(d->resultList, 0);
}

void FluorescenceWidget::onReturnSrcImage()
{
    FluorescenceImage* image = currentImage();
    if (!image)
        return;
    if (Gui::showMessage(this, QMessageBox::Information, YrBaseProductName(), tr("Do you want to discard changes?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Returns to the source held in memory; the file is not read again.
    image->reset();
    refreshCurrent();
}

void FluorescenceWidget::onAddColor(bool on)
{
    showSideTab(d->adjustment, on, QIcon(QStringLiteral(":/res/img/FluorescenceAddColor.png")), tr("Process"));
}

void FluorescenceWidget::onRectObjectClicked(bool on)
{
    showSideTab(d->analysis, on, QIcon(QStringLiteral(":/res/img/FluorescenceRectObject.png")), tr("Analysis"));
}

// Adds a panel as a tab or takes it out, and widens the window for the first tab only. A window
// 1060 wide is asked to become 1310 for the first panel, keeps that width for the second, and is
// asked to return to 1060 when the last one closes, even if the user resized it meanwhile.
void FluorescenceWidget::showSideTab(QWidget* panel, bool show, const QIcon& icon, const QString& title)
{
    if (!panel)
        return;
    // Noted before the tabs change, so that opening the first tab and closing the last one can be
    // told from the steps between.
    const bool wasShown = d->sideTabs->count() > 0;
    if (show) {
        if (!wasShown) {
            d->widthWithoutSideTabs = width();
            Gui::resizeFeatureWindow(this, QSize(width() + kSideTabWidth, height()));
            d->sideTabs->show();
        }
        d->sideTabs->addTab(panel, icon, title);
        d->sideTabs->setCurrentWidget(panel);
    } else {
        const int index = d->sideTabs->indexOf(panel);
        if (index >= 0)
            d->sideTabs->removeTab(index);
        // removeTab does not delete the page; the panel stays alive, hidden, for the next time.
        panel->hide();
    }
    if (wasShown && d->sideTabs->count() == 0) {
        Gui::resizeFeatureWindow(this, QSize(d->widthWithoutSideTabs, height()));
        d->sideTabs->hide();
    }
}

// This dialog and the two below run modally and work on the current item, so without one nothing
// opens.
void FluorescenceWidget::onBCGClicked()
{
    if (d->currentItem)
        BCGDialog(this).exec();
}

void FluorescenceWidget::onRGBClicked()
{
    if (d->currentItem)
        RGBDialog(this).exec();
}

void FluorescenceWidget::onHSVClicked()
{
    if (d->currentItem)
        HSVDialog(this).exec();
}

void FluorescenceWidget::onImageListViewContextMenu(const QPoint& position)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("imageListContextMenu"));
    // popup returns at once, so the menu has to outlive this call and deletes itself on closing.
    // Its actions belong to the window and remain.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const char* name : {"actionAddImages", "actionRemoveImages", "actionAddAllImages", "actionRemoveAllImages"})
        menu->addAction(findChild<QAction*>(QLatin1String(name)));
    menu->popup(d->imageList->mapToGlobal(position));
}

// Row -1, sent when the list loses its current row, has no item and leaves currentItem as it was.
void FluorescenceWidget::onCurrentRowChanged(int row)
{
    QListWidgetItem* item = d->imageList->item(row);
    if (!item)
        return;
    d->currentItem = item;
    updateView();
    // Clears the current row and selection of the other list without sending its signals. So this
    // does not call back into onResultCurrentRowChanged, and a later click on the result counts as
    // a row change again.
    d->resultList->reset();
    if (FluorescenceImage* image = currentImage())
        d->view->setLayerOffset(image->xShift(), image->yShift());
}

// The counterpart of onCurrentRowChanged for the result list; here the image list is reset.
void FluorescenceWidget::onResultCurrentRowChanged(int row)
{
    QListWidgetItem* item = d->resultList->item(row);
    if (!item)
        return;
    d->currentItem = item;
    updateView();
    d->imageList->reset();
    if (FluorescenceImage* image = currentImage())
        d->view->setLayerOffset(image->xShift(), image->yShift());
}

// Makes the row current and draws it in both cases. A row that was not current sends
// currentRowChanged, which runs the window's slot and the panel's update; for one that was, no
// signal comes and both are called here, in the same order.
void FluorescenceWidget::selectRow(QListWidget* list, int row)
{
    if (list->currentRow() != row) {
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        return;
    }
    list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    // Already current (the list moved its current row itself): redraw as a change would.
    if (list == d->imageList)
        onCurrentRowChanged(row);
    else
        onResultCurrentRowChanged(row);
    if (d->adjustment)
        d->adjustment->onUpdate();
}

// The two view modes exclude each other, so a switch turns one off and the other on. Ignoring the
// off call makes one redraw per switch.
void FluorescenceWidget::onSingleLayerView(bool on)
{
    if (!on)
        return;
    d->multiLayer = false;
    updateView();
}

void FluorescenceWidget::onMultiLayerView(bool on)
{
    if (!on)
        return;
    d->multiLayer = true;
    updateView();
}

// Without a current item neither the mode nor the cursor changes.
void FluorescenceWidget::onMoveLayer(bool on)
{
    if (!d->currentItem)
        return;
    d->view->setMoveMode(on);
    d->view->viewport()->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Draws the current image, or in multi-layer mode the fusion of the images in the list that holds
// the current item; for a result item that is the result list alone. If the layers cannot be
// fused, the previous picture and title stay. The fusion is temporary and is made anew at each
// call, also for each step of an adjustment that redraws.
void FluorescenceWidget::updateView()
{
    if (!d->currentItem)
        return;
    QImage shown;
    if (d->multiLayer) {
        QListWidget* list = d->currentItem->listWidget();
        QList<const FluorescenceImage*> layers;
        for (int row = 0; row < list->count(); ++row)
            layers.append(d->images.at(list->item(row)).get());
        FluorescenceImage fused;
        if (!FluorescenceImage::fuse(layers, fused))
            return;
        shown = fused.image();
    } else {
        // Used without a null check: a current item has to have its image stored before it is
        // drawn.
        shown = currentImage()->image();
    }
    showImage(shown);
    if (d->fitPending) {
        d->view->fitInView(d->view->imageItem(), Qt::KeepAspectRatio);
        d->fitPending = false;
    }
    d->view->setTitle(d->currentItem->text());
}

void FluorescenceWidget::updateThumbnail()
{
    if (FluorescenceImage* image = currentImage())
        d->currentItem->setIcon(QIcon(QPixmap::fromImage(thumbnailOf(image->image()))));
}

// The pointer is borrowed from the map and is valid until the item is deleted or another image is
// stored for it. Null without a current item or a stored image.
FluorescenceImage* FluorescenceWidget::currentImage() const
{
    if (!d->currentItem)
        return nullptr;
    const auto found = d->images.find(d->currentItem);
    return found == d->images.end() ? nullptr : found->second.get();
}

// Gives -1 three times also when no image is current, like a position outside the matrix.
PixelValues FluorescenceWidget::currentPixel(int x, int y) const
{
    const FluorescenceImage* image = currentImage();
    return image ? image->pixel(x, y) : PixelValues{-1, -1, -1};
}

// To be called after the current image was changed in place; without a current item both steps do
// nothing.
void FluorescenceWidget::refreshCurrent()
{
    updateView();
    updateThumbnail();
}

// Takes ownership in either case: the image is stored for the current item, or deleted when there
// is none, so the caller must not use or delete it unless it is the current image afterwards.
void FluorescenceWidget::setCurrentImage(FluorescenceImage* image)
{
    if (!d->currentItem) {
        delete image;
        return;
    }
    storeImage(d->currentItem, std::unique_ptr<FluorescenceImage>(image));
    refreshCurrent();
}

// The scene rectangle follows the item's bounds, so that an image of another size does not keep
// the scroll range of the one before.
void FluorescenceWidget::showImage(const QImage& image)
{
    d->view->imageItem()->setImage(image);
    d->view->scene()->setSceneRect(d->view->imageItem()->boundingRect());
    d->view->scene()->update();
}

// The offset of a drag goes to the adjustment panel, not directly to the image; once the panel is
// gone, a drag has no effect here.
void FluorescenceWidget::moveCurrentLayer(int x, int y)
{
    if (d->adjustment)
        d->adjustment->setShift(x, y);
}

FluorescenceImageView* FluorescenceWidget::view() const
{
    return d->view;
}

AnalysisSystem* FluorescenceWidget::analysisSystem() const
{
    return d->analysisSystem.get();
}

QListWidget* FluorescenceWidget::imageList() const
{
    return d->imageList;
}

QListWidget* FluorescenceWidget::resultList() const
{
    return d->resultList;
}

QTabWidget* FluorescenceWidget::sideTabs() const
{
    return d->sideTabs;
}

// One entry per row in row order, so an index here can be used as a row of the image list. Photos
// give their name in place of a path.
QStringList FluorescenceWidget::pathList() const
{
    QStringList paths;
    for (int row = 0; row < d->imageList->count(); ++row)
        paths.append(d->imageList->item(row)->data(kPathRole).toString());
    return paths;
}

bool FluorescenceWidget::isMultiLayer() const
{
    return d->multiLayer;
}

}  // namespace Fluorescence
