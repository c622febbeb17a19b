/*
 * Maps a camera record's model text to its listed type word by exact match, and decodes fixed-size
 * text fields.
 */
#include "CameraModels.h"

#include <cstring>

namespace CameraDevice {

namespace {

struct ListedModel {
    const char* modelText;
    const char* typeWord;
};

constexpr ListedModel kListedModels[] = {
    {"Dravo-A", "Vantri-A"},
    {"Dravo-B", "Vantri-B"},
};

}  // namespace

QString listedTypeWord(const QString& modelText)
{
    for (const ListedModel& model : kListedModels) {
        if (modelText == QLatin1String(model.modelText))
            return QString::fromLatin1(model.typeWord);
    }
    return {};
}

QString recordText(const char* field, std::size_t fieldSize)
{
    // Reading stops at the terminator or the field's end: "Dravo\0xy" in 8 bytes gives "Dravo".
    return QString::fromLocal8Bit(field, static_cast<int>(strnlen(field, fieldSize)));
}

}  // namespace CameraDevice
