/*
 * Splits the change in a position's value between two scenarios into Taylor terms, and words lists
 * of figures as a phrase. The local attribution prices both scenarios in full but takes its Greeks
 * from A alone, multiplies them by how far each input moved, and books what is left as the
 * residual.
 */
#include "DerivativesModeler/ModelerComparisonReport.h"

#include "DerivativesModeler/NativeModelerMath.h"
#include "Platform/NumberFormat.h"

ModelerComparisonReport ModelerComparisonReport::computeLocal(const ModelerInputs& a,
                                                              const ModelerInputs& b)
{
    using namespace NativeModelerMath;
    ModelerComparisonReport report;
    report.scenarioAValue = entryCostPerShare(a);
    // B's own legs under B's own inputs.
    report.scenarioBValue = entryCostPerShare(b);
    // B less A, so entry costs of 2.50 and 3.10 give +0.60.
    report.totalChange = report.scenarioBValue - report.scenarioAValue;

    const ModelerBSMGreeks greeks = computeGreeks(a);
    const double spotMove = b.underlying - a.underlying;
    const double volatilityPoints = b.ivPct - a.ivPct;
    // A's days less B's, the reverse of the other differences: going from 30 days to 23 is 7 days
    // elapsed, and a negative theta then lowers the value.
    const qint64 elapsedDays = qint64(a.dteDays) - qint64(b.dteDays); // 64 bits: never overflows
    const double ratePoints = b.ratePct - a.ratePct;

    report.deltaContribution = greeks.delta * spotMove;
    // Second-order term: a gamma of 0.04 over a move of 5 gives 0.5 × 0.04 × 25 = 0.50, whichever
    // way the spot moved.
    report.gammaContribution = 0.5 * greeks.gamma * spotMove * spotMove;
    report.vegaContribution = greeks.vegaPerVolPoint * volatilityPoints;
    report.thetaContribution = greeks.thetaPerDay * double(elapsedDays);
    report.rhoContribution = greeks.rhoPerRatePoint * ratePoints;
    // Floating-point addition is not associative: regrouping these terms can alter the last bits
    // of the residual, which the report's equality compares exactly.
    const double explained =
        ((report.vegaContribution + (report.deltaContribution + report.gammaContribution)) +
         report.thetaContribution) +
        report.rhoContribution;
    // Changes of strikes, strategy or dividend yield have no term of their own, so their effect
    // lands here.
    report.higherOrderResidual = report.totalChange - explained;

    report.notes = {
        QStringLiteral("Local Taylor-series decomposition anchored at Scenario A (%1) Greeks.")
            .arg(ModelerStrategies::title(a.kind)),
        QStringLiteral("Spot \u0394 = ") + NumberFormat::printfFormat(u"%+.2f", spotMove) +
            QStringLiteral(", IV \u0394 = ") +
            NumberFormat::printfFormat(u"%+.1f pts", volatilityPoints) +
            QStringLiteral(", Elapsed = ") + QString::number(elapsedDays) +
            QStringLiteral("d, Rate \u0394 = ") +
            NumberFormat::printfFormat(u"%+.2f%%", ratePoints) + u'.',
    };
    report.isServerVerified = false;
    return report;
}

QString ModelerComparisonReport::namesOf(const QList<Figure>& figures)
{
    QStringList names;
    for (const Figure figure : figures) {
        switch (figure) {
        case Figure::scenarioAValue:
            names.append(QStringLiteral("scenario A's value"));
            break;
        case Figure::scenarioBValue:
            names.append(QStringLiteral("scenario B's value"));
            break;
        case Figure::totalChange:
            names.append(QStringLiteral("the total change"));
            break;
        case Figure::delta:
            names.append(QStringLiteral("delta"));
            break;
        case Figure::gamma:
            names.append(QStringLiteral("gamma"));
            break;
        case Figure::vega:
            names.append(QStringLiteral("vega"));
            break;
        case Figure::theta:
            names.append(QStringLiteral("theta"));
            break;
        case Figure::rho:
            names.append(QStringLiteral("rho"));
            break;
        case Figure::residual:
            names.append(QStringLiteral("the residual"));
            break;
        }
    }
    // No figures give an empty string, and a single name stands alone without "and".
    if (names.size() < 2)
        return names.join(QString());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}
