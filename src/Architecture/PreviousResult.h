#pragma once

#include <QString>

// How a laboratory marks the figures on screen while the ones asked for in their place are on
// their way, so that nothing over the old figures passes for a label of the new ones:
// "Previous result: the analysis of PANEL242 (242-Origin Benchmark) stays on screen until the
// analysis of Synthetic Multi-Regime arrives."
namespace PreviousResult {

QString staysUntil(const QString& shown, const QString& awaited);

} // namespace PreviousResult
