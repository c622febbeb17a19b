/*
 * A rule for which values a profile key may take: each factory builds one kind of rule, and
 * accepts() judges a value by it. Own and Any let everything through here, so the value's type has
 * to be checked before, as the profile store does when it parses.
 */
#include "AcceptedValues.h"

#include <QRect>

namespace CameraDevice {

AcceptedValues AcceptedValues::range(double minimum, double maximum)
{
    AcceptedValues rule;
    rule.kind = Kind::Range;
    rule.minimum = minimum;
    rule.maximum = maximum;
    return rule;
}

AcceptedValues AcceptedValues::oneOf(const QVariantList& values)
{
    AcceptedValues rule;
    rule.kind = Kind::OneOf;
    rule.values = values;
    return rule;
}

AcceptedValues AcceptedValues::anyOfItsType()
{
    AcceptedValues rule;
    rule.kind = Kind::Any;
    return rule;
}

bool AcceptedValues::accepts(const QVariant& value) const
{
    switch (kind) {
    case Kind::Own:
    case Kind::Any:
        return true;
    case Kind::OneOf:
        return values.contains(value);
    case Kind::Range:
        break;
    }
    const auto within = [this](double number) { return number >= minimum && number <= maximum; };
    if (value.type() == QVariant::Rect) {
        // A rectangle passes only when x, y, width and height each lie in the range, both ends
        // included.
        const QRect r = value.toRect();
        return within(r.x()) && within(r.y()) && within(r.width()) && within(r.height());
    }
    return within(value.toDouble());
}

}  // namespace CameraDevice
