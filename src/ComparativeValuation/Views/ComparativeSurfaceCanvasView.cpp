/*
 * Lays out a layer strip, a heat map and a text readout, and links them by signals. A tab
 * activation travels from the strip to the heat map as a layer mode. A hover change comes back
 * from the heat map as a bare notice, upon which the readout fetches the cell and looks up its
 * values in this view's own copy of the surface.
 */
#include "ComparativeValuation/Views/ComparativeSurfaceCanvasView.h"

#include "ComparativeValuation/ComparativeSurfaceGeometry.h"
#include "ComparativeValuation/Views/ComparativeSurfaceHeatMap.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleScreenMemory.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/ConsoleWrappingRowLayout.h"

#include <QVBoxLayout>

namespace {

constexpr int sectionSpacing = 12;

// The raw value serves as both id and title of a tab, which lets `onLayerActivated` turn the id
// back into a mode. Changing the id here alone would break that way back.
QList<ConsoleSegmentedTab> layerTabs()
{
    QList<ConsoleSegmentedTab> tabs;
    for (const SurfaceLayerMode mode : SurfaceLayerModes::all()) {
        const QString title = SurfaceLayerModes::rawValue(mode);
        tabs.append({title, title, QString()});
    }
    return tabs;
}

} // namespace

// The strip starts on `earlyExercisePremium`, the same layer the heat map starts with by default.
// The two starting values must stay equal, since no signal brings them together at construction.
ComparativeSurfaceCanvasView::ComparativeSurfaceCanvasView(const ComparativeSurfaceDTO& surface,
                                                           QWidget* parent)
    : QWidget(parent), m_surface(surface),
      m_layers(new ConsoleSegmentedTabStrip(
          layerTabs(), SurfaceLayerModes::rawValue(SurfaceLayerMode::earlyExercisePremium), this)),
      m_heatMap(new ComparativeSurfaceHeatMap(surface, this)), m_readout(new ConsoleTextLabel(this))
{
    setObjectName(QStringLiteral("comparativeSurfaceCanvas"));
    m_layers->setObjectName(QStringLiteral("surfaceLayerPicker"));
    ConsoleScreenMemory::keepChoice(*m_layers);
    m_layers->setAccessibleName(QStringLiteral("Surface layer"));
    m_heatMap->setObjectName(QStringLiteral("comparativeSurfaceHeatMap"));
    m_heatMap->setAccessibleName(QStringLiteral("Value surface heat map"));
    m_readout->setObjectName(QStringLiteral("comparativeSurfaceReadout"));

    auto* note = new ConsoleTextLabel(ComparativeSurfaceGeometry::engineNote(surface),
                                      ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), this);
    note->setObjectName(QStringLiteral("surfaceEngineNote"));
    note->setMaximumLineCount(1);
    note->setAllowsTruncation(false);
    auto* header = new ConsoleWrappingRowLayout(sectionSpacing, sectionSpacing);
    header->addWidget(m_layers);
    header->addTrailingWidget(note);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sectionSpacing);
    column->addLayout(header);
    // The stretch factor gives spare height to the heat map, while the strip and the readout keep
    // their own.
    column->addWidget(m_heatMap, 1);
    column->addWidget(m_readout);

    connect(m_layers, &ConsoleSegmentedTabStrip::tabActivated, this,
            &ComparativeSurfaceCanvasView::onLayerActivated);
    connect(m_heatMap, &ComparativeSurfaceHeatMap::hoverCellChanged, this,
            &ComparativeSurfaceCanvasView::showReadout);
    // Nothing is hovered yet, so this first call puts the hint in the label.
    showReadout();
}

// An id that matches no layer is ignored and the map keeps its current one. The readout needs no
// refresh, as its text does not depend on the chosen layer.
void ComparativeSurfaceCanvasView::onLayerActivated(const QString& id)
{
    if (const auto mode = SurfaceLayerModes::fromRawValue(id))
        m_heatMap->setLayerMode(*mode);
}

// The hint appears in two cases: no cell is hovered, or the geometry has no text for the hovered
// one. One label serves both texts, so each branch sets font and colour too; otherwise the style
// of the previous state would linger.
void ComparativeSurfaceCanvasView::showReadout()
{
    const auto& cell = m_heatMap->hoverCell();
    const std::optional<QString> text =
        cell ? ComparativeSurfaceGeometry::readout(m_surface, *cell) : std::nullopt;
    if (text) {
        m_readout->setText(*text);
        m_readout->setFont(ConsoleFont::numericReadout());
        m_readout->setColor(ConsoleTheme::primaryInk());
    } else {
        m_readout->setText(ComparativeSurfaceGeometry::hint());
        m_readout->setFont(ConsoleFont::secondary());
        m_readout->setColor(ConsoleTheme::secondaryInk());
    }
}
