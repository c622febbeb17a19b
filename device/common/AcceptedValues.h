#pragma once

#include <QVariant>
#include <QVariantList>

namespace CameraDevice {

// The values a profile file may give one key, once its text has been read as a value of
// the key's type (a number that is no number, an integer beyond 32 bits, a double that is
// not finite, a flag that is neither true nor false never get this far).
class AcceptedValues {
public:
    // The rule of the control that edits the key in the USB2 panel; for another plug-in's
    // own key, any value of its type.
    AcceptedValues() = default;

    static AcceptedValues range(double minimum, double maximum);
    static AcceptedValues oneOf(const QVariantList& values);
    // Any value of the key's type: for keys a record only stores and writes back as read.
    static AcceptedValues anyOfItsType();

    bool isOwnRule() const { return kind == Kind::Own; }
    // A rectangle is accepted when its left, top, width and height all are.
    bool accepts(const QVariant& value) const;

private:
    enum class Kind { Own, Range, OneOf, Any };
    Kind kind = Kind::Own;
    double minimum = 0.0;
    double maximum = 0.0;
    QVariantList values;
};

}  // namespace CameraDevice
