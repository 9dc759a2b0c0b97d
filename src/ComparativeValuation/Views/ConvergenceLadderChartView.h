#pragma once

#include "ComparativeValuation/ComparativeStudyModels.h"

#include <QWidget>

class ComparativeChartCanvas;
struct Chart;

// How the American values settle as the grids are refined: the study's summary, the lattice
// values (raw, control variate, Richardson) against a logarithmic step axis, and the
// finite-difference rungs as a table. Empty ladders leave their part out.
class ConvergenceLadderChartView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minimumChartHeight = 230;

    explicit ConvergenceLadderChartView(const ConvergenceStudyDTO& convergence,
                                        QWidget* parent = nullptr);

    static Chart makeChart(const ConvergenceStudyDTO& convergence);

    // Absent when the lattice ladder is empty.
    ComparativeChartCanvas* chart() const { return m_chart; }

private:
    QWidget* buildMeshPanel(const ConvergenceStudyDTO& convergence);

    ComparativeChartCanvas* m_chart = nullptr;
};
