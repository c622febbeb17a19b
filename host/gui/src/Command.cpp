/*
 * Holds the registered commands and runs them by name. Registration makes a command through its
 * type's factory and files it under the owner set at that moment, so that all commands of one
 * owner can be removed together. run() leads a command through its begin, work, failure and end
 * steps, for which CmdBase supplies defaults. YrGuiSendCommand looks among the commands first and
 * falls back to the host's actions.
 */
#include "Gui/Command.h"

#include <Base/Log.h>

#include <QAction>

#include "Gui/Action.h"

namespace {

const Base::Type cmdBaseType{"Gui::CmdBase", nullptr, nullptr};
const Base::TypeInit cmdBaseTypeInit(&cmdBaseType);

// Starts with the type itself, so CmdBase's own type passes as well; registerCommand() turns that
// one away for its missing factory. Types are compared by address, so a class needs a single type
// record.
bool derivesFromCmdBase(const Base::Type* type)
{
    for (const Base::Type* current = type; current; current = current->base()) {
        if (current == Gui::CmdBase::getClassType())
            return true;
    }
    return false;
}

}  // namespace

namespace Gui {

CmdBase::CmdBase() = default;

CmdBase::~CmdBase() = default;

const Base::Type* CmdBase::getClassType()
{
    return &cmdBaseType;
}

const Base::Type* CmdBase::getType() const
{
    return getClassType();
}

bool CmdBase::isDerivedFrom(const Base::Type* type) const
{
    for (const Base::Type* current = getType(); current; current = current->base()) {
        if (current == type)
            return true;
    }
    return false;
}

// Returning false from an override makes run() skip both onCommand() and onEndCommand().
bool CmdBase::onBeginCommand()
{
    return true;
}

bool CmdBase::onEndCommand()
{
    return true;
}

// Called by run() after onCommand() returns false and before onEndCommand(); run() ignores the
// result.
bool CmdBase::onCommandFailed()
{
    YrBaseLog(Base::kLogLevelHost, QStringLiteral("Command %1 failed").arg(commandName()));
    return true;
}

QString CmdBase::menuText() const
{
    return commandName();
}

QString CmdBase::iconName() const
{
    return QString();
}

// Falls back in two steps: to the menu text, which is itself the command name unless overridden.
QString CmdBase::toolTip() const
{
    return menuText();
}

int CmdBase::commandFlags() const
{
    return 0;
}

QString CmdBase::extraText() const
{
    return QString();
}

bool CmdBase::hasAttribute(int) const
{
    return false;
}

QString CmdBase::moduleName() const
{
    return QString();
}

void CmdBase::workbenches(QStringList& names) const
{
    names.clear();
}

// Has values only during run(), which clears them at the end; an unknown name gives an invalid
// QVariant.
QVariant CmdBase::parameter(const QString& name) const
{
    return parameters.value(name);
}

QAction* CmdBase::action() const
{
    return commandAction;
}

CommandManager* CommandManager::instance()
{
    // Never destroyed: commands of plug-ins still loaded at exit keep their code.
    static CommandManager* manager = new CommandManager;
    return manager;
}

bool CommandManager::registerCommand(const Base::Type* type)
{
    if (!type || !type->factory || !derivesFromCmdBase(type)) {
        YrBaseLog(Base::kLogLevelHost, QStringLiteral("Refused command type %1: not a command")
                                           .arg(QString::fromUtf8(type && type->name ? type->name : "(null)")));
        return false;
    }
    std::unique_ptr<CmdBase> created(type->factory());
    // The name is known only from an instance, so one is made before the check; on refusal the
    // unique_ptr deletes it.
    if (!created || created->commandName().isEmpty() || command(created->commandName())) {
        YrBaseLog(Base::kLogLevelHost, QStringLiteral("Refused command type %1: %2")
                                           .arg(QString::fromUtf8(type->name),
                                                created ? QStringLiteral("its name is empty or taken")
                                                        : QStringLiteral("its factory made nothing")));
        return false;
    }
    // Taken before the move empties created. The entry is stored before the signal, so receivers
    // can already find the command by name.
    CmdBase* added = created.get();
    entries.push_back({std::move(created), registeringOwner});
    emit commandAdded(added);
    return true;
}

CmdBase* CommandManager::command(const QString& name) const
{
    for (const Entry& entry : entries) {
        if (entry.command->commandName() == name)
            return entry.command.get();
    }
    return nullptr;
}

QList<CmdBase*> CommandManager::commands() const
{
    QList<CmdBase*> all;
    for (const Entry& entry : entries)
        all.append(entry.command.get());
    return all;
}

bool CommandManager::run(const QString& name, const QVariantMap& parameters)
{
    CmdBase* cmd = command(name);
    if (!cmd)
        return false;
    cmd->parameters = parameters;
    // A failed command still gets its onEndCommand(), so what onBeginCommand() set up can be
    // undone there; a refused begin gets neither.
    bool done = cmd->onBeginCommand();
    if (done) {
        done = cmd->onCommand();
        if (!done)
            cmd->onCommandFailed();
        cmd->onEndCommand();
    }
    cmd->parameters.clear();
    return done;
}

// Applies to each command registered from now on. Set it before a plug-in registers its commands
// and change it afterwards, or later commands would be removed along with that plug-in.
void CommandManager::setRegisteringOwner(const void* owner)
{
    registeringOwner = owner;
}

// Has to run while the owner's code is still loaded, since deleting a command calls its destructor
// there.
void CommandManager::removeCommands(const void* owner)
{
    for (auto entry = entries.begin(); entry != entries.end();) {
        if (entry->owner != owner) {
            ++entry;
            continue;
        }
        // Keeps the command alive until the receivers of commandRemoved return, while command() no
        // longer finds it. erase() gives the next entry, so the loop does not advance here.
        std::unique_ptr<CmdBase> removed = std::move(entry->command);
        entry = entries.erase(entry);
        emit commandRemoved(removed.get());
    }
}

void CommandManager::setAction(CmdBase* command, QAction* action)
{
    command->commandAction = action;
}

}  // namespace Gui

bool YrGuiRegisterCommand(const Base::Type* type)
{
    return Gui::CommandManager::instance()->registerCommand(type);
}

bool YrGuiSendCommand(const QString& name, const QVariantMap* parameters)
{
    Gui::CommandManager* manager = Gui::CommandManager::instance();
    if (Gui::CmdBase* cmd = manager->command(name)) {
        // toggle() flips the check mark and emits toggled() but not triggered(), so the mark has
        // its new state when the command runs.
        if (cmd->hasAttribute(Gui::kCommandAttributeToggle) && cmd->action())
            cmd->action()->toggle();
        return manager->run(name, parameters ? *parameters : QVariantMap());
    }
    Gui::Action* action = YrGuiGetAction(name);
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    // Tells that the action was triggered, not that its work succeeded.
    return true;
}
