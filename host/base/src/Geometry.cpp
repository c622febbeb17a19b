/*
 * Takes the length with hypot: (0, 0) to (3, 4) gives 5.
 */
#include "Base/Geometry.h"

#include <cmath>

namespace Base {

double QCalcLineDistance(const QPointF& a, const QPointF& b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

}  // namespace Base
