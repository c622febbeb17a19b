/*
 * Implements the dialogs that try out a colour correction on the current channel. The base class
 * builds one row of widgets per control and takes a snapshot of the channel's display; a value
 * change runs preview, which lets the derived class correct a fresh copy and shows it in the
 * window. Accept can turn the working picture into a new channel image after a question, while
 * reject has the window refresh the channel. Derived classes supply the table of controls and
 * correct, which reads the values by their position in that table.
 */
#include "ColourDialogs.h"

#include <Base/DeviceType.h>
#include <Gui/Dialogs.h>
#include <Image/Adjust.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include "FluorescenceWidget.h"

namespace Fluorescence {

ColourDialog::ColourDialog(FluorescenceWidget* window, const QString& objectName, const QSize& size,
                           const QString& title, const QList<Control>& controls)
    : QDialog(window)
    , window(window)
    , controls(controls)
{
    setObjectName(objectName);
    resize(size);
    setWindowTitle(title);
    auto* layout = new QGridLayout(this);
    for (int i = 0; i < controls.size(); ++i) {
        const Control& control = controls[i];
        const QString name = QLatin1String(control.name);
        auto* spinBox = new QSpinBox;
        spinBox->setObjectName(name + QStringLiteral("SpinBox"));
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(name + QStringLiteral("Slider"));
        slider->setMinimumWidth(200);
        auto* reset = new QPushButton(tr("Reset"));
        reset->setObjectName(name + QStringLiteral("ResetButton"));
        // Ranges come before values: both widgets start with a maximum of 99, which would cut
        // gamma's start of 100 to 99.
        slider->setRange(control.minimum, control.maximum);
        spinBox->setRange(control.minimum, control.maximum);
        spinBox->setValue(control.start);
        slider->setValue(control.start);
        // Connected after the start values are set, so preview cannot run during construction,
        // when the pure virtual correct has no override yet. The two-way link ends by itself, as
        // setting an unchanged value emits no signal.
        connect(spinBox, QOverload<int>::of(&QSpinBox::valueChanged), slider, &QSlider::setValue);
        connect(slider, &QSlider::valueChanged, spinBox, &QSpinBox::setValue);
        // Slider moves reach preview through the spin box, so one step gives one preview.
        connect(spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &ColourDialog::preview);
        connect(reset, &QPushButton::clicked, this, [this, i] { setValue(i, this->controls[i].start); });
        // tr looks in the context of ColourDialog, so the derived classes mark their labels with
        // that context and not their own.
        layout->addWidget(new QLabel(tr(control.label)), i, 0);
        layout->addWidget(slider, i, 1);
        layout->addWidget(spinBox, i, 2);
        layout->addWidget(reset, i, 3);
        spinBoxes.append(spinBox);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ColourDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ColourDialog::reject);
    layout->addWidget(buttons, controls.size(), 0, 1, 4);

    // Without a current image both pictures stay null and preview returns early.
    if (FluorescenceImage* image = window->currentImage()) {
        startPicture = image->image().convertToFormat(QImage::Format_RGB888);
        workingPicture = startPicture;
        window->showImage(workingPicture);
    }
}

int ColourDialog::value(int control) const
{
    return spinBoxes.at(control)->value();
}

void ColourDialog::setValue(int control, int value)
{
    spinBoxes.at(control)->setValue(value);
}

// Compares values, not pictures, so a control moved away and back counts as unchanged.
bool ColourDialog::atStartValues() const
{
    for (int i = 0; i < controls.size(); ++i) {
        if (value(i) != controls[i].start)
            return false;
    }
    return true;
}

void ColourDialog::preview()
{
    // Starting from the untouched snapshot keeps corrections from adding up: brightness 10 and
    // then 20 gives 20, not 30.
    workingPicture = startPicture.copy();
    if (workingPicture.isNull())
        return;
    if (correct(workingPicture))
        window->showImage(workingPicture);
}

void ColourDialog::reject()
{
    window->refreshCurrent();
    QDialog::reject();
}

void ColourDialog::accept()
{
    FluorescenceImage* image = window->currentImage();
    // Closes without a question when there is nothing to save.
    if (!image || atStartValues() || workingPicture.isNull()) {
        window->refreshCurrent();
        QDialog::accept();
        return;
    }
    // The saved picture is 8-bit with three channels, so a 16-bit or grey channel would lose its
    // format; the question then says so.
    const bool converts = image->matrix().type() != CV_8UC3;
    const QString question =
        converts ? tr("If you want to save all changes,the Image will be converted to the compatible format. "
                      "Whether to continue?")
                 : tr("Whether to save all changes?");
    if (Gui::showMessage(this, QMessageBox::Information, tr("Save Changes?"), question,
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes)
        window->setCurrentImage(new FluorescenceImage(workingPicture));
    else
        window->refreshCurrent();
    QDialog::accept();
}

BCGDialog::BCGDialog(FluorescenceWidget* window)
    : ColourDialog(window, QStringLiteral("BCGDialog"), QSize(472, 194), tr("Brightness/Contrast/Gamma Dialog"),
                   {{"brightness", QT_TRANSLATE_NOOP("Fluorescence::ColourDialog", "Brightness"), -100, 100, 0},
                    {"contrast", QT_TRANSLATE_NOOP("Fluorescence::ColourDialog", "Contrast"), -100, 100, 0},
                    {"gamma", QT_TRANSLATE_NOOP("Fluorescence::ColourDialog", "Gamma"), 1, 200, 100}})
{
}

bool BCGDialog::correct(QImage& picture) const
{
    // Two separate statements, because a direct || of the calls would skip gamma whenever the
    // first one succeeded. Gamma works on the already adjusted picture.
    const bool adjusted = Image::SetBrightnessContrast(picture, value(0), value(1));
    const bool corrected = Image::SetGamma(picture, value(2));
    return adjusted || corrected;
}

HSVDialog::HSVDialog(FluorescenceWidget* window)
    : ColourDialog(window, QStringLiteral("HSVDialog"), QSize(386, 210), tr("Hue/Saturation Dialog"),
                   {{"hue", QT_TRANSLATE_NOOP("Fluorescence::ColourDialog", "Hue"), -100, 100, 0}, {"saturation", QT_TRANSLATE_NOOP("Fluorescence::ColourDialog", "Saturation"), -100, 100, 0}})
{
}

bool HSVDialog::correct(QImage& picture) const
{
    Image::SetHueSaturation(picture, value(0), value(1));
    return true;
}

RGBDialog::RGBDialog(FluorescenceWidget* window)
    : ColourDialog(window, QStringLiteral("RGBDialog"), QSize(472, 194), tr("R/G/B Dialog"),
                   {{"red", QT_TRANSLATE_NOOP("Fluorescence::ColourDialog", "Red"), -128, 128, 0},
                    {"green", QT_TRANSLATE_NOOP("Fluorescence::ColourDialog", "Green"), -128, 128, 0},
                    {"blue", QT_TRANSLATE_NOOP("Fluorescence::ColourDialog", "Blue"), -128, 128, 0}})
{
}

bool RGBDialog::correct(QImage& picture) const
{
    // Values 0, 1 and 2 are red, green and blue, in the order of the table above.
    Image::SetRGB(picture, value(0), value(1), value(2));
    return true;
}

}  // namespace Fluorescence
