#pragma once

#include <QObject>
#include <QtDesigner/QDesignerContainerExtension>

namespace Controls {
class TaskPanel;
}

// Lets Designer add, insert, remove and switch the pages of a task panel.
class TaskPanelContainerExtension : public QObject, public QDesignerContainerExtension {
    Q_OBJECT
    Q_INTERFACES(QDesignerContainerExtension)
public:
    TaskPanelContainerExtension(Controls::TaskPanel* panel, QObject* parent);

    int count() const override;
    QWidget* widget(int index) const override;
    int currentIndex() const override;
    void setCurrentIndex(int index) override;
    // New pages get a minimum height, so that an empty page can still take a drop.
    void addWidget(QWidget* page) override;
    void insertWidget(int index, QWidget* page) override;
    void remove(int index) override;

private:
    Controls::TaskPanel* const panel;
};
