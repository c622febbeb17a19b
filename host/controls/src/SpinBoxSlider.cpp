/*
 * Keeps a slider and a spin box on one value and reports each change once. The spin box is the
 * reference: getters read it, and ranges and values go through it first so that its limits apply.
 * Changes from either control meet in onPartChanged, which aligns both and compares with the last
 * reported value.
 */
#include "Controls/SpinBoxSlider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

namespace Controls {

SpinBoxSlider::SpinBoxSlider(QWidget* parent)
    : QWidget(parent)
    , label(new QLabel(this))
    , slider(new QSlider(Qt::Horizontal, this))
    , spinBox(new QSpinBox(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(slider, 1);
    layout->addWidget(spinBox);
    label->setVisible(false);
    slider->setRange(spinBox->minimum(), spinBox->maximum());
    lastValue = spinBox->value();
    connect(slider, &QSlider::valueChanged, this, &SpinBoxSlider::onPartChanged);
    connect(spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &SpinBoxSlider::onPartChanged);
}

SpinBoxSlider::~SpinBoxSlider() = default;

QString SpinBoxSlider::labelText() const
{
    return label->text();
}

void SpinBoxSlider::setLabelText(const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

int SpinBoxSlider::minimum() const
{
    return spinBox->minimum();
}

void SpinBoxSlider::setMinimum(int minimum)
{
    // A minimum above the current maximum pulls the maximum up: with 0 to 99, a minimum of 120
    // gives 120 to 120.
    setRange(minimum, qMax(minimum, maximum()));
}

int SpinBoxSlider::maximum() const
{
    return spinBox->maximum();
}

void SpinBoxSlider::setMaximum(int maximum)
{
    setRange(qMin(minimum(), maximum), maximum);
}

void SpinBoxSlider::setRange(int minimum, int maximum)
{
    {
        const QSignalBlocker blockSlider(slider);
        const QSignalBlocker blockSpinBox(spinBox);
        spinBox->setRange(minimum, maximum);
        // Reads the limits back from the spin box, so both controls share whatever range it
        // settled on.
        slider->setRange(spinBox->minimum(), spinBox->maximum());
    }
    // Signals were blocked while the range changed, so a clamped value is reported here: 50
    // becomes 20 when the range shrinks to 0 to 20.
    onPartChanged(spinBox->value());
}

int SpinBoxSlider::singleStep() const
{
    return spinBox->singleStep();
}

void SpinBoxSlider::setSingleStep(int step)
{
    spinBox->setSingleStep(step);
    slider->setSingleStep(step);
}

int SpinBoxSlider::value() const
{
    return spinBox->value();
}

void SpinBoxSlider::setValue(int value)
{
    // The spin box clamps the value and its signal does the rest; an unchanged value sends no
    // signal.
    spinBox->setValue(value);
}

void SpinBoxSlider::onPartChanged(int value)
{
    {
        // Without the blockers, setting one control would call back into this method through its
        // signal.
        const QSignalBlocker blockSlider(slider);
        const QSignalBlocker blockSpinBox(spinBox);
        spinBox->setValue(value);
        slider->setValue(value);
    }
    if (value == lastValue)
        return;
    // Stored before the signal, so a slot that calls setValue is compared with the new value.
    lastValue = value;
    emit valueChanged(value);
}

}  // namespace Controls
