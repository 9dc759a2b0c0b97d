#pragma once

#include <QList>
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
    // The figures of the report, to name those a service's reply left out.
    enum class Figure
    {
        scenarioAValue,
        scenarioBValue,
        totalChange,
        delta,
        gamma,
        vega,
        theta,
        rho,
        residual
    };
    // What a service's reply did not give and could not be derived from what it gave: shown as
    // "—", never as a figure of the service's (the value above holds the local stand-in).
    QList<Figure> missing;
    // True when the modeler service computed all of it.
    bool isServerVerified = false;

    bool isMissing(Figure figure) const { return missing.contains(figure); }
    // "delta, gamma and rho".
    static QString namesOf(const QList<Figure>& figures);

    // The local attribution, anchored at A's Greeks: spot move (first and second order),
    // volatility points, days elapsed (A's days less B's) and rate points.
    static ModelerComparisonReport computeLocal(const ModelerInputs& a, const ModelerInputs& b);

    friend bool operator==(const ModelerComparisonReport&,
                           const ModelerComparisonReport&) = default;
};
