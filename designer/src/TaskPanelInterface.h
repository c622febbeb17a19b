#pragma once

#include "WidgetInterface.h"

class QDesignerFormEditorInterface;

// Designer's description of Controls::TaskPanel: a container whose pages Designer adds,
// inserts, removes and switches through the extensions its initialize registers.
class TaskPanelInterface : public WidgetInterface {
    Q_OBJECT
public:
    explicit TaskPanelInterface(QObject* parent = nullptr);

    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget* createWidget(QWidget* parent) override;
    void initialize(QDesignerFormEditorInterface* core) override;
    QString domXml() const override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // A page switch on a form changes what Designer's property editor shows.
    void currentIndexChanged(int index);

private:
    QDesignerFormEditorInterface* core = nullptr;
};
