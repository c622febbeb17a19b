/*
 * Answers the questions Designer asks of every widget description, so that a concrete description
 * mainly adds its own texts, icon and widget creation. Subclasses fill the protected group names
 * in their constructors, and group() picks one of them at each call.
 */
#include "WidgetInterface.h"

#include <QIcon>
#include <QSettings>

namespace {

constexpr int kShortGroupsPolicy = 1;
constexpr int kOneGroupPolicy = 2;
const char* const kOneGroup = "OvikWidgets";
// Must equal the length of the suffix: "TaskPanelInterface" has 18 characters, and the 9 that stay
// are "TaskPanel".
const int kInterfaceSuffixLength = 9;  // "Interface"

}  // namespace

WidgetInterface::WidgetInterface(QObject* parent) : QObject(parent) {}

QString WidgetInterface::name() const
{
    // metaObject() is virtual and gives the most derived class, provided that class has Q_OBJECT;
    // without it the name would come from a base class.
    return QStringLiteral("Controls::%1").arg(QString::fromLatin1(metaObject()->className()).chopped(kInterfaceSuffixLength));
}

QString WidgetInterface::group() const
{
    const QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                             QStringLiteral("%1 %2").arg(QLatin1String(kProductName), QLatin1String(kProductYear)));
    // A missing key and a text that is no number both give 0 and so the default branch.
    switch (settings.value(QLatin1String(kGroupPolicyKey), 0).toInt()) {
    case kShortGroupsPolicy: return shortGroup;
    case kOneGroupPolicy: return QLatin1String(kOneGroup);
    default: return brandedGroup;
    }
}

QString WidgetInterface::toolTip() const
{
    return tip;
}

QString WidgetInterface::whatsThis() const
{
    return QStringLiteral("%1 - part of Ovik widget collection").arg(name());
}

QIcon WidgetInterface::icon() const
{
    return QIcon();
}

bool WidgetInterface::isContainer() const
{
    return false;
}

bool WidgetInterface::isInitialized() const
{
    return initialized;
}

void WidgetInterface::initialize(QDesignerFormEditorInterface*)
{
    initialized = true;
}

QIcon widgetStackIcon()
{
    return QIcon(QStringLiteral(":/qt-project.org/formeditor/images/widgets/widgetstack.png"));
}
