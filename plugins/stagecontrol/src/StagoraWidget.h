#pragma once

#include <QWidget>
#include <memory>

namespace Stagora {

class comCommunication;
class StagoraWidgetPrivate;

// The stage panel: jog, reset, stop and COM buttons, one button per preset position, the
// link's status, and the automatic tour that visits every preset and has the host snap an
// image at each arrival. The tour runs on a worker thread that only waits for arrivals and
// hands each move to the GUI thread.
class StagoraWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool tourRunning READ isTourRunning)
public:
    explicit StagoraWidget(QWidget* parent = nullptr);
    // Ends a running tour (the worker is joined) before the link goes.
    ~StagoraWidget() override;

    comCommunication* link() const;
    int presetCount() const;
    bool isTourRunning() const;

public slots:
    void onClockWiseMove();
    void onAntiClockWiseMove();
    void onResetMoto();
    void onConfigue();
    void onPresetMove(int index);
    void onComClicked();
    void onStopMoto();
    void onAutoMoveMoto();
    void onUpdataPosition();

private:
    void loadPresets();
    void updateStatusDisplay();
    void tourThreadProc();
    void askForAFreshPosition();
    void moveToPendingPreset();
    void cancelPendingPreset();

    std::unique_ptr<StagoraWidgetPrivate> d;
};

}  // namespace Stagora
