/*
 * Builds the feature menu from the registered commands and runs them on the active image or on
 * chosen files. The constructor adds the commands already known and then follows the manager's
 * signals, so commands of plug-ins loaded later appear and vanish with them. A triggered command,
 * unless it is a toggle, tries the active image first and falls back to a file dialog. Either way
 * it receives one path as "Image" and the full list as "ImageList".
 */
#include "Gui/FeatureMenu.h"

#include <Base/PersistentDir.h>
#include <Base/StateRoot.h>

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include "Gui/Command.h"
#include "Gui/Dialogs.h"
#include "Gui/ImageDocument.h"

namespace {

const QString kImage = QStringLiteral("Image");
const QString kImageList = QStringLiteral("ImageList");

// The command's own icon when the application has it, else its initial on a tile.
QIcon commandIcon(const Gui::CmdBase* command)
{
    // An icon made from a missing file need not be null, so a small pixmap is requested to see
    // whether there is anything to draw.
    const QIcon own(command->iconName());
    if (!command->iconName().isEmpty() && !own.pixmap(16, 16).isNull())
        return own;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x00, 0x69, 0x5c));
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(18);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, command->menuText().left(1));
    return QIcon(pixmap);
}

// A copy of an image for a command to read, under "Features" in the state root.
QString savedCopy(const QImage& image)
{
    const QString folder = Base::stateRoot() + QStringLiteral("/Features");
    QDir().mkpath(folder);
    // The milliseconds keep copies saved within the same second apart.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    const QString path = folder + QStringLiteral("/Image-%1.png").arg(stamp);
    // An empty path reports the failure to activeImageParameters, which then offers no image.
    return image.save(path, "PNG") ? path : QString();
}

}  // namespace

namespace Gui {

FeatureMenu::FeatureMenu(QWidget* parent)
    : QMenu(tr("F&eatures"), parent)
    , onFiles(new QMenu(tr("On Files"), this))
{
    setObjectName(QStringLiteral("featureMenu"));
    onFiles->setObjectName(QStringLiteral("featureFilesMenu"));
    addMenu(onFiles);
    addSeparator();
    CommandManager* commands = CommandManager::instance();
    for (CmdBase* command : commands->commands())
        addCommand(command);
    connect(commands, &CommandManager::commandAdded, this, &FeatureMenu::addCommand);
    connect(commands, &CommandManager::commandRemoved, this, &FeatureMenu::removeCommand);
}

FeatureMenu::~FeatureMenu() = default;

QAction* FeatureMenu::filesAction(const QString& commandName) const
{
    // Null for an unknown name and also for a toggle command, which gets no entry under "On
    // Files".
    return fileActions.value(commandName, nullptr);
}

void FeatureMenu::addCommand(CmdBase* command)
{
    const QString name = command->commandName();
    const QIcon icon = commandIcon(command);
    auto* action = new QAction(icon, command->menuText(), this);
    action->setObjectName(name);
    action->setToolTip(command->toolTip());
    addAction(action);
    // Gives other code a way from the command to its action. Docket uses it to uncheck a toggle,
    // and removeCommand to delete the action.
    CommandManager::instance()->setAction(command, action);
    // A toggle command works on no image: it runs with its action's new state.
    if (command->hasAttribute(kCommandAttributeToggle)) {
        action->setCheckable(true);
        // The slot captures the name and not the command pointer, which could dangle once the
        // command's plug-in is unloaded.
        connect(action, &QAction::triggered, this, [name] { CommandManager::instance()->run(name); });
        return;
    }
    connect(action, &QAction::triggered, this, [this, name] { runOnActiveImage(name); });

    auto* filesActionOf = new QAction(icon, tr("%1...").arg(command->menuText()), onFiles);
    connect(filesActionOf, &QAction::triggered, this, [this, name] { runOnFiles(name); });
    onFiles->addAction(filesActionOf);
    fileActions.insert(name, filesActionOf);
}

void FeatureMenu::removeCommand(CmdBase* command)
{
    // Deleting an action also takes it out of the menu that shows it. For a toggle command, take
    // returns null and the second delete does nothing.
    delete command->action();
    delete fileActions.take(command->commandName());
}

bool FeatureMenu::runOnActiveImage(const QString& commandName)
{
    const QVariantMap parameters = activeImageParameters();
    // An empty map covers three cases: no image document is active, its image is null, or no copy
    // could be saved.
    if (parameters.isEmpty())
        return runOnFiles(commandName);
    return CommandManager::instance()->run(commandName, parameters);
}

bool FeatureMenu::runOnFiles(const QString& commandName)
{
    // Looked up again by name, since the command may have been removed since the action was made.
    CmdBase* command = CommandManager::instance()->command(commandName);
    if (!command)
        return false;
    const QStringList files = getOpenFileNames(parentWidget(), tr("%1: Open Images").arg(command->menuText()),
                                               YrBaseGetPersistentDir(0), imageFileFilter());
    if (files.isEmpty())
        return false;
    // Stored only after a choice, so a cancelled dialog keeps the earlier folder. The next dialog
    // starts where the first chosen file lies.
    YrBaseSetPersistentDir(0, QFileInfo(files.first()).absolutePath());
    return CommandManager::instance()->run(commandName, {{kImage, files.first()}, {kImageList, files}});
}

QVariantMap FeatureMenu::activeImageParameters() const
{
    auto* document = qobject_cast<ImageDocument*>(YrGuiGetActiveDocument());
    // The cast gives null both when no document is active and when the active one holds no image.
    if (!document || document->imageData().isNull())
        return {};
    // A file that still exists is passed as it is on disk. Only an image without one, or whose
    // file is gone, is written out as a copy.
    QString path = document->filePath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        path = savedCopy(document->imageData());
    if (path.isEmpty())
        return {};
    return {{kImage, path}, {kImageList, QStringList{path}}};
}

}  // namespace Gui
