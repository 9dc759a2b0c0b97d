/*
 * Copies three ready-made texts into a metric tile, so that callers share one way of filling it.
 */
#include "DerivativesModeler/Views/ModelerMetricTiles.h"

#include "DerivativesModeler/ModelerTileTexts.h"
#include "Design/ConsoleMetricTile.h"

namespace ModelerMetricTiles {

void showTexts(ConsoleMetricTile& tile, const ModelerTileTexts& texts)
{
    tile.setLabel(texts.label);
    tile.setValue(texts.value);
    tile.setDetail(texts.detail);
}

} // namespace ModelerMetricTiles
