/*
 * Turns a convergence study into plain values that a chart and a table can draw. The lattice
 * ladder becomes three point lists plus a list of step counts, and the finite-difference ladder
 * becomes rows of finished text. The functions keep no state and only read the study.
 */
#include "ComparativeValuation/ConvergenceLadderSeries.h"

#include "Platform/NumberFormat.h"

namespace ConvergenceLadderSeries {

LatticeLines latticeLines(const ConvergenceStudyDTO& study)
{
    LatticeLines lines;
    for (const CrrConvergenceRowDTO& row : study.crrLadder) {
        // One rung feeds all three lists, so index i stands for the same step count in each.
        const double steps = row.steps;
        lines.raw.append({steps, row.rawCrrValue});
        lines.controlVariate.append({steps, row.controlVariateValue});
        lines.richardson.append({steps, row.richardsonValue});
    }
    return lines;
}

QList<double> latticeSteps(const ConvergenceStudyDTO& study)
{
    QList<double> steps;
    for (const CrrConvergenceRowDTO& row : study.crrLadder)
        steps.append(row.steps);
    return steps;
}

QList<MeshRow> meshRows(const ConvergenceStudyDTO& study)
{
    QList<MeshRow> rows;
    // Time steps come first: 200 time steps and 100 space steps read "200×100".
    for (const FdConvergenceRowDTO& rung : study.fdLadder)
        rows.append({QString::number(rung.timeSteps) + u'\u00d7' + QString::number(rung.spaceSteps),
                     NumberFormat::printfFormat(u"%.6f", rung.modelValue),
                     NumberFormat::printfFormat(u"%.5f", rung.delta),
                     NumberFormat::printfFormat(u"%.5f", rung.gamma),
                     rung.cauchyDelta ? NumberFormat::printfFormat(u"%.6f", *rung.cauchyDelta)
                                      : QStringLiteral("\u2014")});
    return rows;
}

} // namespace ConvergenceLadderSeries
