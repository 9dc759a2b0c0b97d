#pragma once

#include "ComparativeValuation/ComparativeEngineModels.h"

#include <QWidget>

class ComparativeChartCanvas;
class ConsoleColor;
struct Chart;

// The American value taken apart, as the service reports it: the carry regime and whether
// exercising now is optimal, the bridge intrinsic + signed carry + premium = American value,
// the cash-dividend references when there are cash dividends, the critical boundary S*(τ) and
// the service's explanation.
class EarlyExerciseDecompositionView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minimumChartHeight = 190;

    explicit EarlyExerciseDecompositionView(const EarlyExerciseDecompositionDTO& decomposition,
                                            QWidget* parent = nullptr);

    static Chart makeBoundaryChart(const EarlyExerciseDecompositionDTO& decomposition);

    // Absent when no boundary point has a critical spot.
    ComparativeChartCanvas* boundaryChart() const { return m_boundaryChart; }

private:
    QWidget* decompositionCard(const QString& title, const QString& value,
                               const ConsoleColor& color, int index);

    ComparativeChartCanvas* m_boundaryChart = nullptr;
};
