#pragma once

#include <QPointF>

#include "BaseExport.h"

// The host's coordinate type in slot signatures.
using YrDouble = double;

namespace Base {

// The distance between two points.
BASE_EXPORT double QCalcLineDistance(const QPointF& a, const QPointF& b);

}  // namespace Base
