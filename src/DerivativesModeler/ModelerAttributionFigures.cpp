#include "DerivativesModeler/ModelerAttributionFigures.h"

#include "DerivativesModeler/ModelerComparisonReport.h"
#include "Platform/ConsoleFormatters.h"

namespace {

ModelerTileTexts contributionTile(const QString& label, double perShare, double unitMultiplier)
{
    return {label, ConsoleFormatters::currency(perShare * unitMultiplier, 2, true), QString()};
}

} // namespace

ModelerAttributionFigures ModelerAttributionFigures::of(const ModelerComparisonReport& report,
                                                        double unitMultiplier)
{
    const double f = unitMultiplier;
    ModelerAttributionFigures figures;
    figures.totalChange = {
        QStringLiteral("Total Value \u0394"),
        ConsoleFormatters::currency(report.totalChange * f, 2, true),
        ConsoleFormatters::currency(report.scenarioAValue * f, 2, false) +
            QStringLiteral(" \u2192 ") +
            ConsoleFormatters::currency(report.scenarioBValue * f, 2, false),
    };
    figures.delta =
        contributionTile(QStringLiteral("Delta (\u0394) P&L"), report.deltaContribution, f);
    figures.gamma =
        contributionTile(QStringLiteral("Gamma (\u0393) P&L"), report.gammaContribution, f);
    figures.vega =
        contributionTile(QStringLiteral("Vega (\u03bd) P&L"), report.vegaContribution, f);
    figures.theta =
        contributionTile(QStringLiteral("Theta (\u0398) P&L"), report.thetaContribution, f);
    figures.rhoAndResidual =
        contributionTile(QStringLiteral("Rho (\u03c1) + Residual"),
                         report.rhoContribution + report.higherOrderResidual, f);
    // Written so that a NaN total (a reply the reader let through) is not called a gain.
    figures.totalIsGain = report.totalChange >= 0;
    return figures;
}
