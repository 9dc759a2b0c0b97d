/*
 * Fills a row of five metric tiles from the view model's inputs, metrics and unit multiplier. The
 * constructor creates the tiles with their fixed tints, connects two change signals to
 * showMetrics() and calls it once for the first fill. showMetrics() recomputes all five tiles
 * together, so they describe the same state.
 */
#include "DerivativesModeler/Views/ModelerMetricsRibbon.h"

#include "DerivativesModeler/ModelerMetricsRibbonFigures.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "DerivativesModeler/Views/ModelerMetricTiles.h"
#include "Design/ConsoleMetricTile.h"
#include "Design/ConsoleTheme.h"

#include <QHBoxLayout>

namespace {

constexpr int tileSpacing = 12;

// A free function because it runs in the member initialisers: it needs only the parent, whose
// QWidget base is already constructed by then, and touches no member of the ribbon.
ConsoleMetricTile* makeTile(const QString& identifier, const ConsoleColor& tint, QWidget* parent)
{
    auto* tile = new ConsoleMetricTile(QString(), QString(), QString(), tint, parent);
    tile->setObjectName(identifier);
    return tile;
}

} // namespace

ModelerMetricsRibbon::ModelerMetricsRibbon(NativeModelerViewModel& viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel),
      m_entry(makeTile(QStringLiteral("modelerEntryTile"), ConsoleTheme::electricBlue(), this)),
      m_maxProfit(makeTile(QStringLiteral("modelerMaxProfitTile"), ConsoleTheme::emerald(), this)),
      m_maxLoss(makeTile(QStringLiteral("modelerMaxLossTile"), ConsoleTheme::crimson(), this)),
      m_breakeven(
          makeTile(QStringLiteral("modelerBreakevenTile"), ConsoleTheme::signalCyan(), this)),
      m_netGreeks(
          makeTile(QStringLiteral("modelerNetGreeksTile"), ConsoleTheme::slateViolet(), this))
{
    setObjectName(QStringLiteral("modelerMetricsRibbon"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(tileSpacing);
    for (ConsoleMetricTile* tile : {m_entry, m_maxProfit, m_maxLoss, m_breakeven, m_netGreeks})
        row->addWidget(tile, 1); // one height for all five: the tallest tile's

    connect(&m_viewModel, &NativeModelerViewModel::metricsChanged, this,
            &ModelerMetricsRibbon::showMetrics);
    // The figures depend on the unit multiplier as well, so a change of unit must rewrite the
    // tiles even when the metrics stay the same.
    connect(&m_viewModel, &NativeModelerViewModel::perContractChanged, this,
            &ModelerMetricsRibbon::showMetrics);
    showMetrics();
}

// Reads everything afresh and takes no arguments, so both signals and the constructor can use it
// in the same way. Tints are left alone, since they mark the kind of figure and not its sign.
void ModelerMetricsRibbon::showMetrics()
{
    const ModelerInputs& scenarioA = m_viewModel.inputs();
    const auto figures = ModelerMetricsRibbonFigures::of(scenarioA, m_viewModel.metrics(),
                                                         m_viewModel.unitMultiplier());
    ModelerMetricTiles::showTexts(*m_entry, figures.entry);
    ModelerMetricTiles::showTexts(*m_maxProfit, figures.maxProfit);
    ModelerMetricTiles::showTexts(*m_maxLoss, figures.maxLoss);
    ModelerMetricTiles::showTexts(*m_breakeven, figures.breakeven);
    ModelerMetricTiles::showTexts(*m_netGreeks, figures.netGreeks);
}
