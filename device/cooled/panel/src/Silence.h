#pragma once

#include <QList>
#include <QObject>

#include <utility>
#include <vector>

namespace CameraDevice {

// Blocks the signals of a set of objects while it lives, restoring each one's earlier state.
class Silence {
public:
    explicit Silence(const QList<QObject*>& objects)
    {
        for (QObject* object : objects) saved.emplace_back(object, object->blockSignals(true));
    }
    ~Silence()
    {
        for (const auto& [object, wasBlocked] : saved) object->blockSignals(wasBlocked);
    }
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;

private:
    std::vector<std::pair<QObject*, bool>> saved;
};

}  // namespace CameraDevice
