#pragma once

#include <QDialog>
#include <QImage>
#include <QList>

class QSpinBox;

namespace Fluorescence {

class FluorescenceWidget;

// A modal dialog that previews a colour correction of the current channel in the view
// and, when accepted and confirmed, replaces the channel by the corrected picture (24-bit
// colour; the old channel's stretch, tint and shift are part of it). Each control is a
// spin box coupled with a slider and a reset button.
class ColourDialog : public QDialog {
    Q_OBJECT
public:
    struct Control {
        const char* name;  // object names: <name>SpinBox, <name>Slider, <name>ResetButton
        const char* label;
        int minimum;
        int maximum;
        int start;
    };

    void accept() override;
    void reject() override;

    int value(int control) const;
    void setValue(int control, int value);

protected:
    ColourDialog(FluorescenceWidget* window, const QString& objectName, const QSize& size, const QString& title,
                 const QList<Control>& controls);
    // Corrects the working picture in place with the current values; false when the
    // correction failed and the preview is not to be shown.
    virtual bool correct(QImage& picture) const = 0;

private:
    void preview();
    bool atStartValues() const;

    FluorescenceWidget* window;
    QList<Control> controls;
    QList<QSpinBox*> spinBoxes;
    QImage startPicture;
    QImage workingPicture;
};

// Brightness -100..100, contrast -100..100, gamma 1..200 (100 leaves the picture).
class BCGDialog : public ColourDialog {
    Q_OBJECT
public:
    explicit BCGDialog(FluorescenceWidget* window);

protected:
    bool correct(QImage& picture) const override;
};

// Hue and saturation, each -100..100.
class HSVDialog : public ColourDialog {
    Q_OBJECT
public:
    explicit HSVDialog(FluorescenceWidget* window);

protected:
    bool correct(QImage& picture) const override;
};

// Red, green and blue offsets, each -128..128.
class RGBDialog : public ColourDialog {
    Q_OBJECT
public:
    explicit RGBDialog(FluorescenceWidget* window);

protected:
    bool correct(QImage& picture) const override;
};

}  // namespace Fluorescence
