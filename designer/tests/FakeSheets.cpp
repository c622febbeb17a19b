/*
 * Keeps the fake sheets' entries in one list whose positions are the property indexes. Reads and
 * writes go through to the object where it has the property, and otherwise stay in the entry. The
 * factory makes a sheet on the first request for an object and returns that sheet for both
 * interfaces from then on.
 */
#include "FakeSheets.h"

FakeSheet::FakeSheet(QObject* object, const QStringList& staticNames, const QStringList& dynamicNames, QObject* parent)
    : QObject(parent), object(object)
{
    // Static entries must go in first, as an entry's position is its index. Without an object the
    // name serves as the value.
    for (const QString& name : staticNames)
        entries.append({name, false, object ? object->property(name.toLatin1()) : QVariant(name)});
    for (const QString& name : dynamicNames)
        entries.append({name, true, QVariant(name)});
}

int FakeSheet::indexOf(const QString& name) const
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].name == name)
            return i;
    }
    return -1;
}

void FakeSheet::setPropertyGroup(int index, const QString& group)
{
    if (valid(index))
        entries[index].group = group;
}

bool FakeSheet::reset(int index)
{
    if (!valid(index))
        return false;
    // Only the flag is cleared; the value stays as last written.
    entries[index].changed = false;
    return true;
}

void FakeSheet::setVisible(int index, bool visible)
{
    if (valid(index))
        entries[index].visible = visible;
}

void FakeSheet::setAttribute(int index, bool attribute)
{
    if (valid(index))
        entries[index].attribute = attribute;
}

QVariant FakeSheet::property(int index) const
{
    if (!valid(index))
        return QVariant();
    const Entry& entry = entries[index];
    // A static property is read live, so changes made directly on the object show up. A name the
    // object lacks, such as "disabled" on a plain widget, falls back to the stored value.
    return object && !entry.dynamic && object->property(entry.name.toLatin1()).isValid()
               ? object->property(entry.name.toLatin1())
               : entry.value;
}

void FakeSheet::setProperty(int index, const QVariant& value)
{
    if (!valid(index))
        return;
    Entry& entry = entries[index];
    entry.value = value;
    entry.changed = true;
    // For a name the class does not declare, QObject::setProperty creates a dynamic property on
    // the object, and later reads then find it there.
    if (object && !entry.dynamic)
        object->setProperty(entry.name.toLatin1(), value);
}

void FakeSheet::setChanged(int index, bool changed)
{
    if (valid(index))
        entries[index].changed = changed;
}

int FakeSheet::addDynamicProperty(const QString& name, const QVariant& value)
{
    if (!canAddDynamicProperty(name))
        return -1;
    entries.append({name, true, value});
    return entries.size() - 1;
}

bool FakeSheet::removeDynamicProperty(int index)
{
    if (!isDynamicProperty(index))
        return false;
    // Entries behind the removed one move down by one, so indexes a caller has kept for them no
    // longer hold.
    entries.remove(index);
    return true;
}

QStringList FakeDesignerFactory::staticNames()
{
    return {QStringLiteral("objectName"), QStringLiteral("enabled"), QStringLiteral("windowTitle"),
            QStringLiteral("windowIcon"), QStringLiteral("disabled")};
}

QObject* FakeDesignerFactory::extension(QObject* object, const QString& iid) const
{
    if (iid != Q_TYPEID(QDesignerPropertySheetExtension) && iid != Q_TYPEID(QDesignerDynamicPropertySheetExtension))
        return nullptr;
    // The entry is created as null and stays null while onCreate runs, so the callback must not
    // ask this factory for the same object again.
    FakeSheet*& sheet = sheets[object];
    if (!sheet) {
        if (onCreate)
            onCreate(object);
        // The factory becomes the parent and deletes the sheets with itself; the cast is needed
        // because extension() is const.
        sheet = new FakeSheet(object, staticNames(), {}, const_cast<FakeDesignerFactory*>(this));
    }
    return sheet;
}
