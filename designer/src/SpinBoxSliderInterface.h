/*
 * Declares the overrides through which Designer creates the widget, finds its header and learns
 * that it can hold other widgets.
 */
#pragma once

#include "WidgetInterface.h"

// Designer's description of Controls::SpinBoxSlider.
class SpinBoxSliderInterface : public WidgetInterface {
    Q_OBJECT
public:
    explicit SpinBoxSliderInterface(QObject* parent = nullptr);

    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget* createWidget(QWidget* parent) override;
    QString domXml() const override;
};
