#pragma once

#include <QObject>
#include <QStringList>
#include <QtDesigner/QDesignerDynamicPropertySheetExtension>
#include <QtDesigner/QDesignerPropertySheetExtension>

class QExtensionManager;

// A property sheet that shows extra properties of an object between Designer's own static
// and dynamic properties, and passes everything else on to Designer's own sheet.
//
// With B the base count (the base sheet's properties before its first dynamic one) and
// N the number of added properties: index i < B is the base sheet's i, B <= i < B + N is
// added property i - B, and i >= B + N is the base sheet's i - N. B is fixed when the
// sheet is made, so dynamic properties added later come after the added ones.
class SheetExtension : public QObject,
                       public QDesignerPropertySheetExtension,
                       public QDesignerDynamicPropertySheetExtension {
    Q_OBJECT
    Q_INTERFACES(QDesignerPropertySheetExtension QDesignerDynamicPropertySheetExtension)
public:
    // `designerExtension` is Designer's own extension of the object: its property sheet
    // and dynamic-property sheet are taken from it where it offers them.
    SheetExtension(QExtensionManager* manager, QObject* object, QObject* designerExtension,
                   const QStringList& addedProperties, QObject* parent);

    int count() const override;
    int indexOf(const QString& name) const override;
    QString propertyName(int index) const override;
    QString propertyGroup(int index) const override;
    bool hasReset(int index) const override;
    bool reset(int index) override;
    bool isVisible(int index) const override;
    bool isAttribute(int index) const override;
    QVariant property(int index) const override;
    void setProperty(int index, const QVariant& value) override;
    bool isChanged(int index) const override;
    void setChanged(int index, bool changed) override;
    bool isEnabled(int index) const override;

    bool dynamicPropertiesAllowed() const override;
    // The new property's index in this sheet.
    int addDynamicProperty(const QString& name, const QVariant& value) override;
    bool removeDynamicProperty(int index) override;
    bool isDynamicProperty(int index) const override;
    // Never for the name of an added property.
    bool canAddDynamicProperty(const QString& name) const override;

    int baseCount() const { return base; }

protected:
    // The position of an added property for a sheet index, or -1.
    int addedIndex(int index) const;
    // The base sheet's index for a sheet index that is not an added property.
    int baseIndex(int index) const;

    QExtensionManager* const manager;
    QObject* const object;
    QDesignerPropertySheetExtension* const baseSheet;
    QDesignerDynamicPropertySheetExtension* const dynamicSheet;
    const QStringList added;

private:
    int base = 0;
};
