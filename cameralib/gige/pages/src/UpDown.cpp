/*
 * Stacks two auto-repeating arrow buttons over an integer position kept within a range: a click
 * runs step(), which calls the onMoved handler when the position changes, while setRange() and
 * setPosition() change it without calling the handler.
 */
#include "UpDown.h"

#include <algorithm>

#include <QToolButton>
#include <QVBoxLayout>

namespace yrgige::pages {

UpDown::UpDown(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const struct {
        const char* name;
        Qt::ArrowType arrow;
        int delta;
    } arrows[] = {{"up", Qt::UpArrow, 1}, {"down", Qt::DownArrow, -1}};
    for (const auto& arrow : arrows) {
        auto* button = new QToolButton(this);
        button->setObjectName(arrow.name);
        button->setArrowType(arrow.arrow);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        layout->addWidget(button);
        // A copy, because the lambda outlives the local array of arrows.
        const int delta = arrow.delta;
        connect(button, &QToolButton::clicked, this, [this, delta] { step(delta); });
    }
}

void UpDown::setRange(int low, int high)
{
    minimum = low;
    // A high below low leaves the single value low, so setRange(5, 2) gives 5 to 5; std::clamp
    // needs a lower bound that is not above the upper.
    maximum = std::max(low, high);
    current = std::clamp(current, minimum, maximum);
}

void UpDown::setPosition(int position)
{
    current = std::clamp(position, minimum, maximum);
}

void UpDown::step(int delta)
{
    const int next = std::clamp(current + delta, minimum, maximum);
    if (next == current)
        return;
    current = next;
    if (movedByUser)
        movedByUser();
}

}  // namespace yrgige::pages
