/*
 * Describes Controls::SpinBoxSlider to Qt Designer: the constructor sets the group names, and the
 * overrides supply the header, icon, container flag, instances and starting XML.
 */
#include "SpinBoxSliderInterface.h"

#include <Controls/SpinBoxSlider.h>

SpinBoxSliderInterface::SpinBoxSliderInterface(QObject* parent) : WidgetInterface(parent)
{
    brandedGroup = QStringLiteral("[Ovik] Controls");
    shortGroup = QStringLiteral("Controls");
}

QString SpinBoxSliderInterface::includeFile() const
{
    return QStringLiteral("Controls/SpinBoxSlider.h");
}

QIcon SpinBoxSliderInterface::icon() const
{
    return widgetStackIcon();
}

bool SpinBoxSliderInterface::isContainer() const
{
    return true;
}

QWidget* SpinBoxSliderInterface::createWidget(QWidget* parent)
{
    return new Controls::SpinBoxSlider(parent);
}

QString SpinBoxSliderInterface::domXml() const
{
    // The class named here must be the one createWidget makes; notr keeps the label text out of
    // translation.
    return QStringLiteral("<widget class=\"Controls::SpinBoxSlider\" name=\"SpinBoxSlider\">"
                          "<property name=\"labelText\"><string notr=\"true\"></string></property>"
                          "</widget>");
}
