#pragma once

// Family predicates on camera type codes (family << 16 | model << 8 | variant).

#include <qCam/qCam.h>

namespace qcam {

constexpr bool inRange(qCamType type, qCamType first, qCamType last)
{
    return type >= first && type <= last;
}

constexpr bool isFamily1(qCamType t) { return inRange(t, 0x10000, 0x1FFFF); }
constexpr bool isFamily2(qCamType t) { return inRange(t, 0x20000, 0x2FFFF); }
constexpr bool isFamily3(qCamType t) { return inRange(t, 0x30000, 0x3FFFF); }
constexpr bool isFamily4(qCamType t) { return inRange(t, 0x40000, 0x4FFFF); }
constexpr bool isFamily5Or90600(qCamType t) { return inRange(t, 0x50000, 0x5FFFF) || t == 0x90600; }
constexpr bool isFamily6(qCamType t) { return inRange(t, 0x60000, 0x6FFFF); }
constexpr bool isFamily7(qCamType t) { return inRange(t, 0x70000, 0x7FFFF); }
constexpr bool isFamily8(qCamType t) { return inRange(t, 0x80000, 0x8FFFF); }
constexpr bool isFamily8WithStreamControl(qCamType t)
{
    return isFamily8(t) && t != 0x80500 && t != 0x80501 && t != 0x81400;
}
constexpr bool isFamilyA(qCamType t) { return inRange(t, 0xA0000, 0xAFFFF); }
constexpr bool isFamilyBOrC(qCamType t) { return inRange(t, 0xB0000, 0xCFFFF); }
// Family 3 other than 0x30100, and families A, B, C: the second-road qCyUsb cameras.
constexpr bool isSecondRoadUsb(qCamType t)
{
    return (isFamily3(t) && t != 0x30100) || isFamilyA(t) || isFamilyBOrC(t);
}
constexpr bool isGigEType(qCamType t) { return isFamily6(t) || isFamily7(t) || isFamily8(t); }

// The first capture road: families 1, 2, 4, 5, 0x30100, 0x90600, 0x60800, 0x80500 and
// 0x80501; every other type takes the second road.
constexpr bool takesFirstRoad(qCamType t)
{
    return isFamily1(t) || isFamily2(t) || t == 0x30100 || isFamily4(t) || isFamily5Or90600(t) || t == 0x60800 ||
           t == 0x80500 || t == 0x80501;
}

}  // namespace qcam
