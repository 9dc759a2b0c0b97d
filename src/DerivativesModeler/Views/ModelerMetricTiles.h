#pragma once

class ConsoleMetricTile;
struct ModelerTileTexts;

namespace ModelerMetricTiles {

// Puts label, value and detail into a kit metric tile; the tint stays the caller's.
void showTexts(ConsoleMetricTile& tile, const ModelerTileTexts& texts);

} // namespace ModelerMetricTiles
