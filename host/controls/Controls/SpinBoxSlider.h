#pragma once

#include <QWidget>

#include "ControlsExport.h"

class QLabel;
class QSlider;
class QSpinBox;

namespace Controls {

// A label, a horizontal slider and a spin box that stay in step. valueChanged is emitted
// once for each change of the value, whichever part changed it. Defaults: range 0 to 99,
// step 1, value 0, empty label (hidden while empty).
class CONTROLS_EXPORT SpinBoxSlider : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString labelText READ labelText WRITE setLabelText)
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int singleStep READ singleStep WRITE setSingleStep)
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    explicit SpinBoxSlider(QWidget* parent = nullptr);
    ~SpinBoxSlider() override;

    QString labelText() const;
    void setLabelText(const QString& text);

    int minimum() const;
    void setMinimum(int minimum);
    int maximum() const;
    void setMaximum(int maximum);
    void setRange(int minimum, int maximum);
    int singleStep() const;
    void setSingleStep(int step);
    int value() const;

public slots:
    void setValue(int value);

signals:
    void valueChanged(int value);

private:
    void onPartChanged(int value);

    QLabel* label;
    QSlider* slider;
    QSpinBox* spinBox;
    int lastValue = 0;
};

}  // namespace Controls
