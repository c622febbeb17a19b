/*
 * Keeps the list of placed region objects and owns the two tools that make them. A tool's
 * addObject signal brings a finished object here, where it is listed once and the tool is
 * remembered for onRepeat.
 */
#include "AnalysisSystem.h"

#include "AnalysisObjects.h"
#include "AnalysisTools.h"

namespace Fluorescence {

AnalysisSystem::AnalysisSystem()
{
    ownedTools.push_back(std::make_unique<RectToolAction>());
    ownedTools.push_back(std::make_unique<CircleToolAction>());
    for (const auto& owned : ownedTools) {
        tools.insert(owned->text(), owned.get());
        connect(owned.get(), &AnalysisActionInterface::addObject, this, &AnalysisSystem::onAddObject);
    }
}

AnalysisSystem::~AnalysisSystem() = default;

AnalysisActionInterface* AnalysisSystem::tool(const QString& name) const
{
    return tools.value(name, nullptr);
}

void AnalysisSystem::onAddObject(AnalysisObjectInterface* object)
{
    // Set before the checks, so even a null or already listed object changes the tool to repeat.
    lastTool = qobject_cast<AnalysisActionInterface*>(sender());
    if (!object || objectList.contains(object))
        return;
    objectList.append(object);
    emit update();
}

void AnalysisSystem::onDeleteObject(AnalysisObjectInterface* object)
{
    // An unlisted object gives index -1, which the other overload ignores.
    onDeleteObject(objectList.indexOf(object));
}

void AnalysisSystem::onDeleteObject(int index)
{
    if (index < 0 || index >= objectList.size())
        return;
    // Deleting a graphics item also takes it out of its scene.
    delete objectList.takeAt(index);
}

void AnalysisSystem::onRepeat()
{
    if (lastTool)
        lastTool->repeat();
}

}  // namespace Fluorescence
