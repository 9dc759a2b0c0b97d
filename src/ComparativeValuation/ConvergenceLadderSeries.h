#pragma once

#include "ComparativeValuation/ComparativeStudyModels.h"

#include <QList>
#include <QPointF>
#include <QString>

// What the convergence ladder shows: the lattice values by step count (one line per method)
// and the finite-difference rungs as table texts. Rows keep the service's order.
namespace ConvergenceLadderSeries {

struct LatticeLines
{
    QList<QPointF> raw;
    QList<QPointF> controlVariate;
    QList<QPointF> richardson;

    friend bool operator==(const LatticeLines&, const LatticeLines&) = default;
};

LatticeLines latticeLines(const ConvergenceStudyDTO& study);

// The step counts of the lattice rungs, where the logarithmic axis puts its marks.
QList<double> latticeSteps(const ConvergenceStudyDTO& study);

struct MeshRow
{
    QString mesh;      // "100×100"
    QString value;     // "%.6f"
    QString delta;     // "%.5f"
    QString gamma;     // "%.5f"
    QString stepDelta; // "%.6f", or "—"

    friend bool operator==(const MeshRow&, const MeshRow&) = default;
};

QList<MeshRow> meshRows(const ConvergenceStudyDTO& study);

} // namespace ConvergenceLadderSeries
