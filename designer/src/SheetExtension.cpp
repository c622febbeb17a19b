/*
 * Merges a list of extra property names into a Designer property sheet by translating indexes in
 * both directions. A call with an index first finds out through addedIndex whether it means an
 * added property, which gets a fixed answer here; otherwise it goes to Designer's sheet under the
 * number from baseIndex. Either of Designer's two interfaces may be null, and the calls then fall
 * back to an empty or negative answer.
 */
#include "SheetExtension.h"

#include <QVariant>

namespace {

const int kSheetExtensionSuffixLength = 14;  // "SheetExtension"

}  // namespace

SheetExtension::SheetExtension(QExtensionManager* manager, QObject* object, QObject* designerExtension,
                               const QStringList& addedProperties, QObject* parent)
    : QObject(parent)
    , manager(manager)
    , object(object)
    , baseSheet(qobject_cast<QDesignerPropertySheetExtension*>(designerExtension))
    , dynamicSheet(qobject_cast<QDesignerDynamicPropertySheetExtension*>(designerExtension))
    , added(addedProperties)
{
    // Steps back over the dynamic properties at the end: with 10 properties of which the last two
    // are dynamic, base becomes 8. Without a dynamic sheet all of them count as static.
    base = baseSheet ? baseSheet->count() : 0;
    while (base > 0 && dynamicSheet && dynamicSheet->isDynamicProperty(base - 1))
        --base;
}

int SheetExtension::addedIndex(int index) const
{
    // With base 8 and two added names, 8 and 9 give 0 and 1, while 7 and 10 give -1.
    return index >= base && index < base + added.size() ? index - base : -1;
}

int SheetExtension::baseIndex(int index) const
{
    // Right only after addedIndex has returned -1. With base 8 and two added names, 10 becomes 8.
    return index < base ? index : index - added.size();
}

int SheetExtension::count() const
{
    // Asks the base sheet each time, since dynamic properties come and go while base stays.
    return added.size() + (baseSheet ? baseSheet->count() : 0);
}

int SheetExtension::indexOf(const QString& name) const
{
    // Added names are looked up first, so they hide a base property of the same name.
    const int position = added.indexOf(name);
    if (position >= 0)
        return base + position;
    if (!baseSheet)
        return -1;
    const int index = baseSheet->indexOf(name);
    // A name not found comes back as -1, which is below base and so passes unchanged.
    return index < base ? index : index + added.size();
}

QString SheetExtension::propertyName(int index) const
{
    const int position = addedIndex(index);
    if (position >= 0)
        return added.at(position);
    return baseSheet ? baseSheet->propertyName(baseIndex(index)) : QString();
}

QString SheetExtension::propertyGroup(int index) const
{
    // metaObject() is virtual, so the group is named after the derived class: "FooSheetExtension"
    // gives "Foo". The class name must not be shorter than the suffix that is cut off.
    if (addedIndex(index) >= 0)
        return QString::fromLatin1(metaObject()->className()).chopped(kSheetExtensionSuffixLength);
    return baseSheet ? baseSheet->propertyGroup(baseIndex(index)) : QString();
}

bool SheetExtension::hasReset(int index) const
{
    if (addedIndex(index) >= 0)
        return false;
    return baseSheet && baseSheet->hasReset(baseIndex(index));
}

bool SheetExtension::reset(int index)
{
    if (addedIndex(index) >= 0)
        return false;
    return baseSheet && baseSheet->reset(baseIndex(index));
}

bool SheetExtension::isVisible(int index) const
{
    if (addedIndex(index) >= 0)
        return true;
    return baseSheet && baseSheet->isVisible(baseIndex(index));
}

bool SheetExtension::isAttribute(int index) const
{
    if (addedIndex(index) >= 0)
        return true;
    return baseSheet && baseSheet->isAttribute(baseIndex(index));
}

QVariant SheetExtension::property(int index) const
{
    // An added property has no value at this level; setProperty likewise ignores writes to it.
    if (addedIndex(index) >= 0 || !baseSheet)
        return QVariant();
    return baseSheet->property(baseIndex(index));
}

void SheetExtension::setProperty(int index, const QVariant& value)
{
    if (addedIndex(index) < 0 && baseSheet)
        baseSheet->setProperty(baseIndex(index), value);
}

bool SheetExtension::isChanged(int index) const
{
    if (addedIndex(index) >= 0)
        return false;
    return baseSheet && baseSheet->isChanged(baseIndex(index));
}

void SheetExtension::setChanged(int index, bool changed)
{
    if (addedIndex(index) < 0 && baseSheet)
        baseSheet->setChanged(baseIndex(index), changed);
}

bool SheetExtension::isEnabled(int index) const
{
    if (addedIndex(index) >= 0)
        return true;
    return baseSheet && baseSheet->isEnabled(baseIndex(index));
}

bool SheetExtension::dynamicPropertiesAllowed() const
{
    return dynamicSheet && dynamicSheet->dynamicPropertiesAllowed();
}

// The dynamic sheet answers in its own indexes; dynamic properties sit after the added ones.
int SheetExtension::addDynamicProperty(const QString& name, const QVariant& value)
{
    if (!dynamicSheet)
        return -1;
    const int index = dynamicSheet->addDynamicProperty(name, value);
    // With base 8, two added names and two dynamic properties already there, a new one at 10 is
    // reported as 12. A failure, -1, stays -1.
    return index < base ? index : index + added.size();
}

bool SheetExtension::removeDynamicProperty(int index)
{
    // Both interfaces come from the same object and share its numbering, so baseIndex serves the
    // dynamic sheet too.
    return dynamicSheet && addedIndex(index) < 0 && dynamicSheet->removeDynamicProperty(baseIndex(index));
}

bool SheetExtension::isDynamicProperty(int index) const
{
    return dynamicSheet && addedIndex(index) < 0 && dynamicSheet->isDynamicProperty(baseIndex(index));
}

bool SheetExtension::canAddDynamicProperty(const QString& name) const
{
    // A dynamic property with an added name could not be reached through indexOf.
    return dynamicSheet && !added.contains(name) && dynamicSheet->canAddDynamicProperty(name);
}
