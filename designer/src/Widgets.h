#pragma once

#include <QList>
#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>

// The collection Qt Designer loads: the task panel and the spin box with slider, and an
// "Ovik Widgets" menu in Designer's main windows.
class Widgets : public QObject, public QDesignerCustomWidgetCollectionInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)
public:
    explicit Widgets(QObject* parent = nullptr);

    QList<QDesignerCustomWidgetInterface*> customWidgets() const override;

private slots:
    // Once the event loop runs: a menu for each top-level main window, in Designer only.
    void registerMenu();

private:
    QList<QDesignerCustomWidgetInterface*> widgets;
};
