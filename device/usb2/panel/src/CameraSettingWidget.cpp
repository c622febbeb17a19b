/*
 * Builds the settings panel and carries its values into the profile store. The constructor creates
 * the store first, since the profile list is filled from it, then turns the form's pages into
 * tasks and fills the lists from the camera model and the pipeline in use. Lists are filled behind
 * signal blockers, so no slot takes the filling for a user's choice. Later changes go from the
 * controls through a copy of the current profile back to the store.
 */
#include "CameraSettingWidget.h"

#include <QGridLayout>
#include <QImageWriter>
#include <QSignalBlocker>

#include <Base/DeviceType.h>
#include <Gui/Action.h>
#include <Gui/HistogramWidget.h>

#include "CameraSettingWidgetPrivate.h"
#include "CameraSettingsManager.h"
#include "KorrinDevice.h"

namespace CameraDevice {

namespace {

struct ListItem {
    const char* text;
    int data;
};

// The kit's demosaicing methods, in the kit's own order.
const ListItem kKitDemosaicMethods[] = {{"NEAREST", 0},   {"SIMPLE", 1},    {"BILINEAR", 2},
                                        {"HQLINEAR", 3},  {"DOWNSAMPLE", 4}, {"EDGESENSE", 5},
                                        {"VNG", 6},       {"AHD", 7}};
// The camera library's demosaicing modes.
const ListItem kLibraryDemosaicMethods[] = {{"LINE", 0}, {"HAMILTON", 1}, {"LAROCHE", 2}};
const ListItem kWhiteBalanceMethods[] = {{"Adaptive", 0}, {"GreyWorld", 1}, {"PerfectReflector", 2}};

// The array reference keeps the table's length, so a longer table needs no change here. Each
// entry's number travels as item data, separate from its position in the list.
template <std::size_t N>
void fillList(QComboBox* list, const ListItem (&items)[N])
{
    for (const ListItem& item : items)
        list->addItem(QIcon(), QString::fromLatin1(item.text), item.data);
}

// The form lists the image types that hold a colour frame of any size, the raw type last,
// which the device writes itself; those Qt has no writer for here are taken out.
void offerWritableImageTypes(QComboBox* types)
{
    // Removing entries can move the current index, which would otherwise signal a change of image
    // type.
    const QSignalBlocker blocker(types);
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    // Starts at count - 2 so that the raw type, the last entry, is never tested, and runs
    // backwards so that a removal doesn't shift entries still to be visited. With five entries, i
    // goes from 3 to 0 and entry 4 stays.
    for (int i = types->count() - 2; i >= 0; --i) {
        // The match is exact, letter case included, so the form's entries must be spelled as Qt
        // reports its formats.
        if (!writable.contains(types->itemText(i).toLatin1()))
            types->removeItem(i);
    }
}

QString resolutionText(const QSize& size)
{
    return QStringLiteral("%1 * %2").arg(size.width()).arg(size.height());
}

}  // namespace

CameraSettingWidget::CameraSettingWidget(KorrinDevice* device, QWidget* parent)
    : Controls::TaskPanel(parent), d(std::make_unique<CameraSettingWidgetPrivate>())
{
    d->device = device;
    const Usb2Model& model = device->model();
    const bool kitLists = d->device->kitPipeline();
    // Kit mode and library mode keep separate profile files.
    const QString storeName = kitLists ? model.deviceTypeWord + QStringLiteral("_ZEL")
                                       : YrBaseDeviceTypeName(model.deviceTypeWord);
    d->settingsManager = std::make_shared<CameraSettingsManager>(
        storeName, usb2DefaultSettings(model.deviceTypeWord));

    Ui::CameraSettingWidget& ui = d->ui;
    ui.setupUi(this);
    // Runs parallel to titles below, index by index. The order of the tasks in the panel comes
    // from the addTask loop instead.
    QWidget* const pages[] = {ui.cameraControlPage, ui.histogramPage, ui.colorPage,
                              ui.exposurePage,      ui.enhancementPage, ui.otherPage,
                              ui.resolutionPage};
    for (QWidget* page : {ui.histogramPage, ui.cameraControlPage, ui.resolutionPage,
                          ui.exposurePage, ui.colorPage, ui.enhancementPage, ui.otherPage})
        addTask(page, QString());

    new QGridLayout(ui.histogramPage);
    ui.histogramPage->hide();

    const QString titles[] = {tr("Camera Control"), tr("Histogram"), tr("Color"), tr("Exposure"),
                              tr("Enhancement"),    tr("Other"),     tr("Resolution")};
    // Tasks are found by page because the two orders differ: pages[0], the camera controls, is
    // added second, after the histogram.
    for (int i = 0; i < 7; ++i)
        setTaskTitle(indexOf(pages[i]), titles[i]);
    for (QWidget* page : pages)
        setTaskState(indexOf(page), true);
    // Comes after the loops above, which look up every page, this one included, by its task index.
    removeTask(indexOf(ui.histogramPage));
    // Taken out of the panel, the page stays a hidden child so that it goes with the panel.
    ui.histogramPage->setParent(this);

    connect(ui.actionStopCamera, &QAction::triggered, this, &CameraSettingWidget::onStopCamera);
    offerWritableImageTypes(ui.imageTypeComboBox);

    const std::pair<QToolButton*, const char*> hostActions[] = {
        {ui.recordCameraToolButton, "RecordVideo"},
        {ui.snapToolButton, "Snap"},
        {ui.multiSnapToolButton, "MultiSnap"}};
    for (const auto& [button, command] : hostActions) {
        // Without a host action of that name the button keeps what the form gave it.
        if (QAction* action = YrGuiGetAction(QString::fromLatin1(command)))
            button->setDefaultAction(action);
    }
    ui.stopCameraToolButton->setDefaultAction(ui.actionStopCamera);

    {
        // The first item added to an empty combo box becomes current and would signal a profile
        // change.
        const QSignalBlocker blocker(ui.configCombo);
        QList<CameraSettings> profiles;
        d->settingsManager->settingsValues(profiles);
        for (const CameraSettings& profile : profiles)
            ui.configCombo->addItem(profile.name);
    }
    {
        const QSignalBlocker demosaicBlocker(ui.demosaicMethodComboBox);
        const QSignalBlocker awbBlocker(ui.awbMethodComboBox);
        // The white-balance methods are listed for the kit only; the library's path gets no
        // entries here and loses the brightness controls.
        if (d->device->kitPipeline()) {
            fillList(ui.demosaicMethodComboBox, kKitDemosaicMethods);
            fillList(ui.awbMethodComboBox, kWhiteBalanceMethods);
        } else {
            fillList(ui.demosaicMethodComboBox, kLibraryDemosaicMethods);
            ui.brightnessLabel->hide();
            ui.brightnessSpinBox->hide();
            ui.brightnessScrollBar->hide();
        }
    }
    {
        const QSignalBlocker blocker(ui.denoiseMethodComboBox);
        const QString methods[] = {tr("Median blur"), tr("Gaussian blur"), tr("Bilateral blur")};
        // The texts are translated, so the number stored with each one identifies the method.
        for (int i = 0; i < 3; ++i)
            ui.denoiseMethodComboBox->addItem(QIcon(), methods[i], i);
    }
    {
        const QSignalBlocker previewBlocker(ui.previewComboBox);
        const QSignalBlocker captureBlocker(ui.captureComboBox);
        // Item data is the resolution index. With three resolutions the entries carry 0 to 2;
        // index 3, the region of interest on a 2012 model, gets no entry.
        for (int i = 0; i < model.resolutions.size(); ++i)
            ui.previewComboBox->addItem(QIcon(), resolutionText(model.resolutions.at(i)), i);
        // captureResolutionCount must not exceed the number of resolutions, as at() requires a
        // valid index.
        for (int i = 0; i < model.captureResolutionCount; ++i)
            ui.captureComboBox->addItem(QIcon(), resolutionText(model.resolutions.at(i)), i);
    }
    // The Ombr camera captures at its one resolution only.
    if (model.form == LibraryForm::Ombr2010) {
        ui.groupBox_5->hide();
        ui.captureComboBox->hide();
    }

    connect(&d->testTimer, &QTimer::timeout, this, &CameraSettingWidget::onTestTimer);
}

// Defaulted here, where CameraSettingWidgetPrivate is complete, because unique_ptr needs the full
// type to delete it.
CameraSettingWidget::~CameraSettingWidget() = default;

std::shared_ptr<CameraSettingsManager> CameraSettingWidget::settingsManager() const
{
    return d->settingsManager;
}

void CameraSettingWidget::updateHistogramWidget(const QImage& frame)
{
    // Skips the work while there is no histogram widget or its page is not on screen.
    if (d->histogramWidget && d->ui.histogramPage->isVisible())
        d->histogramWidget->updateData(frame);
}

void CameraSettingWidget::updateCurrentSettings()
{
    // Starts from the stored profile so that fields readFromControls leaves alone, nearly all of
    // them while no camera is open, keep their values.
    CameraSettings profile = d->settingsManager->currentSettings();
    readFromControls(profile);
    d->settingsManager->setSettings(profile);
}

}  // namespace CameraDevice
