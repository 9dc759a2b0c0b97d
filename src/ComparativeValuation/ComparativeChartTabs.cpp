/*
 * Gives four enums of the comparative screen their order, their texts and the way back from text
 * to value. In each namespace all() lists the cases, rawValue() words them, and fromRawValue()
 * searches all() by those words through caseOf(), so each text is written once for both
 * directions. A new case therefore has to be added to both all() and rawValue().
 */
#include "ComparativeValuation/ComparativeChartTabs.h"

namespace {

// Words each case in turn and returns the first whose text equals the given one exactly, letter
// case included: "Convergence" is found, "convergence" gives nothing. The texts within one enum
// must therefore stay distinct.
template <typename E>
std::optional<E> caseOf(const QList<E>& cases, QString (*rawValue)(E), const QString& text)
{
    for (E value : cases)
        if (rawValue(value) == text)
            return value;
    return std::nullopt;
}

} // namespace

namespace ComparativeModuleTabs {

// Also the search list of fromRawValue(): a case left out here could not be found by its text.
QList<ComparativeModuleTab> all()
{
    return {ComparativeModuleTab::valuation, ComparativeModuleTab::parameters,
            ComparativeModuleTab::diagnostics};
}

QString rawValue(ComparativeModuleTab tab)
{
    // With no default label, a compiler that checks switches can report a case that is not
    // handled. The last case breaks to the return below, so every path yields a text.
    switch (tab) {
    case ComparativeModuleTab::valuation:
        return QStringLiteral("Valuation & Charts");
    case ComparativeModuleTab::parameters:
        return QStringLiteral("Parameters & Presets");
    case ComparativeModuleTab::diagnostics:
        break;
    }
    return QStringLiteral("Greeks, Audit & Replay");
}

// These names are not searched in reverse, so changing one does not affect fromRawValue().
QString systemImage(ComparativeModuleTab tab)
{
    switch (tab) {
    case ComparativeModuleTab::valuation:
        return QStringLiteral("chart.xyaxis.line");
    case ComparativeModuleTab::parameters:
        return QStringLiteral("slider.horizontal.3");
    case ComparativeModuleTab::diagnostics:
        break;
    }
    return QStringLiteral("doc.badge.gearshape");
}

std::optional<ComparativeModuleTab> fromRawValue(const QString& text)
{
    // The unqualified names resolve to this namespace's own all() and rawValue(), which fix the
    // enum that caseOf() works on.
    return caseOf(all(), &rawValue, text);
}

} // namespace ComparativeModuleTabs

namespace ComparativeChartTabs {

QList<ComparativeChartTab> all()
{
    return {ComparativeChartTab::sensitivity, ComparativeChartTab::convergence,
            ComparativeChartTab::decomposition, ComparativeChartTab::surface};
}

// Rewording a text also changes what fromRawValue() accepts: text kept from before the change
// would then give nothing.
QString rawValue(ComparativeChartTab tab)
{
    switch (tab) {
    case ComparativeChartTab::sensitivity:
        return QStringLiteral("Sensitivity Curves");
    case ComparativeChartTab::convergence:
        return QStringLiteral("Convergence");
    case ComparativeChartTab::decomposition:
        return QStringLiteral("Early-Exercise Bridge");
    case ComparativeChartTab::surface:
        break;
    }
    return QStringLiteral("2D Value & Boundary");
}

std::optional<ComparativeChartTab> fromRawValue(const QString& text)
{
    return caseOf(all(), &rawValue, text);
}

} // namespace ComparativeChartTabs

namespace SensitivityMetricSelections {

QList<SensitivityMetricSelection> all()
{
    using M = SensitivityMetricSelection;
    return {M::modelValue, M::earlyExercisePremium, M::delta, M::gamma, M::theta, M::vega, M::rho};
}

QString rawValue(SensitivityMetricSelection metric)
{
    switch (metric) {
    case SensitivityMetricSelection::modelValue:
        return QStringLiteral("Model Value");
    case SensitivityMetricSelection::earlyExercisePremium:
        return QStringLiteral("Early-Exercise Premium");
    case SensitivityMetricSelection::delta:
        // The symbol in brackets belongs to the text, so "Delta" alone is not found. The same
        // holds for the units in the labels below.
        return QStringLiteral("Delta (\u0394)");
    case SensitivityMetricSelection::gamma:
        return QStringLiteral("Gamma (\u0393)");
    case SensitivityMetricSelection::theta:
        return QStringLiteral("Theta (\u0398/day)");
    case SensitivityMetricSelection::vega:
        return QStringLiteral("Vega (\u03bd/1%)");
    case SensitivityMetricSelection::rho:
        break;
    }
    return QStringLiteral("Rho (\u03c1/1%)");
}

std::optional<SensitivityMetricSelection> fromRawValue(const QString& text)
{
    return caseOf(all(), &rawValue, text);
}

} // namespace SensitivityMetricSelections

namespace SurfaceLayerModes {

QList<SurfaceLayerMode> all()
{
    return {SurfaceLayerMode::earlyExercisePremium, SurfaceLayerMode::american,
            SurfaceLayerMode::european};
}

QString rawValue(SurfaceLayerMode mode)
{
    switch (mode) {
    case SurfaceLayerMode::earlyExercisePremium:
        // The sensitivity metrics use this same text. The two do not clash, since each
        // fromRawValue() searches only its own enum.
        return QStringLiteral("Early-Exercise Premium");
    case SurfaceLayerMode::american:
        return QStringLiteral("American CRR Value");
    case SurfaceLayerMode::european:
        break;
    }
    return QStringLiteral("European BSM Value");
}

std::optional<SurfaceLayerMode> fromRawValue(const QString& text)
{
    return caseOf(all(), &rawValue, text);
}

} // namespace SurfaceLayerModes
