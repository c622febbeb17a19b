/*
 * Stands in for Designer's property sheets so that the plug-in's sheet can be tested without
 * Designer. FakeSheet offers static and dynamic properties behind both sheet interfaces, while
 * FakeStaticSheet offers read-only static ones and no dynamic interface. FakeDesignerFactory hands
 * out FakeSheets through an extension manager and keeps one per object, so a property added
 * through the dynamic interface is visible through the other.
 */
#pragma once

#include <QHash>
#include <QObject>
#include <functional>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QtDesigner/QDesignerDynamicPropertySheetExtension>
#include <QtDesigner/QDesignerPropertySheetExtension>
#include <QtDesigner/QExtensionFactory>

// A property sheet as Designer keeps one: static properties, then dynamic ones, each
// with a value and a changed flag; reads and writes of the properties an object really
// has go to the object.
class FakeSheet : public QObject, public QDesignerPropertySheetExtension, public QDesignerDynamicPropertySheetExtension {
    Q_OBJECT
    Q_INTERFACES(QDesignerPropertySheetExtension QDesignerDynamicPropertySheetExtension)
public:
    // The object may be null; the sheet then works on its stored values alone.
    FakeSheet(QObject* object, const QStringList& staticNames, const QStringList& dynamicNames, QObject* parent = nullptr);

    int count() const override { return entries.size(); }
    int indexOf(const QString& name) const override;
    QString propertyName(int index) const override { return valid(index) ? entries[index].name : QString(); }
    QString propertyGroup(int index) const override { return valid(index) ? entries[index].group : QString(); }
    void setPropertyGroup(int index, const QString& group) override;
    // Every existing property claims a reset, unlike the added properties of an unchanged wrapper,
    // so the two answers can be told apart.
    bool hasReset(int index) const override { return valid(index); }
    bool reset(int index) override;
    bool isVisible(int index) const override { return valid(index) && entries[index].visible; }
    void setVisible(int index, bool visible) override;
    bool isAttribute(int index) const override { return valid(index) && entries[index].attribute; }
    void setAttribute(int index, bool attribute) override;
    QVariant property(int index) const override;
    void setProperty(int index, const QVariant& value) override;
    bool isChanged(int index) const override { return valid(index) && entries[index].changed; }
    void setChanged(int index, bool changed) override;
    // A property named "disabled" is the only one not enabled, which lets a test see whether a
    // wrapper passes this question on with the right index.
    bool isEnabled(int index) const override { return valid(index) && entries[index].name != QLatin1String("disabled"); }

    bool dynamicPropertiesAllowed() const override { return true; }
    int addDynamicProperty(const QString& name, const QVariant& value) override;
    bool removeDynamicProperty(int index) override;
    bool isDynamicProperty(int index) const override { return valid(index) && entries[index].dynamic; }
    // Static names count as well, so a dynamic property can never hide a static one.
    bool canAddDynamicProperty(const QString& name) const override { return indexOf(name) < 0; }

private:
    // The constructor and addDynamicProperty fill the first three members by position, so name,
    // dynamic and value must stay in this order; the rest take the defaults below.
    struct Entry {
        QString name;
        bool dynamic = false;
        QVariant value;
        QString group = QStringLiteral("Base");
        bool visible = true;
        bool attribute = false;
        bool changed = false;
    };
    // Guards each access by index, so a bad index gives an empty, false or invalid answer and
    // changes nothing.
    bool valid(int index) const { return index >= 0 && index < entries.size(); }

    // Not owned; when not null, it must still exist whenever a property is read or written.
    QObject* const object;
    // Static entries come before dynamic ones: the constructor adds them in that order, additions
    // go to the end, and only dynamic entries can be removed.
    QVector<Entry> entries;
};

// A property sheet without dynamic properties.
class FakeStaticSheet : public QObject, public QDesignerPropertySheetExtension {
    Q_OBJECT
    Q_INTERFACES(QDesignerPropertySheetExtension)
public:
    explicit FakeStaticSheet(const QStringList& names) : names(names) {}

    int count() const override { return names.size(); }
    int indexOf(const QString& name) const override { return names.indexOf(name); }
    // QStringList::value() gives an empty string for an index out of range, so no check is needed.
    QString propertyName(int index) const override { return names.value(index); }
    QString propertyGroup(int) const override { return QStringLiteral("Base"); }
    // Setters do nothing in this class, so its answers depend only on the names it was made with.
    void setPropertyGroup(int, const QString&) override {}
    bool hasReset(int) const override { return false; }
    bool reset(int) override { return false; }
    bool isVisible(int) const override { return true; }
    void setVisible(int, bool) override {}
    bool isAttribute(int) const override { return false; }
    void setAttribute(int, bool) override {}
    // The value is the property's name. Out of range it is an empty string in a valid QVariant,
    // whereas FakeSheet returns an invalid one.
    QVariant property(int index) const override { return names.value(index); }
    void setProperty(int, const QVariant&) override {}
    bool isChanged(int) const override { return false; }
    void setChanged(int, bool) override {}

private:
    const QStringList names;
};

// Designer's own sheets: one FakeSheet per object for both sheet interfaces, with the
// object's real properties objectName, windowIcon and windowTitle and a few more.
class FakeDesignerFactory : public QObject, public QAbstractExtensionFactory {
    Q_OBJECT
    Q_INTERFACES(QAbstractExtensionFactory)
public:
    // Public so that tests can work out where the added properties start: five names here put the
    // first added one at index 5.
    static QStringList staticNames();
    QObject* extension(QObject* object, const QString& iid) const override;

    // Called while this factory makes a sheet, before it returns it.
    std::function<void(QObject*)> onCreate;

private:
    // Mutable because the const extension() fills it on demand. The sheets belong to the factory
    // as its children, not to this table.
    mutable QHash<QObject*, FakeSheet*> sheets;
};
