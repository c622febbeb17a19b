#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <vector>

#include <Base/Object.h>
#include <Base/Type.h>

#include "GuiExport.h"

class QAction;

namespace Gui {

// Attribute of a command whose action is a toggle (hasAttribute): the host flips the
// action's check state before it runs the command, and onCommand reads it.
constexpr int kCommandAttributeToggle = 1;

// The base of every command the host runs. Feature plug-ins derive one command class
// each, with a static type record whose parent is getClassType(), and register it with
// YrGuiRegisterCommand from YrEntryPoint(1).
class GUI_EXPORT CmdBase : public Base::Object {
    Q_OBJECT
public:
    CmdBase();
    ~CmdBase() override;

    // The record of CmdBase itself: the root of every command's type chain.
    static const Base::Type* getClassType();

    virtual const Base::Type* getType() const;
    // Whether the type chain from getType() holds the record.
    virtual bool isDerivedFrom(const Base::Type* type) const;
    virtual bool onBeginCommand();
    virtual bool onEndCommand();
    virtual bool onCommand() = 0;
    virtual bool onCommandFailed();
    // The name by which the host finds the command; untranslated.
    virtual QString commandName() const = 0;
    virtual QString menuText() const;
    virtual QString iconName() const;
    virtual QString toolTip() const;
    virtual int commandFlags() const;
    virtual QString extraText() const;
    virtual bool hasAttribute(int attribute) const;
    virtual QString moduleName() const;
    virtual void workbenches(QStringList& names) const;

    // A named parameter of the running command ("ImageList", "Image"); an invalid value
    // when the host gave none.
    QVariant parameter(const QString& name) const;
    // The command's action in the host's menu; null until the host has made it.
    QAction* action() const;

private:
    friend class CommandManager;

    QVariantMap parameters;
    QPointer<QAction> commandAction;
};

// The host's registered commands, by name. Lives for the whole process; every call
// comes from the GUI thread.
class GUI_EXPORT CommandManager : public QObject {
    Q_OBJECT
public:
    static CommandManager* instance();

    // Creates the command of a type derived from CmdBase through its factory and keeps
    // it. False for a type that is null, not derived from CmdBase, without factory, whose
    // factory gives null, or whose command name is empty or already taken.
    bool registerCommand(const Base::Type* type);
    CmdBase* command(const QString& name) const;
    QList<CmdBase*> commands() const;

    // Runs a command with its parameters: onBeginCommand, onCommand (onCommandFailed
    // when it returns false), onEndCommand. The parameters are cleared afterwards.
    // False when there is no such command or it failed.
    bool run(const QString& name, const QVariantMap& parameters = {});

    // Commands registered from now on belong to owner; removeCommands(owner) deletes them.
    void setRegisteringOwner(const void* owner);
    void removeCommands(const void* owner);

    // The host makes the menu action of a command (see CmdBase::action).
    void setAction(CmdBase* command, QAction* action);

signals:
    void commandAdded(Gui::CmdBase* command);
    void commandRemoved(Gui::CmdBase* command);

private:
    CommandManager() = default;

    struct Entry {
        std::unique_ptr<CmdBase> command;
        const void* owner;
    };
    std::vector<Entry> entries;
    const void* registeringOwner = nullptr;
};

}  // namespace Gui

// Registers a command type with the host; see CommandManager::registerCommand.
GUI_EXPORT bool YrGuiRegisterCommand(const Base::Type* type);

// Runs a command by name: a registered command with the given parameters (none for
// null), else the host action of that name ("Snap", "MultiSnap", ...), triggered when it
// is enabled. False when neither exists or the command failed.
GUI_EXPORT bool YrGuiSendCommand(const QString& name, const QVariantMap* parameters);
