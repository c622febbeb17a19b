/*
 * Builds the host's fixed set of named actions from a table and hands them out by name. The first
 * call of YrGuiGetAction under a GUI application creates the registry, which turns every table row
 * into an action with its text, tooltip and drawn icon. Later calls are plain hash lookups. The
 * application object owns the registry and the registry owns the actions, so callers must not
 * delete what they get.
 */
#include "Gui/Action.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace {

struct CommandAction {
    const char* name;
    const char* text;
    const char* toolTip;
    bool checkable;
    const char* glyph;
    // Alpha comes first, as in 0xff2e7d32; glyphIcon() keeps it through fromRgba(), so the leading
    // ff makes the tile opaque.
    QRgb colour;
};

const CommandAction kCommandActions[] = {
    {"Snap", "Snap", "Snap an image of the open camera into a new document", false, "S", 0xff2e7d32},
    {"MultiSnap", "Multi Snap", "Snap an image into a new document and stay on the live view", false, "M", 0xff1565c0},
    {"RecordVideo", "Record Video", "Record a video of the open camera", true, "\u25cf", 0xffc62828},
    {"CameraSetting", "Camera Setting", "The open camera's own settings", false, "C", 0xff6a1b9a},
    {"CameraResolutionSetting", "Camera Resolution", "The open camera's own resolution settings", false, "R",
     0xff6a1b9a},
};

QIcon glyphIcon(const CommandAction& command)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromRgba(command.colour));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(18);
    painter.setFont(font);
    // Read as UTF-8 because the record dot lies outside Latin-1.
    painter.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QString::fromUtf8(command.glyph));
    return QIcon(pixmap);
}

// Holds the host actions; a child of the application object, so the actions go with it.
class ActionRegistry : public QObject {
public:
    explicit ActionRegistry(QObject* parent)
        : QObject(parent)
    {
        for (const CommandAction& command : kCommandActions) {
            const QString name = QString::fromLatin1(command.name);
            auto* action = new Gui::Action(name, this);
            action->setText(QCoreApplication::translate("Gui::Action", command.text));
            action->setToolTip(QCoreApplication::translate("Gui::Action", command.toolTip));
            action->setCheckable(command.checkable);
            action->setIcon(glyphIcon(command));
            actions.insert(name, action);
        }
    }

    QHash<QString, Gui::Action*> actions;
};

QPointer<ActionRegistry>& registry()
{
    // Turns null when the application object deletes the registry, so a later call builds a new
    // one instead of following a dangling pointer.
    static QPointer<ActionRegistry> current;
    return current;
}

}  // namespace

namespace Gui {

Action::Action(const QString& commandName, QObject* parent)
    : QAction(parent)
    , name(commandName)
{
    setObjectName(commandName);
}

}  // namespace Gui

Gui::Action* YrGuiGetAction(const QString& name)
{
    // glyphIcon() paints on a QPixmap, which needs a GUI application; without one no registry is
    // built and the caller gets null.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    if (!registry())
        registry() = new ActionRegistry(QCoreApplication::instance());
    return registry()->actions.value(name, nullptr);
}
