/*
 * Formats the metrics of scenario A into the tiles of the ribbon. Money and Greeks are multiplied
 * by the unit multiplier just before formatting, while breakevens and the spot bypass it because
 * they are price levels. The helpers cover the cases without a plain number: an unbounded extreme
 * and a strategy without breakevens.
 */
#include "DerivativesModeler/ModelerMetricsRibbonFigures.h"

#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerMetrics.h"
#include "Platform/ConsoleFormatters.h"
#include "Platform/NumberFormat.h"

#include <QStringList>
#include <cmath>

namespace {

const QString unlimited = QStringLiteral("Unlimited");

QString signedMoney(const std::optional<double>& perShare, double unitMultiplier)
{
    if (!perShare)
        return unlimited;
    return ConsoleFormatters::currency(*perShare * unitMultiplier, 2, true);
}

QString breakevenText(const ModelerMetrics& metrics)
{
    // An absent extreme never equals 0.0, so an unbounded position without breakevens gets the
    // dash and not the flat text.
    if (metrics.breakevens.isEmpty()) {
        // Nothing to gain and nothing to lose at any spot: no breakeven, and the tile says why.
        if (metrics.maxProfitPerShare == 0.0 && metrics.maxLossPerShare == 0.0)
            return QStringLiteral("Flat at $0.00");
        return QStringLiteral("\u2014");
    }
    QStringList prices;
    for (const double price : metrics.breakevens)
        prices.append(ConsoleFormatters::currency(price, 2, false));
    return prices.join(QStringLiteral(" / "));
}

} // namespace

ModelerMetricsRibbonFigures ModelerMetricsRibbonFigures::of(const ModelerInputs& scenarioA,
                                                            const ModelerMetrics& metrics,
                                                            double unitMultiplier)
{
    const ModelerBSMGreeks& greeks = metrics.greeks;
    const double f = unitMultiplier;

    ModelerMetricsRibbonFigures figures;
    // The title carries the direction, so the amount drops its sign: a cost of -1.25 flagged as a
    // credit, times 100, shows 125 under "Net Credit". The title follows the flag, not the sign of
    // the cost.
    figures.entry = {
        metrics.isCredit ? QStringLiteral("Net Credit") : QStringLiteral("Entry Debit"),
        ConsoleFormatters::currency(std::fabs(metrics.entryCostPerShare) * f, 2, false),
        ModelerStrategies::title(scenarioA.kind) + QStringLiteral(" \u00b7 ") +
            NumberFormat::fixed(scenarioA.dteDays, 0) + QStringLiteral(" DTE"),
    };
    figures.maxProfit = {QStringLiteral("Max Profit"), signedMoney(metrics.maxProfitPerShare, f),
                         QStringLiteral("At 0 DTE expiration")};
    figures.maxLoss = {QStringLiteral("Max Loss"), signedMoney(metrics.maxLossPerShare, f),
                       QStringLiteral("Theoretical bound")};
    figures.breakeven = {
        QStringLiteral("Breakeven"),
        breakevenText(metrics),
        QStringLiteral("Spot ") + ConsoleFormatters::currency(scenarioA.underlying, 2, false),
    };
    // The tile's three Greeks share one unit and name it. Per share, theta and vega are a few
    // thousandths of a dollar and need four decimals to show; per contract two suffice, as in
    // the Greeks table's columns.
    const bool perContract = f != 1.0;
    // Delta keeps one decimal less than theta and vega per share, but the same two per contract:
    // 0.523 per share becomes 52.30 per contract.
    const int sensitivityDecimals = perContract ? 2 : 4;
    figures.netGreeks = {
        QStringLiteral("Net Greeks (\u0394 / \u0398)"),
        ConsoleFormatters::signedNumber(greeks.delta * f, perContract ? 2 : 3) +
            QStringLiteral(" / ") +
            ConsoleFormatters::signedNumber(greeks.thetaPerDay * f, sensitivityDecimals),
        (perContract ? QStringLiteral("Per contract \u00b7 Vega ")
                     : QStringLiteral("Per share \u00b7 Vega ")) +
            ConsoleFormatters::signedNumber(greeks.vegaPerVolPoint * f, sensitivityDecimals) +
            QStringLiteral(" per 1% IV"),
    };
    return figures;
}
