/*
 * Turns a comparison report into the finished texts of the attribution tiles, scaling per-share
 * amounts by the unit multiplier and formatting them as currency with two decimals. Each amount is
 * first checked for having been supplied, so a missing one is not shown as a number. The gain flag
 * comes from the unscaled total, and a total of exactly zero counts as a gain.
 */
#include "DerivativesModeler/ModelerAttributionFigures.h"

#include "DerivativesModeler/ModelerComparisonReport.h"
#include "Platform/ConsoleFormatters.h"

namespace {

using Figure = ModelerComparisonReport::Figure;

// A figure of the report scaled for display, or none ("—") when the service left it out.
std::optional<double> shown(const ModelerComparisonReport& report, Figure figure, double perShare,
                            double unitMultiplier)
{
    // The report's own mark decides, whatever number perShare holds.
    if (report.isMissing(figure))
        return std::nullopt;
    // For example, 0.45 per share with a multiplier of 100 gives 45.
    return perShare * unitMultiplier;
}

// Uses the same currency settings as the total change; the last text stays empty where the total's
// tile shows its two scenario values.
ModelerTileTexts contributionTile(const QString& label, std::optional<double> amount)
{
    return {label, ConsoleFormatters::currency(amount, 2, true), QString()};
}

} // namespace

ModelerAttributionFigures ModelerAttributionFigures::of(const ModelerComparisonReport& report,
                                                        double unitMultiplier)
{
    const double f = unitMultiplier;
    // The figure and the field passed together must name the same quantity, or one amount's
    // absence would be tested and another shown.
    const auto amount = [&](Figure figure, double perShare) {
        return shown(report, figure, perShare, f);
    };
    ModelerAttributionFigures figures;
    // The total is the report's own, not B minus A worked out here, and each of the three amounts
    // can be missing separately.
    figures.totalChange = {
        QStringLiteral("Total Value \u0394"),
        ConsoleFormatters::currency(amount(Figure::totalChange, report.totalChange), 2, true),
        ConsoleFormatters::currency(amount(Figure::scenarioAValue, report.scenarioAValue), 2,
                                    false) +
            QStringLiteral(" \u2192 ") +
            ConsoleFormatters::currency(amount(Figure::scenarioBValue, report.scenarioBValue), 2,
                                        false),
    };
    figures.delta = contributionTile(QStringLiteral("Delta (\u0394) P&L"),
                                     amount(Figure::delta, report.deltaContribution));
    figures.gamma = contributionTile(QStringLiteral("Gamma (\u0393) P&L"),
                                     amount(Figure::gamma, report.gammaContribution));
    figures.vega = contributionTile(QStringLiteral("Vega (\u03bd) P&L"),
                                    amount(Figure::vega, report.vegaContribution));
    figures.theta = contributionTile(QStringLiteral("Theta (\u0398) P&L"),
                                     amount(Figure::theta, report.thetaContribution));
    // One missing part blanks the sum, since the other alone would pass for the whole. With rho
    // 0.02, residual -0.05 and multiplier 100, the amount is -3.
    const bool rhoOrResidualMissing =
        report.isMissing(Figure::rho) || report.isMissing(Figure::residual);
    figures.rhoAndResidual = contributionTile(
        QStringLiteral("Rho (\u03c1) + Residual"),
        rhoOrResidualMissing
            ? std::nullopt
            : std::optional((report.rhoContribution + report.higherOrderResidual) * f));
    // Written so that a NaN total (a reply the reader let through) is not called a gain.
    figures.totalIsGain = report.totalChange >= 0;
    return figures;
}
