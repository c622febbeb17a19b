#pragma once

// An up-down control: two arrow buttons that step a position within a range. The up
// arrow (object name "up") raises it, the down arrow ("down") lowers it.

#include <functional>

#include <QWidget>

namespace yrgige::pages {

class UpDown : public QWidget {
public:
    explicit UpDown(QWidget* parent);

    void setRange(int minimum, int maximum);
    int position() const { return current; }
    void setPosition(int position);
    // Called after each step a user makes.
    void onMoved(std::function<void()> moved) { movedByUser = std::move(moved); }

private:
    void step(int delta);

    int minimum = 0;
    int maximum = 100;
    int current = 0;
    std::function<void()> movedByUser;
};

}  // namespace yrgige::pages
