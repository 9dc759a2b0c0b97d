#pragma once

#include <QList>
#include <QString>
#include <optional>

// The selections of the comparative charts. Each raw value is the title that the screen shows
// (tab, picker item, axis title).

// The three columns of the comparative screen.
enum class ComparativeModuleTab
{
    valuation,
    parameters,
    diagnostics
};

// The four charts of the valuation canvas.
enum class ComparativeChartTab
{
    sensitivity,
    convergence,
    decomposition,
    surface
};

// What the sensitivity chart plots.
enum class SensitivityMetricSelection
{
    modelValue,
    earlyExercisePremium,
    delta,
    gamma,
    theta,
    vega,
    rho
};

// The layer of the value surface heat map.
enum class SurfaceLayerMode
{
    earlyExercisePremium,
    american,
    european
};

namespace ComparativeModuleTabs {

QList<ComparativeModuleTab> all();
// "Valuation & Charts", "Parameters & Presets", "Greeks, Audit & Replay".
QString rawValue(ComparativeModuleTab tab);
// "chart.xyaxis.line", "slider.horizontal.3", "doc.badge.gearshape".
QString systemImage(ComparativeModuleTab tab);
std::optional<ComparativeModuleTab> fromRawValue(const QString& text);

} // namespace ComparativeModuleTabs

namespace ComparativeChartTabs {

QList<ComparativeChartTab> all();
// "Sensitivity Curves", "Convergence", "Early-Exercise Bridge", "2D Value & Boundary".
QString rawValue(ComparativeChartTab tab);
std::optional<ComparativeChartTab> fromRawValue(const QString& text);

} // namespace ComparativeChartTabs

namespace SensitivityMetricSelections {

QList<SensitivityMetricSelection> all();
// "Model Value", "Early-Exercise Premium", "Delta (Δ)", "Gamma (Γ)", "Theta (Θ/day)",
// "Vega (ν/1%)", "Rho (ρ/1%)".
QString rawValue(SensitivityMetricSelection metric);
std::optional<SensitivityMetricSelection> fromRawValue(const QString& text);

} // namespace SensitivityMetricSelections

namespace SurfaceLayerModes {

QList<SurfaceLayerMode> all();
// "Early-Exercise Premium", "American CRR Value", "European BSM Value".
QString rawValue(SurfaceLayerMode mode);
std::optional<SurfaceLayerMode> fromRawValue(const QString& text);

} // namespace SurfaceLayerModes
