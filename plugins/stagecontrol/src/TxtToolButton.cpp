/*
 * Keeps the label out of QToolButton, whose own setText is hidden here, so the base class paints
 * only the icon and paintEvent then draws the label centred over it. The order matters: drawn
 * first, it would be covered.
 */
#include "TxtToolButton.h"

#include <QPainter>

namespace Stagora {

txtToolButton::txtToolButton(QWidget* parent, int id)
    : QToolButton(parent)
    , buttonId(id)
{
    connect(this, &QToolButton::clicked, this, &txtToolButton::onClicked);
}

void txtToolButton::setText(const QString& text)
{
    label = text;
    update();
}

void txtToolButton::setTextColor(const QColor& colour)
{
    textColour = colour;
    update();
}

void txtToolButton::onClicked()
{
    emit postID(buttonId);
}

void txtToolButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setPen(textColour);
    painter.drawText(rect(), Qt::AlignCenter, label);
}

}  // namespace Stagora
