#pragma once

#include <QMenu>

// The widget collection's menu in Designer's main window: one entry, "About".
class WidgetsMenu : public QMenu {
    Q_OBJECT
public:
    WidgetsMenu(const QString& title, QWidget* parent);

public slots:
    void about();
};
