/*
 * Hands Designer's page operations straight to the task panel and keeps no page list or index of
 * its own, so there is nothing here to fall out of step with the panel. Adding and inserting do
 * one thing more: once the panel has the page, they set its minimum height.
 */
#include "TaskPanelContainerExtension.h"

#include <Controls/TaskPanel.h>

namespace {

// In pixels; a page added through addWidget starts taller than one put in by insertWidget.
constexpr int kAddedPageMinimumHeight = 150;
constexpr int kInsertedPageMinimumHeight = 100;

}  // namespace

TaskPanelContainerExtension::TaskPanelContainerExtension(Controls::TaskPanel* panel, QObject* parent)
    : QObject(parent), panel(panel)
{
}

int TaskPanelContainerExtension::count() const
{
    return panel->taskCount();
}

QWidget* TaskPanelContainerExtension::widget(int index) const
{
    return panel->task(index);
}

int TaskPanelContainerExtension::currentIndex() const
{
    return panel->currentIndex();
}

void TaskPanelContainerExtension::setCurrentIndex(int index)
{
    panel->setCurrentIndex(index);
}

void TaskPanelContainerExtension::addWidget(QWidget* page)
{
    panel->addTask(page, QString());
    page->setMinimumHeight(kAddedPageMinimumHeight);
}

void TaskPanelContainerExtension::insertWidget(int index, QWidget* page)
{
    panel->insertTask(index, page, QString());
    page->setMinimumHeight(kInsertedPageMinimumHeight);
}

void TaskPanelContainerExtension::remove(int index)
{
    panel->removeTask(index);
}
