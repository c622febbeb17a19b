#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace Gui {

// The content of the settings dock: the open camera's settings panel, or a note that no
// camera is open. The panel belongs to its plug-in and is only borrowed.
class SettingsDockContent : public QWidget {
public:
    explicit SettingsDockContent(QWidget* parent);

    void show(QWidget* panel);
    // Gives the panel back without a parent; its plug-in deletes it.
    void release(QWidget* panel);

private:
    QVBoxLayout* layout;
    QLabel* placeholder;
};

}  // namespace Gui
