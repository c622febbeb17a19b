#pragma once

#include <QString>
#include <cstddef>

namespace CameraDevice {

// The device type word under which a camera of this model text is listed ("Dravo-A" gives
// "Vantri-A"); empty for models this plug-in does not list. Compared exactly.
QString listedTypeWord(const QString& modelText);

// A text field of the library's records, which may fill its field without a terminator;
// decoded from the local 8-bit encoding, so that it encodes back to the same bytes.
QString recordText(const char* field, std::size_t fieldSize);

}  // namespace CameraDevice
