/*
 * Shows scenario A as a surface or as payoff curves, together with its header and its legs, and
 * follows the view model's changes. Most changes are not drawn at once: scheduleRefresh gathers
 * the affected parts as flags, and a single refresh on a later pass of the event loop draws each
 * part once. Changes of the inspected column or row skip that queue and go straight to the surface
 * view. The surface card's chart is one of two widgets, which placeSurfaceChart swaps as the
 * perspective changes.
 */
#include "DerivativesModeler/Views/ModelerSurfaceAndPayoffStage.h"

#include "DerivativesModeler/ModelerPayoffCurveSet.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "DerivativesModeler/Views/ModelerLegTile.h"
#include "DerivativesModeler/Views/NativePayoffChartView.h"
#include "DerivativesModeler/Views/NativeSurface3DView.h"
#include "Design/ConsoleAdaptiveGridLayout.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Platform/NumberFormat.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int cardSpacing = 18;
constexpr int cardContentSpacing = 14;
constexpr int legColumnMinimumWidth = 240;
constexpr int legGridSpacing = 12;
constexpr double canvasMinimumHeight = 340;
constexpr double canvasMaximumHeight = 440;

// Every perspective but the automatic one, which is never shown as such.
QList<ConsoleSegmentedTab> perspectiveTabs()
{
    QList<ConsoleSegmentedTab> tabs;
    for (const ModelerPerspective perspective : ModelerPerspectives::allCases) {
        if (perspective == ModelerPerspective::automatic)
            continue;
        // The raw value serves as the tab's id: showHeader selects a tab by it, and
        // onPerspectiveActivated turns it back into a perspective.
        tabs.append({ModelerPerspectives::rawValue(perspective),
                     ModelerPerspectives::label(perspective), QString()});
    }
    return tabs;
}

} // namespace

ModelerSurfaceAndPayoffStage::ModelerSurfaceAndPayoffStage(NativeModelerViewModel& viewModel,
                                                           QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("surfaceAndPayoffStage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(cardSpacing);
    column->addWidget(buildSurfaceCard());
    column->addWidget(buildPayoffCurvesCard());
    column->addWidget(buildLegCard());
    column->addStretch(1);

    NativeModelerViewModel* model = &m_viewModel;
    // These two changes touch all three parts. The connections below name fewer, so that the leg
    // tiles are not rebuilt without need.
    for (const auto changed :
         {&NativeModelerViewModel::inputsChanged, &NativeModelerViewModel::perspectiveChanged})
        connect(model, changed, this, [this] { scheduleRefresh(header | charts | legs); });
    connect(model, &NativeModelerViewModel::authoritativeOutputChanged, this,
            [this] { scheduleRefresh(header | charts); });
    // Of the three show methods only showCharts reads the unit multiplier, so the charts alone are
    // drawn again.
    connect(model, &NativeModelerViewModel::perContractChanged, this,
            [this] { scheduleRefresh(charts); });
    // Passed on directly, since this only hands two values to the existing view and redraws no
    // other part.
    connect(model, &NativeModelerViewModel::inspectColChanged, this,
            &ModelerSurfaceAndPayoffStage::showInspection);
    connect(model, &NativeModelerViewModel::inspectRowChanged, this,
            &ModelerSurfaceAndPayoffStage::showInspection);
    // Called directly rather than scheduled, so the stage is filled when the constructor returns.
    // showCharts also creates the surface card's first chart.
    showHeader();
    showCharts();
    showLegs();
}

// Builds the frame of the card only. Its title, eyebrow, badge and explanation are left empty for
// showHeader, and its chart slot for placeSurfaceChart.
QWidget* ModelerSurfaceAndPayoffStage::buildSurfaceCard()
{
    m_surfaceCard =
        new ConsolePanelCard(QString(), QString(), QString(), ConsoleTheme::electricBlue(), this);
    m_surfaceCard->setObjectName(QStringLiteral("surfaceCard"));
    QWidget* content = m_surfaceCard->contentArea();

    m_perspectiveStrip = new ConsoleSegmentedTabStrip(perspectiveTabs(), QString(), content);
    m_perspectiveStrip->setObjectName(QStringLiteral("modelerPerspectivePicker"));
    m_perspectiveStrip->setAccessibleName(QStringLiteral("Perspective"));
    connect(m_perspectiveStrip, &ConsoleSegmentedTabStrip::tabActivated, this,
            &ModelerSurfaceAndPayoffStage::onPerspectiveActivated);
    auto* stripRow = new QHBoxLayout;
    stripRow->addWidget(m_perspectiveStrip, 0, Qt::AlignVCenter);
    stripRow->addStretch(1);

    // A layout of its own holds the chart's place between the strip and the explanation, so a
    // swapped-in chart lands in the same spot.
    m_chartSlot = new QVBoxLayout;
    m_chartSlot->setContentsMargins(0, 0, 0, 0);

    m_explanation = new ConsoleTextLabel(QString(), ConsoleFont::secondary(),
                                         ConsoleTheme::secondaryInk(), content);
    m_explanation->setObjectName(QStringLiteral("surfaceExplanation"));

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(cardContentSpacing);
    column->addLayout(stripRow);
    column->addLayout(m_chartSlot);
    column->addWidget(m_explanation);
    return m_surfaceCard;
}

// This chart is separate from the payoff chart that the surface card can show, and it lives as
// long as the card; showCharts fills one or the other.
QWidget* ModelerSurfaceAndPayoffStage::buildPayoffCurvesCard()
{
    m_payoffCard =
        new ConsolePanelCard(QStringLiteral("Multi-Horizon 2D Payoff Curves"),
                             QStringLiteral("Today vs Mid-Horizon vs Expiration (0 DTE)"),
                             QString(), ConsoleTheme::signalCyan(), this);
    m_payoffCard->setObjectName(QStringLiteral("payoffCurvesCard"));
    m_payoffChart = new NativePayoffChartView(m_payoffCard->contentArea());
    m_payoffChart->setObjectName(QStringLiteral("payoffCurvesChart"));
    auto* layout = new QVBoxLayout(m_payoffCard->contentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_payoffChart);
    return m_payoffCard;
}

QWidget* ModelerSurfaceAndPayoffStage::buildLegCard()
{
    m_legCard = new ConsolePanelCard(QStringLiteral("Strategy Leg Decomposition"), QString(),
                                     QString(), ConsoleTheme::signalCyan(), this);
    m_legCard->setObjectName(QStringLiteral("legDecompositionCard"));
    // The tiles' parent, so that showLegs can replace them without touching the card's own layout.
    m_legArea = new QWidget(m_legCard->contentArea());
    m_legGrid = new ConsoleAdaptiveGridLayout(legColumnMinimumWidth, legGridSpacing, legGridSpacing,
                                              m_legArea);
    m_legGrid->setBalancesRows(true);
    auto* layout = new QVBoxLayout(m_legCard->contentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_legArea);
    return m_legCard;
}

// An id that names no perspective is ignored. Nothing is drawn here: the view model's
// perspectiveChanged signal schedules the redraw.
void ModelerSurfaceAndPayoffStage::onPerspectiveActivated(const QString& id)
{
    if (const auto perspective = ModelerPerspectives::fromRawValue(id))
        m_viewModel.setPerspective(*perspective);
}

// Starts a timer only when nothing is pending and otherwise just adds flags. If inputsChanged and
// perContractChanged arrive in the same pass, the first starts the timer with all three parts and
// the second adds charts, which is already set, so refresh runs once. The stage is the timer's
// context, so the call is dropped if the stage is destroyed first.
void ModelerSurfaceAndPayoffStage::scheduleRefresh(int parts)
{
    if (m_pendingParts == 0)
        QTimer::singleShot(0, this, &ModelerSurfaceAndPayoffStage::refresh);
    m_pendingParts |= parts;
}

void ModelerSurfaceAndPayoffStage::refresh()
{
    // Emptied before the drawing, not after it, so a change reported while a part is drawn starts
    // a new timer instead of being wiped out.
    const int parts = std::exchange(m_pendingParts, 0);
    if (parts & header)
        showHeader();
    if (parts & charts)
        showCharts();
    if (parts & legs)
        showLegs();
}

// One pointer decides the title, the eyebrow and the explanation, so they cannot mix the service's
// words with local ones. The output is dereferenced on the word of showsServerSurface alone, which
// must therefore be true only while an output exists.
void ModelerSurfaceAndPayoffStage::showHeader()
{
    // The service's words only over the service's surface: an edit of scenario A or a
    // perspective off the service's axis draws local figures, and those are labelled local.
    const ModelerAuthoritativeOutput* server =
        m_viewModel.showsServerSurface() ? &*m_viewModel.authoritativeOutput() : nullptr;
    m_surfaceCard->setTitle(server ? server->title
                                   : ModelerStrategies::title(m_viewModel.inputs().kind) +
                                         QStringLiteral(" \u00b7 Interactive Surface"));
    m_surfaceCard->setEyebrow(server ? QStringLiteral("Server-Verified Interactive 3D Surface")
                                     : QStringLiteral("Local Deterministic BSM Surface"));
    m_surfaceCard->setTrailingBadge(ModelerPerspectives::label(m_viewModel.perspective()));
    m_perspectiveStrip->setSelection(ModelerPerspectives::rawValue(m_viewModel.perspective()));
    m_explanation->setText(server ? server->explanation : QString());
    // Hidden when there is no service text, so an empty label takes neither height nor spacing in
    // the column.
    m_explanation->setVisible(server != nullptr);
}

// Makes sure the slot holds the kind of chart asked for, and does nothing if it already does. On a
// switch the other chart is deleted rather than hidden. The tests here and in showInspection need
// both members to read null once their widget is deleted.
void ModelerSurfaceAndPayoffStage::placeSurfaceChart(bool payoff)
{
    if (payoff && !m_surfacePayoffChart) {
        // Destroying a widget also removes it from its layout, so the slot needs no separate
        // removal. On the first call there is no chart yet, and deleting null does nothing.
        delete m_surfaceView;
        m_surfacePayoffChart = new NativePayoffChartView(m_surfaceCard->contentArea());
        m_surfacePayoffChart->setObjectName(QStringLiteral("surfacePayoffChart"));
        m_chartSlot->addWidget(m_surfacePayoffChart);
    } else if (!payoff && !m_surfaceView) {
        delete m_surfacePayoffChart;
        m_surfaceView = new NativeSurface3DView(m_surfaceCard->contentArea());
        m_surfaceView->setCanvasHeightRange(canvasMinimumHeight, canvasMaximumHeight);
        // The connections end with the view they belong to, so each new view is connected again.
        // An edit goes to the view model, whose change signal brings the value back through
        // showInspection.
        connect(m_surfaceView, &NativeSurface3DView::inspectColEdited, &m_viewModel,
                &NativeModelerViewModel::setInspectCol);
        connect(m_surfaceView, &NativeSurface3DView::inspectRowEdited, &m_viewModel,
                &NativeModelerViewModel::setInspectRow);
        m_chartSlot->addWidget(m_surfaceView);
    }
}

// Feeds the curves to one payoff chart only: the one in the surface card in the payoff
// perspective, otherwise the one in its own card. The hidden chart is left as it was, which is
// fine because a change of perspective schedules this method again and fills it before its card is
// shown.
void ModelerSurfaceAndPayoffStage::showCharts()
{
    const ModelerInputs& a = m_viewModel.inputs();
    const bool payoff = m_viewModel.perspective() == ModelerPerspective::payoff;
    const double multiplier = m_viewModel.unitMultiplier();
    const QList<double>& breakevens = m_viewModel.metrics().breakevens;
    const ModelerPayoffCurveSet& curves = m_viewModel.payoffCurves();

    // Has to come first, because both branches below use the pointer it sets.
    placeSurfaceChart(payoff);
    if (payoff) {
        m_surfacePayoffChart->setCurves(curves);
        m_surfacePayoffChart->setSpot(a.underlying);
        m_surfacePayoffChart->setBreakevens(breakevens);
        m_surfacePayoffChart->setUnitMultiplier(multiplier);
    } else {
        m_surfaceView->setGrid(m_viewModel.activeSurfaceGrid());
        m_surfaceView->setSpot(a.underlying);
        m_surfaceView->setStrikes(a.strikes);
        m_surfaceView->setBreakevens(breakevens);
        m_surfaceView->setUnitMultiplier(multiplier);
        // A view that has just been created missed the earlier inspection signals, so it is given
        // the column and row here, after the grid they refer to.
        showInspection();
        m_payoffChart->setCurves(curves);
        m_payoffChart->setSpot(a.underlying);
        m_payoffChart->setBreakevens(breakevens);
        m_payoffChart->setUnitMultiplier(multiplier);
    }
    // The surface card shows the payoff chart itself in the payoff perspective.
    m_payoffCard->setVisible(!payoff);
}

// In the payoff perspective there is no surface view. The values stay in the view model and reach
// the next view through showCharts.
void ModelerSurfaceAndPayoffStage::showInspection()
{
    if (!m_surfaceView)
        return;
    m_surfaceView->setInspectCol(m_viewModel.inspectCol());
    m_surfaceView->setInspectRow(m_viewModel.inspectRow());
}

// Rebuilds the leg card from the view model's tiles, and hides it where a breakdown would show a
// single leg outside the structure perspective.
void ModelerSurfaceAndPayoffStage::showLegs()
{
    const QList<NativeModelerViewModel::LegTile>& legs = m_viewModel.legTiles();
    // The structure perspective shows the card for any number of legs, the others only from two
    // up. A one-leg strategy in the payoff perspective hides it; a two-leg one shows it.
    const bool shown =
        m_viewModel.perspective() == ModelerPerspective::structure || legs.size() >= 2;
    m_legCard->setVisible(shown);
    m_legCard->setEyebrow(NumberFormat::fixed(double(legs.size()), 0) +
                          QStringLiteral(" Component Legs"));

    // The tiles hold no state of their own, so they are simply built again.
    for (ModelerLegTile* tile : std::as_const(m_legTiles)) {
        // This takes the tile out of the grid only; m_legArea would still own and keep it, so it
        // is deleted as well.
        m_legGrid->removeWidget(tile);
        delete tile;
    }
    // Cleared before the early return below, so the list holds no pointers to deleted tiles the
    // next time this runs.
    m_legTiles.clear();
    // Tested only after the old tiles are gone, so a hidden card keeps none with outdated figures.
    if (!shown)
        return;
    for (const NativeModelerViewModel::LegTile& leg : legs) {
        auto* tile = new ModelerLegTile(leg.texts, m_legArea);
        tile->setObjectName(leg.id);
        m_legGrid->addWidget(tile);
        m_legTiles.append(tile);
    }
}
