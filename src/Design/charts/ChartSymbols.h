#pragma once

#include "Design/charts/ChartMark.h"

#include <QPainterPath>
#include <QRectF>

// The outline of a point symbol filling a square box; shared by point marks and legend swatches.
QPainterPath symbolPath(PointSymbol symbol, const QRectF& box);
