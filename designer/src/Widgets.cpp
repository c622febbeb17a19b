#include "Widgets.h"

#include "SpinBoxSliderInterface.h"
#include "TaskPanelInterface.h"
#include "WidgetsMenu.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

Widgets::Widgets(QObject* parent) : QObject(parent)
{
    widgets << new TaskPanelInterface(this) << new SpinBoxSliderInterface(this);
    QTimer::singleShot(0, this, &Widgets::registerMenu);
}

QList<QDesignerCustomWidgetInterface*> Widgets::customWidgets() const
{
    return widgets;
}

// A menu bar does not own the menus it is given: each menu belongs to its main window.
void Widgets::registerMenu()
{
    if (QCoreApplication::applicationName() != QLatin1String("Designer"))
        return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* mainWindow = qobject_cast<QMainWindow*>(window))
            mainWindow->menuBar()->addMenu(new WidgetsMenu(QStringLiteral("Ovik Widgets"), mainWindow));
    }
}
