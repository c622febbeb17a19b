#pragma once

#include <QtDesigner/QExtensionFactory>

class QExtensionManager;

// Makes the container extension and the property sheets of task panels; other objects
// get nothing from it, and Designer then uses its own extensions.
class WidgetsExtensionFactory : public QExtensionFactory {
    Q_OBJECT
public:
    // Lives as long as the manager.
    explicit WidgetsExtensionFactory(QExtensionManager* manager);

protected:
    QObject* createExtension(QObject* object, const QString& iid, QObject* parent) const override;

private:
    QObject* createSheet(QObject* object, const QString& iid, QObject* parent) const;

    QExtensionManager* const manager;
};
