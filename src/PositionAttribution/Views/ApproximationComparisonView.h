#pragma once

#include "PositionAttribution/PositionEvolutionReport.h"

#include <QWidget>

struct Chart;

// Each Taylor approximation's estimated P/L against full deterministic repricing: a horizontal
// bar per method, a table with each method's error, and, when given, how the standard
// second-order residual splits into higher-order and dividend terms.
class ApproximationComparisonView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int chartHeight = 175;

    ApproximationComparisonView(const QList<ApproximationComparison>& approximations,
                                const std::optional<HigherOrderBreakdown>& higherOrder,
                                QWidget* parent = nullptr);

    static Chart makeChart(const QList<ApproximationComparison>& approximations);
};
