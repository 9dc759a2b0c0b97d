#pragma once

#include <QString>
#include <QStringList>

struct ModelerInputs;

// How the value of a position changes from scenario A to scenario B, split into five Taylor
// terms of A's Greeks and what they leave over; per share.
struct ModelerComparisonReport
{
    double scenarioAValue = 0;
    double scenarioBValue = 0;
    double totalChange = 0;
    double deltaContribution = 0;
    double gammaContribution = 0;
    double vegaContribution = 0;
    double thetaContribution = 0;
    double rhoContribution = 0;
    double higherOrderResidual = 0;
    QStringList notes;
    // True when the modeler service computed it.
    bool isServerVerified = false;

    // The local attribution, anchored at A's Greeks: spot move (first and second order),
    // volatility points, days elapsed (A's days less B's) and rate points.
    static ModelerComparisonReport computeLocal(const ModelerInputs& a, const ModelerInputs& b);

    friend bool operator==(const ModelerComparisonReport&,
                           const ModelerComparisonReport&) = default;
};
