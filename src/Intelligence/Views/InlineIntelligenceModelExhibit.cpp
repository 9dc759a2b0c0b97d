/*
 * Shows one modeled structure as a card and swaps a 3D surface and a payoff chart in a single
 * layout slot. The constructor builds the header, the slot and the notes, then calls
 * showExhibit(), which alone decides what the slot displays. A click on the mode strip passes
 * through onModeActivated(), which sets m_viewPayoff and calls showExhibit() again. Both views are
 * made on first need and hidden rather than destroyed when the other takes over. Whether m_unknown
 * is set decides which texts, grid and figures are used, and whether there is a mode strip at all.
 */
#include "Intelligence/Views/InlineIntelligenceModelExhibit.h"

#include "DerivativesModeler/Views/NativePayoffChartView.h"
#include "DerivativesModeler/Views/NativeSurface3DView.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Intelligence/IntelligenceExhibitFigures.h"
#include "Intelligence/IntelligenceTexts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr qreal cornerRadius = 8;
constexpr int inset = 14;
constexpr int spacing = 12;
constexpr int titleSpacing = 3;
constexpr double canvasMinimumHeight = 230;
constexpr double canvasMaximumHeight = 265;

} // namespace

// The text doubles as the tab's identifier: buildHeader() hands it to the strip,
// modeFromRawValue() turns it back into a mode, and showExhibit() selects the tab by it. The two
// texts must therefore stay different.
QString InlineIntelligenceModelExhibit::rawValue(ExhibitMode mode)
{
    return mode == ExhibitMode::payoff2D ? QStringLiteral("2D Payoff")
                                         : QStringLiteral("3D Surface");
}

// Finds the mode by comparing the text with rawValue() of the listed modes, so a mode added to the
// enum must be added to this list too. The match is exact: "2D Payoff" gives payoff2D, while "2d
// payoff" gives nullopt.
std::optional<InlineIntelligenceModelExhibit::ExhibitMode>
InlineIntelligenceModelExhibit::modeFromRawValue(const QString& text)
{
    for (const ExhibitMode mode : {ExhibitMode::surface3D, ExhibitMode::payoff2D})
        if (rawValue(mode) == text)
            return mode;
    return std::nullopt;
}

// The output and the unknown structure are copied into members, so the caller's objects need not
// outlive this call.
InlineIntelligenceModelExhibit::InlineIntelligenceModelExhibit(
    const ModelerAuthoritativeOutput& output,
    const std::optional<IntelligenceUnknownStructure>& unknown, std::optional<double> assumedSpot,
    std::function<void()> onOpenInModeler, QWidget* parent)
    : ConsoleBorderedPlate(ConsoleTheme::surfaceElevated(), cornerRadius, parent), m_output(output),
      m_unknown(unknown), m_onOpenInModeler(std::move(onOpenInModeler))
{
    setObjectName(QStringLiteral("inlineModelExhibit"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(spacing);
    // An unknown structure gets a header without the mode strip. m_modes then stays null and
    // m_viewPayoff keeps its initial false.
    column->addWidget(m_unknown ? buildHeader(m_unknown->title, m_unknown->subtitle, false)
                                : buildHeader(m_output.title, m_output.subtitle, true));
    // The slot joins the column while still empty, which fixes its place between the header and
    // the notes however late a view is added to it.
    m_slot = new QVBoxLayout;
    m_slot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_slot);

    if (m_unknown) {
        if (m_unknown->explanation) {
            auto* explanation =
                new ConsoleTextLabel(*m_unknown->explanation, ConsoleFont::secondary(),
                                     ConsoleTheme::secondaryInk(), this);
            explanation->setObjectName(QStringLiteral("exhibitExplanation"));
            column->addWidget(explanation);
        }
        auto* note =
            new ConsoleTextLabel(IntelligenceTexts::unknownStructureNote(m_unknown->strategy),
                                 ConsoleFont::secondary(), ConsoleTheme::violetSoft(), this);
        note->setObjectName(QStringLiteral("exhibitUnpricedNote"));
        column->addWidget(note);
    }
    // The views of an unknown structure take nothing from m_output.inputs, so a note about the
    // assumed underlying would describe a figure that is not drawn.
    if (assumedSpot && !m_unknown) {
        auto* note =
            new ConsoleTextLabel(IntelligenceTexts::assumedSpotNote(*assumedSpot),
                                 ConsoleFont::secondary(), ConsoleTheme::violetSoft(), this);
        note->setObjectName(QStringLiteral("exhibitAssumedSpotNote"));
        column->addWidget(note);
    }
    auto* disclosure = new ConsoleTextLabel(m_output.disclosure, ConsoleFont::caption(),
                                            ConsoleTheme::tertiaryInk(), this);
    disclosure->setObjectName(QStringLiteral("exhibitDisclosure"));
    column->addWidget(disclosure);
    // Comes last because showExhibit() adds to m_slot and selects in m_modes, which the steps
    // above have set up.
    showExhibit();
}

// Besides returning the header, it stores the strip in m_modes when withModes is true. A second
// such call would redirect that pointer to the new strip.
QWidget* InlineIntelligenceModelExhibit::buildHeader(const QString& title, const QString& subtitle,
                                                     bool withModes)
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(titleSpacing);
    auto* titleLabel = new ConsoleTextLabel(title, ConsoleFont::sectionTitle(),
                                            ConsoleTheme::primaryInk(), header);
    titleLabel->setObjectName(QStringLiteral("exhibitTitle"));
    auto* subtitleLabel = new ConsoleTextLabel(subtitle, ConsoleFont::secondary(),
                                               ConsoleTheme::secondaryInk(), header);
    subtitleLabel->setObjectName(QStringLiteral("exhibitSubtitle"));
    // A hidden label takes no room in the layout, so an empty subtitle leaves no gap under the
    // title.
    subtitleLabel->setHidden(subtitle.isEmpty());
    titles->addWidget(titleLabel);
    titles->addWidget(subtitleLabel);
    row->addLayout(titles, 1);

    if (withModes) {
        m_modes = new ConsoleSegmentedTabStrip(
            {{rawValue(ExhibitMode::surface3D), rawValue(ExhibitMode::surface3D), QString()},
             {rawValue(ExhibitMode::payoff2D), rawValue(ExhibitMode::payoff2D), QString()}},
            rawValue(ExhibitMode::surface3D), header);
        m_modes->setObjectName(QStringLiteral("exhibitModePicker"));
        m_modes->setAccessibleName(QStringLiteral("Exhibit"));
        connect(m_modes, &ConsoleSegmentedTabStrip::tabActivated, this,
                &InlineIntelligenceModelExhibit::onModeActivated);
        row->addWidget(m_modes, 0, Qt::AlignVCenter);
    }
    auto* open = new ConsoleProminentButton(QStringLiteral("Open in Modeler"),
                                            ConsoleTheme::electricBlue(), header);
    open->setObjectName(QStringLiteral("exhibitOpenInModelerButton"));
    open->setFont(ConsoleFont::control());
    open->setCursor(Qt::PointingHandCursor);
    connect(open, &QAbstractButton::clicked, this, [this] {
        // The action may take this exhibit off screen; a copy outlives it.
        const std::function<void()> action = m_onOpenInModeler;
        // Calling an empty std::function throws, so an exhibit made without an action has a button
        // that does nothing.
        if (action)
            action();
    });
    row->addWidget(open, 0, Qt::AlignVCenter);
    return header;
}

void InlineIntelligenceModelExhibit::onModeActivated(const QString& id)
{
    const auto mode = modeFromRawValue(id);
    // An identifier that matches no mode leaves the current view as it is.
    if (!mode)
        return;
    // The flag must be set before showExhibit(), which reads it to choose the view.
    m_viewPayoff = *mode == ExhibitMode::payoff2D;
    showExhibit();
}

NativeSurface3DView* InlineIntelligenceModelExhibit::surfaceView() const
{
    // isVisibleTo() asks whether the view would show if the exhibit did, so the answer holds even
    // while the exhibit itself is hidden. isVisible() would be false then.
    return m_surface && m_surface->isVisibleTo(this) ? m_surface.data() : nullptr;
}

NativePayoffChartView* InlineIntelligenceModelExhibit::payoffChart() const
{
    return m_payoff && m_payoff->isVisibleTo(this) ? m_payoff.data() : nullptr;
}

void InlineIntelligenceModelExhibit::showExhibit()
{
    // A structure the modeler cannot price shows the service's surface or nothing.
    const std::optional<ModelerSurfaceGrid>& grid =
        m_unknown ? m_unknown->surface : m_output.mainSurface;
    // With a grid, a priced structure follows the switch, while an unknown one shows its surface
    // regardless of it.
    const bool showsSurface = grid && (m_unknown || !m_viewPayoff);
    // A priced structure without a grid falls back to the payoff chart. An unknown structure
    // without a grid makes both flags false, and the slot stays empty.
    const bool showsPayoff = !m_unknown && !showsSurface;

    // Runs once per view. Later calls just toggle visibility, which is enough because m_output and
    // m_unknown do not change after construction.
    if (showsSurface && !m_surface) {
        m_surface = new NativeSurface3DView(this);
        m_surface->setCanvasHeightRange(canvasMinimumHeight, canvasMaximumHeight);
        m_surface->setGrid(*grid);
        // An unknown structure has no priced inputs, so its spot is derived from the structure and
        // its grid, and no strikes or breakevens are set.
        if (m_unknown) {
            m_surface->setSpot(IntelligenceExhibitFigures::unpricedSurfaceSpot(*m_unknown, *grid));
        } else {
            m_surface->setSpot(m_output.inputs.underlying);
            m_surface->setStrikes(m_output.inputs.strikes);
            m_surface->setBreakevens(IntelligenceExhibitFigures::breakevens(m_output.inputs));
        }
        m_surface->setUnitMultiplier(1);
        // The stored point is applied before the signals are connected, so setting it is not
        // reported back as an edit. Afterwards the exhibit's copy follows the surface, and
        // inspectCol() and inspectRow() can answer while the payoff chart is showing.
        m_surface->setInspectCol(m_inspectCol);
        m_surface->setInspectRow(m_inspectRow);
        connect(m_surface, &NativeSurface3DView::inspectColEdited, this,
                [this](int column) { m_inspectCol = column; });
        connect(m_surface, &NativeSurface3DView::inspectRowEdited, this,
                [this](int row) { m_inspectRow = row; });
        m_slot->addWidget(m_surface);
    }
    // Spot and breakevens come from the same inputs and the same function as for the surface, so
    // the two views agree.
    if (showsPayoff && !m_payoff) {
        m_payoff = new NativePayoffChartView(
            IntelligenceExhibitFigures::payoffCurves(m_output.inputs), m_output.inputs.underlying,
            IntelligenceExhibitFigures::breakevens(m_output.inputs), 1, this);
        m_slot->addWidget(m_payoff);
    }
    // Either pointer may be null here, since a view that was not yet needed has not been made.
    if (m_surface)
        m_surface->setVisible(showsSurface);
    if (m_payoff)
        m_payoff->setVisible(showsPayoff);
    if (m_modes)
        m_modes->setSelection(rawValue(mode()));
}
