/*
 * Swaps a borrowed panel and a placeholder label in one layout; a panel given to show() must go
 * through release() before the next one is shown.
 */
#include "SettingsDockContent.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace Gui {

SettingsDockContent::SettingsDockContent(QWidget* parent)
    : QWidget(parent)
    , layout(new QVBoxLayout(this))
    , placeholder(new QLabel(QCoreApplication::translate("Gui::MainWindow", "No camera open"), this))
{
    layout->setContentsMargins(0, 0, 0, 0);
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);
}

void SettingsDockContent::show(QWidget* panel)
{
    placeholder->hide();
    layout->addWidget(panel);
    panel->show();
}

void SettingsDockContent::release(QWidget* panel)
{
    layout->removeWidget(panel);
    panel->hide();
    // As a child, the borrowed panel would be deleted together with this widget.
    panel->setParent(nullptr);
    placeholder->show();
}

}  // namespace Gui
