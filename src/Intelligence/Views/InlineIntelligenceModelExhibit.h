#pragma once

#include "DerivativesModeler/ModelerAuthoritativeOutput.h"
#include "Design/ConsoleBorderedPlate.h"
#include "Intelligence/IntelligenceResponse.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class ConsoleSegmentedTabStrip;
class NativePayoffChartView;
class NativeSurface3DView;
class QPushButton;
class QVBoxLayout;

// The modeled structure of an answer, inline in its turn card: the title and subtitle, a switch
// between the modeler's 3D profit-and-loss surface and its payoff chart, "Open in Modeler" and
// the service's disclosure. The breakevens and payoff curves are the modeler's local figures for
// the scenario the service returned (IntelligenceExhibitFigures). A structure the modeler cannot
// price shows only what the service sent for it (its texts and a surface it plotted) and says so.
// The chosen view and the inspected surface point last as long as the exhibit.
class InlineIntelligenceModelExhibit : public ConsoleBorderedPlate
{
    Q_OBJECT

public:
    enum class ExhibitMode
    {
        surface3D,
        payoff2D
    };
    // "3D Surface", "2D Payoff".
    static QString rawValue(ExhibitMode mode);
    static std::optional<ExhibitMode> modeFromRawValue(const QString& text);

    static constexpr int initialInspectCol = 14;
    static constexpr int initialInspectRow = 0;

    // `assumedSpot`: where the scenario's underlying was placed because the answer gave none;
    // the exhibit says so.
    InlineIntelligenceModelExhibit(const ModelerAuthoritativeOutput& output,
                                   const std::optional<IntelligenceUnknownStructure>& unknown,
                                   std::optional<double> assumedSpot,
                                   std::function<void()> onOpenInModeler,
                                   QWidget* parent = nullptr);

    bool viewPayoff() const { return m_viewPayoff; }
    ExhibitMode mode() const
    {
        return m_viewPayoff ? ExhibitMode::payoff2D : ExhibitMode::surface3D;
    }
    int inspectCol() const { return m_inspectCol; }
    int inspectRow() const { return m_inspectRow; }

    // The view shown now (null when the other is shown or there is none).
    NativeSurface3DView* surfaceView() const;
    NativePayoffChartView* payoffChart() const;

private:
    QWidget* buildHeader(const QString& title, const QString& subtitle, bool withModes);
    void onModeActivated(const QString& id);
    void showExhibit();

    ModelerAuthoritativeOutput m_output;
    std::optional<IntelligenceUnknownStructure> m_unknown;
    std::function<void()> m_onOpenInModeler;
    bool m_viewPayoff = false;
    int m_inspectCol = initialInspectCol;
    int m_inspectRow = initialInspectRow;
    ConsoleSegmentedTabStrip* m_modes = nullptr;
    QVBoxLayout* m_slot = nullptr;
    QPointer<NativeSurface3DView> m_surface;
    QPointer<NativePayoffChartView> m_payoff;
};
