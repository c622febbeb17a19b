#pragma once

#include <QColor>
#include <QToolButton>

namespace Stagora {

// A preset button: a tool button with its number drawn over the icon; a click posts its id.
class txtToolButton : public QToolButton {
    Q_OBJECT
public:
    txtToolButton(QWidget* parent, int id);

    int id() const { return buttonId; }
    void setText(const QString& text);
    QString text() const { return label; }
    void setTextColor(const QColor& colour);

signals:
    void postID(int id);

public slots:
    void onClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label;
    QColor textColour;
    const int buttonId;
};

}  // namespace Stagora
