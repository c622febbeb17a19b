/*
 * Turns the panel's buttons into commands on the serial link and shows the position the link
 * reports back. A preset move runs in steps on the GUI thread: stop, settle, ask for the position,
 * then move by the difference. Later position replies decide when the stage has arrived; arrival
 * sends the host's Snap command and then sets an event. The tour worker waits for that event
 * before it queues each move, and shares state with the GUI thread only through atomics and the
 * event. A separate timer stops a move that has not arrived in time.
 */
#include "StagoraWidget.h"

#include <QDataStream>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <Base/AppConfig.h>
#include <Gui/Command.h>
#include <Gui/ConfigDialg.h>
#include <platform/Event.h>

#include "ComCommunication.h"
#include "TxtToolButton.h"
#include "ui_StagoraWidget.h"

namespace Stagora {

namespace {

const char* const kGroup = "Stagora";
constexpr int kDefaultPresets = 6;
constexpr int kMaxPresets = 64;
constexpr int kDefaultTimeOutMs = 5000;
// Used twice: between the stop and the position request of a preset move, and between arrival and
// the snap.
constexpr int kSettleMs = 500;
// How long a preset move waits for the position it starts from after the stop settled.
constexpr int kFreshPositionMs = 500;
// Tolerance on either side of the target: 1000 counts as reached from 997 to 1003.
constexpr int kArrivalWindow = 3;

// Null when there is no application config; callers check for it and return early.
QSettings* settings()
{
    Base::AppConfig* config = YrBaseAppConfig();
    return config ? config->appSettings() : nullptr;
}

}  // namespace

class StagoraWidgetPrivate {
public:
    Ui::StagoraWidget ui;
    // Used on the GUI thread alone, so it needs no lock; the worker goes by presetCount and passes
    // only indexes.
    std::vector<qint16> presets;
    comCommunication* link = nullptr;  // child of the panel
    QTimer moveTimer;
    // A preset move waits for the stop to settle, then for a position read after it.
    QTimer settleTimer;
    QTimer freshPositionTimer;
    // Index of the preset whose move is being prepared, -1 when there is none.
    int pendingPreset = -1;
    bool awaitingPosition = false;
    int target = 0;
    bool moving = false;
    // Read by the tour worker as well.
    std::atomic<int> presetCount{0};
    // The COM button's state, flipped by each click. Preset moves, the stop and the tour go by it,
    // while the status display asks the link.
    std::atomic<bool> portSwitch{false};
    std::atomic<int> timeOutMs{0};
    std::atomic<bool> tourRunning{false};
    platform::Event arrival{platform::Event::Reset::Manual, true};
    std::thread tour;
};

StagoraWidget::StagoraWidget(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<StagoraWidgetPrivate>())
{
    Ui::StagoraWidget& ui = d->ui;
    ui.setupUi(this);
    ui.AntiClockWiseToolButton->setToolTip(tr("Anticlockwise move the motor."));
    ui.ClockWiseToolButton->setToolTip(tr("Clockwise move the motor."));
    ui.ResetToolButton->setToolTip(tr("Reset the system."));
    ui.ConfigueToolButton->setToolTip(tr("Open configuration dialog."));
    ui.ComToolButton->setIcon(QIcon(QStringLiteral(":/res/img/StartCom.png")));
    ui.ComToolButton->setToolTip(tr("Open the COM port."));
    ui.StopToolButton->setToolTip(tr("Stop moving the motor."));
    ui.AutoMoveToolButton->setToolTip(tr("Automatic measure."));

    d->link = new comCommunication(this);
    connect(d->link, &comCommunication::updataPosition, this, &StagoraWidget::onUpdataPosition);
    connect(ui.ClockWiseToolButton, &QToolButton::clicked, this, &StagoraWidget::onClockWiseMove);
    connect(ui.AntiClockWiseToolButton, &QToolButton::clicked, this, &StagoraWidget::onAntiClockWiseMove);
    connect(ui.ResetToolButton, &QToolButton::clicked, this, &StagoraWidget::onResetMoto);
    connect(ui.ConfigueToolButton, &QToolButton::clicked, this, &StagoraWidget::onConfigue);
    connect(ui.ComToolButton, &QToolButton::clicked, this, &StagoraWidget::onComClicked);
    connect(ui.StopToolButton, &QToolButton::clicked, this, &StagoraWidget::onStopMoto);
    connect(ui.AutoMoveToolButton, &QToolButton::clicked, this, &StagoraWidget::onAutoMoveMoto);
    connect(&d->moveTimer, &QTimer::timeout, this, &StagoraWidget::onStopMoto);
    d->settleTimer.setSingleShot(true);
    connect(&d->settleTimer, &QTimer::timeout, this, &StagoraWidget::askForAFreshPosition);
    d->freshPositionTimer.setSingleShot(true);
    connect(&d->freshPositionTimer, &QTimer::timeout, this, &StagoraWidget::moveToPendingPreset);
    // Both calls need what was built above: the first fills the grid made by setupUi, the second
    // asks the link whether the port is open.
    loadPresets();
    updateStatusDisplay();
}

StagoraWidget::~StagoraWidget()
{
    // The flag must fall before the event is set, so that the worker, once woken, finds it false
    // and leaves. The join is needed even after a tour that ended by itself, because destroying a
    // joinable std::thread terminates the program.
    d->tourRunning = false;
    d->arrival.set();
    if (d->tour.joinable())
        d->tour.join();
}

comCommunication* StagoraWidget::link() const
{
    return d->link;
}

int StagoraWidget::presetCount() const
{
    return d->presetCount;
}

bool StagoraWidget::isTourRunning() const
{
    return d->tourRunning;
}

// The buttons fill two columns, left to right, top to bottom, numbered from 1. A preset
// count outside 0..64 is taken as the nearest of them.
void StagoraWidget::loadPresets()
{
    QSettings* store = settings();
    if (!store)
        return;
    store->beginGroup(kGroup);
    const int count = qBound(0, store->value("PresetNum", kDefaultPresets).toInt(), kMaxPresets);
    d->timeOutMs = store->value("TimeOut", kDefaultTimeOutMs).toInt();
    const QByteArray points = store->value("PresetPoint", QByteArray()).toByteArray();
    store->endGroup();

    QGridLayout* grid = d->ui.positionGridLayout;
    // Buttons below the old count are kept, so id, label and place must depend on the index alone:
    // index 4 sits in row 2, column 0 and reads 5.
    for (int i = d->presetCount; i < count; ++i) {
        auto* button = new txtToolButton(this, i);
        button->setMinimumSize(39, 39);
        button->setIcon(QIcon(QStringLiteral(":/res/img/PlatformBG.png")));
        button->setIconSize(QSize(32, 32));
        button->setText(QString::number(i + 1));
        button->setTextColor(Qt::white);
        button->setToolTip(tr("Set the motor to the preset position %1.").arg(i + 1));
        connect(button, &txtToolButton::postID, this, &StagoraWidget::onPresetMove);
        grid->addWidget(button, i / 2, i % 2, Qt::AlignCenter);
    }
    for (int i = d->presetCount - 1; i >= count; --i) {
        if (QLayoutItem* item = grid->itemAtPosition(i / 2, i % 2)) {
            // removeWidget deletes the layout item but not the widget, so the pointer is fetched
            // first and the button deleted separately.
            QWidget* button = item->widget();
            grid->removeWidget(button);
            button->disconnect();
            delete button;
        }
    }
    std::vector<qint16> table(static_cast<size_t>(count), 0);
    // QDataStream reads each preset as two bytes, high byte first: 00 64 gives 100, FF 9C gives
    // -100. A short array leaves the remaining presets at 0.
    QDataStream stream(points);
    for (qint16& value : table) {
        if (stream.atEnd())
            break;
        stream >> value;
    }
    d->presets = std::move(table);
    d->presetCount = count;
}

// The speeds and the acceleration shown come from the settings, not from the controller; the
// position is filled in by the next reply.
void StagoraWidget::updateStatusDisplay()
{
    Ui::StagoraWidget& ui = d->ui;
    const QString none = QStringLiteral("NULL");
    if (!d->link->isPortOpen()) {
        ui.comStatusDisplay->setText(tr("Closed"));
        for (QLineEdit* display : {ui.runningSpeedDisplay, ui.startSpeedDisplay, ui.accelerationDisplay,
                                   ui.currentPosDisplay})
            display->setText(none);
        return;
    }
    ui.comStatusDisplay->setText(tr("Opened"));
    QSettings* store = settings();
    if (!store)
        return;
    store->beginGroup(kGroup);
    ui.startSpeedDisplay->setText(QString::number(store->value("StartSpeed", 1).toInt()));
    ui.runningSpeedDisplay->setText(QString::number(store->value("RunningSpeed", 1).toInt()));
    ui.accelerationDisplay->setText(QString::number(store->value("Acceleration", 1).toInt()));
    store->endGroup();
}

void StagoraWidget::onComClicked()
{
    d->portSwitch = !d->portSwitch;
    if (d->portSwitch) {
        d->link->openPort();
        d->ui.ComToolButton->setIcon(QIcon(QStringLiteral(":/res/img/StopCom.png")));
        d->ui.ComToolButton->setToolTip(tr("Stop the COM port"));
    } else {
        d->link->closePort();
        d->ui.ComToolButton->setIcon(QIcon(QStringLiteral(":/res/img/StartCom.png")));
        d->ui.ComToolButton->setToolTip(tr("Open the COM port"));
    }
    updateStatusDisplay();
}

void StagoraWidget::onClockWiseMove()
{
    d->link->moveClockwise();
}

void StagoraWidget::onAntiClockWiseMove()
{
    d->link->moveAnticlockwise();
}

void StagoraWidget::onResetMoto()
{
    d->link->resetAxes(1);
}

void StagoraWidget::onStopMoto()
{
    cancelPendingPreset();
    if (d->portSwitch)
        d->link->stopMove();
    // A QTimer repeats unless made single-shot, so this call is what keeps a time-out from firing
    // again.
    d->moveTimer.stop();
}

void StagoraWidget::onConfigue()
{
    Gui::ConfigDialg dialog(nullptr);
    dialog.exec();
    // exec returns once the dialog is closed, so the presets, the display and the link all read
    // the settings as it left them.
    loadPresets();
    updateStatusDisplay();
    d->link->applySettings();
}

// Stops the stage, lets the stop settle and moves from the position read after it, while
// the window goes on (a move started from the position of before the stop ends off
// target). The move it replaces is over: it no longer snaps on arrival.
void StagoraWidget::onPresetMove(int index)
{
    if (!d->portSwitch || index < 0 || index >= static_cast<int>(d->presets.size()))
        return;
    cancelPendingPreset();
    d->moving = false;
    d->link->stopMove();
    d->pendingPreset = index;
    d->settleTimer.start(kSettleMs);
}

void StagoraWidget::askForAFreshPosition()
{
    // From here the next position reported, whether it answers this request or a regular poll,
    // starts the move; the timer covers the case that none comes.
    d->awaitingPosition = true;
    d->link->requestPosition();
    d->freshPositionTimer.start(kFreshPositionMs);
}

// Runs with the position read after the stop, or with the last one known when none came
// in time.
void StagoraWidget::moveToPendingPreset()
{
    // Read before the cancel, which sets it to -1. The cancel also stops the fallback timer, so
    // reply and time-out cannot both start the move.
    const int index = d->pendingPreset;
    cancelPendingPreset();
    // Checked again because the port may have been switched off, or the preset table shortened,
    // while the move was waiting.
    if (!d->portSwitch || index < 0 || index >= static_cast<int>(d->presets.size()))
        return;
    d->target = d->presets[static_cast<size_t>(index)];
    // The controller takes a distance, not a place: target 300 from position 120 sends +180. The
    // flag 1 selects axis 1.
    d->link->moveRelative({d->target - d->link->currentPosition(), 0, 0}, 1);
    d->moving = true;
    // Without an arrival in this time onStopMoto halts the stage.
    d->moveTimer.start(d->timeOutMs);
    d->arrival.reset();
}

void StagoraWidget::cancelPendingPreset()
{
    d->pendingPreset = -1;
    d->awaitingPosition = false;
    d->settleTimer.stop();
    d->freshPositionTimer.stop();
}

void StagoraWidget::onUpdataPosition()
{
    if (!d->link->isPortOpen()) {
        d->ui.currentPosDisplay->setText(QStringLiteral("NULL"));
        return;
    }
    const int position = d->link->currentPosition();
    d->ui.currentPosDisplay->setText(QString::number(position));
    if (d->awaitingPosition) {
        // This position is the start of the move, so it must not be tested as an arrival as well.
        moveToPendingPreset();
        return;
    }
    if (!d->moving || std::abs(position - d->target) > kArrivalWindow)
        return;
    // Cleared first, since the link goes on polling at the target and each further reply would
    // snap again.
    d->moving = false;
    // Blocks the GUI thread on purpose of the sequence: no other event is handled between arrival
    // and the snap.
    QThread::msleep(kSettleMs);
    YrGuiSendCommand(QStringLiteral("Snap"), nullptr);
    d->moveTimer.stop();
    // Set last, so the worker cannot queue the next move before the snap has been sent.
    d->arrival.set();
}

void StagoraWidget::onAutoMoveMoto()
{
    if (d->tourRunning || !d->portSwitch)
        return;
    // A finished tour leaves its thread joinable, and assigning over a joinable std::thread
    // terminates the program.
    if (d->tour.joinable())
        d->tour.join();
    // Set before the thread starts, because the worker leaves at its first check when it finds the
    // flag false.
    d->tourRunning = true;
    d->tour = std::thread([this] { tourThreadProc(); });
}

// The worker: waits for each arrival (at most the time-out) and hands the next preset
// move to the GUI thread.
void StagoraWidget::tourThreadProc()
{
    for (int i = 0; d->portSwitch && i < d->presetCount; ++i) {
        // Needed besides the check after the wait: the reset below can wipe out the destructor's
        // signal, and this check then ends the loop instead of another wait.
        if (!d->tourRunning)
            break;
        // The wait also covers the settling, the position request and the pause before the snap,
        // so TimeOut has to exceed the travel time by those. A negative setting becomes 0; cast
        // directly, -1 would wait 4294967295 ms.
        if (d->arrival.wait(static_cast<std::uint32_t>(std::max(0, d->timeOutMs.load()))) !=
            platform::WaitResult::Signalled)
            break;
        if (!d->tourRunning)
            break;
        d->arrival.reset();
        // Called by name, so onPresetMove must remain a slot with an int parameter; a rename would
        // fail only at run time.
        QMetaObject::invokeMethod(this, "onPresetMove", Qt::QueuedConnection, Q_ARG(int, i));
    }
    // Reached once the last move is queued, so the flag falls while that move is still under way;
    // its arrival is handled on the GUI thread as usual.
    d->tourRunning = false;
}

}  // namespace Stagora
