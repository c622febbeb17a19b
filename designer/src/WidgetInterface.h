#pragma once

#include <QObject>
#include <QString>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

// Designer's settings of the widget collection: organisation and application name, and the
// key that chooses how the widgets are grouped in the widget box.
inline constexpr const char* kSettingsOrganisation = "Ovik";
inline constexpr const char* kProductName = "Mirastel";
inline constexpr const char* kProductYear = "2016";
inline constexpr const char* kGroupPolicyKey = "GroupPolicy";

// What every widget description of the collection shares: its name from its own class
// name, the widget-box group chosen by the "GroupPolicy" setting, and the What's This
// text.
class WidgetInterface : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)
public:
    explicit WidgetInterface(QObject* parent = nullptr);

    // "Controls::" and the class name without its suffix "Interface".
    QString name() const override;
    // By "GroupPolicy": 1 the short group, 2 "OvikWidgets", anything else the branded group.
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface* core) override;

protected:
    bool initialized = false;
    QString brandedGroup = QStringLiteral("OvikWidgets");
    QString shortGroup;
    QString tip;
};

// Designer's own picture of a page stack, for the widget box.
QIcon widgetStackIcon();
