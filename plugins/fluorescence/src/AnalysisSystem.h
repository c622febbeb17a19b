#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <memory>

namespace Fluorescence {

class AnalysisActionInterface;
class AnalysisObjectInterface;

// The region objects of the fluorescence window and the tools that place them
// ("RectTool", "CircleTool"). Deleting an object through the system removes it from the
// view; objects still listed when the system goes are left to the view's scene.
class AnalysisSystem : public QObject {
    Q_OBJECT
public:
    AnalysisSystem();
    ~AnalysisSystem() override;

    AnalysisActionInterface* tool(const QString& name) const;
    QList<AnalysisObjectInterface*> objects() const { return objectList; }

signals:
    void update();

public slots:
    void onAddObject(Fluorescence::AnalysisObjectInterface* object);
    void onDeleteObject(Fluorescence::AnalysisObjectInterface* object);
    void onDeleteObject(int index);
    // Places a copy of the last object's size with the tool that placed it.
    void onRepeat();

private:
    QMap<QString, AnalysisActionInterface*> tools;
    std::vector<std::unique_ptr<AnalysisActionInterface>> ownedTools;
    AnalysisActionInterface* lastTool = nullptr;
    QList<AnalysisObjectInterface*> objectList;
};

}  // namespace Fluorescence
