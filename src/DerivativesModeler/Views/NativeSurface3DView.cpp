/*
 * Ties the camera, the inspected cell and the controls to one canvas. A camera change goes to
 * m_camera first; a preset then reaches the canvas frame by frame through the animator, while
 * drag, zoom and Reset stop the animator and set the pose at once. Inspection changes from the
 * caller and from the user meet in refreshInspection(), which gives panel and canvas the same
 * clamped cell. The edit signals go out last, after state and display agree, so a slot that passes
 * the value back to the setter finds it unchanged and returns early.
 */
#include "DerivativesModeler/Views/NativeSurface3DView.h"

#include "DerivativesModeler/NativeSurface3DReadout.h"
#include "DerivativesModeler/Views/NativeSurface3DCanvas.h"
#include "DerivativesModeler/Views/SurfaceCameraAnimator.h"
#include "DerivativesModeler/Views/SurfaceReadoutPanel.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTheme.h"
#include "Design/ConsoleWrappingRowLayout.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int rowSpacing = 12;
constexpr int controlSpacing = 10;
constexpr int buttonSpacing = 4;

// The box is checked before the constructor connects `toggled`, so this first state is not sent to
// the canvas, which has to start with the same setting for the two to agree.
QCheckBox* makeToggle(const QString& title, const QString& objectName, QWidget* parent)
{
    auto* toggle = new QCheckBox(title, parent);
    toggle->setObjectName(objectName);
    toggle->setFont(ConsoleFont::secondary());
    toggle->setChecked(true);
    return toggle;
}

// The button carries an icon and no text, so the accessible name is what a screen reader has to
// announce; the tooltip shows the same words.
QPushButton* makeIconButton(const QString& symbol, const QString& accessibleName,
                            const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(ConsoleSymbol::tintedIcon(symbol, ConsoleTheme::primaryInk()),
                                   QString(), parent);
    button->setObjectName(objectName);
    ConsolePlainText::setAccessibleName(*button, accessibleName);
    ConsolePlainText::setToolTip(*button, accessibleName);
    return button;
}

// A canvas height in whole points within what a widget can take; a height that is not a
// number reads as `fallback`.
int canvasHeight(double points, int fallback)
{
    // Infinity takes the fallback as well as NaN.
    if (!std::isfinite(points))
        return fallback;
    // Clamped while still a double, so the conversion to int cannot overflow: -5 gives 0, 339.6
    // gives 340 and 1e12 gives QWIDGETSIZE_MAX.
    return int(std::lround(std::fmin(std::fmax(points, 0.0), double(QWIDGETSIZE_MAX))));
}

// "surfaceCameraPresetIsometric", "surfaceCameraPresetExpiration", ...
QString presetButtonName(ModelerCameraPreset preset)
{
    // These names double as tab ids: the constructor gives them to the strip and onPresetClicked()
    // compares them to find the preset again, so each case needs a name of its own.
    switch (preset) {
    case ModelerCameraPreset::isometric:
        return QStringLiteral("surfaceCameraPresetIsometric");
    case ModelerCameraPreset::expiration:
        return QStringLiteral("surfaceCameraPresetExpiration");
    case ModelerCameraPreset::horizon:
        return QStringLiteral("surfaceCameraPresetHorizon");
    case ModelerCameraPreset::topDown:
        return QStringLiteral("surfaceCameraPresetTopDown");
    }
    return {};
}

} // namespace

NativeSurface3DView::NativeSurface3DView(QWidget* parent)
    : QWidget(parent), m_animator(new SurfaceCameraAnimator(this)),
      m_presets(new ConsoleSegmentedTabStrip(this)),
      m_crossSectionToggle(makeToggle(QStringLiteral("Cross-Section"),
                                      QStringLiteral("surfaceCrossSectionToggle"), this)),
      m_zeroPlaneToggle(
          makeToggle(QStringLiteral("$0 Floor"), QStringLiteral("surfaceZeroPlaneToggle"), this)),
      m_zoomOutButton(makeIconButton(QStringLiteral("minus.magnifyingglass"),
                                     QStringLiteral("Zoom Out"),
                                     QStringLiteral("surfaceZoomOutButton"), this)),
      m_zoomInButton(makeIconButton(QStringLiteral("plus.magnifyingglass"),
                                    QStringLiteral("Zoom In"),
                                    QStringLiteral("surfaceZoomInButton"), this)),
      m_resetButton(new QPushButton(QStringLiteral("Reset"), this)),
      m_canvas(new NativeSurface3DCanvas(this)), m_readout(new SurfaceReadoutPanel(this))
{
    setObjectName(QStringLiteral("nativeSurface3DView"));
    m_presets->setObjectName(QStringLiteral("surfaceCameraPresets"));
    m_presets->setSize(ConsoleSegmentedTabStrip::Size::compact);
    QList<ConsoleSegmentedTab> presets;
    for (ModelerCameraPreset preset : ModelerCameraPresets::allCases)
        presets.append(
            {presetButtonName(preset), ModelerCameraPresets::rawValue(preset), QString()});
    m_presets->setTabs(presets);
    m_resetButton->setObjectName(QStringLiteral("surfaceResetButton"));
    m_canvas->setObjectName(QStringLiteral("surfaceCanvas"));
    // Comes after setTabs(), so the id being selected already exists in the strip.
    showActivePreset();
    m_canvas->setPose(m_camera.pose());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(rowSpacing);
    column->addWidget(makeControlsRow());
    column->addWidget(m_canvas);
    column->addWidget(m_readout);
    // Applies the defaults from the header, 340 to 440, by the same path as a caller's range.
    setCanvasHeightRange(m_canvasMinHeight, m_canvasMaxHeight);

    connect(m_presets, &ConsoleSegmentedTabStrip::tabActivated, this,
            &NativeSurface3DView::onPresetClicked);
    // Frames go straight to the canvas and bypass m_camera, which has held the target since the
    // preset was chosen.
    connect(m_animator, &SurfaceCameraAnimator::poseChanged, m_canvas,
            &NativeSurface3DCanvas::setPose);
    connect(m_animator, &SurfaceCameraAnimator::settled, m_canvas,
            [canvas = m_canvas] { canvas->setCameraAnimating(false); });
    connect(m_canvas, &NativeSurface3DCanvas::dragChanged, this,
            &NativeSurface3DView::onDragChanged);
    connect(m_canvas, &NativeSurface3DCanvas::dragEnded, this, &NativeSurface3DView::onDragEnded);
    // The canvas holds the state of both toggles; showsCrossSection() and showsZeroPlane() read it
    // back from there.
    connect(m_crossSectionToggle, &QCheckBox::toggled, m_canvas,
            &NativeSurface3DCanvas::setShowCrossSection);
    connect(m_zeroPlaneToggle, &QCheckBox::toggled, m_canvas,
            &NativeSurface3DCanvas::setShowZeroPlane);
    connect(m_zoomOutButton, &QPushButton::clicked, this, &NativeSurface3DView::onZoomOut);
    connect(m_zoomInButton, &QPushButton::clicked, this, &NativeSurface3DView::onZoomIn);
    connect(m_resetButton, &QPushButton::clicked, this, &NativeSurface3DView::onReset);
    connect(m_readout, &SurfaceReadoutPanel::spotSliderEdited, this,
            &NativeSurface3DView::onSpotSliderEdited);
    connect(m_readout, &SurfaceReadoutPanel::secondAxisSliderEdited, this,
            &NativeSurface3DView::onSecondAxisSliderEdited);
    // Fills the panel and the canvas cell from the still empty grid, so neither waits for the
    // first setGrid().
    refreshInspection();
}

QWidget* NativeSurface3DView::makeControlsRow()
{
    auto* controls = new QWidget(this);
    // The toggles and buttons go below the camera presets when a narrow window cannot hold
    // both at their full widths.
    auto* rows = new ConsoleWrappingRowLayout(controlSpacing, controlSpacing, controls);
    rows->addWidget(m_presets);
    rows->addTrailingWidget(m_crossSectionToggle);
    rows->addTrailingWidget(m_zeroPlaneToggle);
    // The three buttons share one widget so that the wrapping layout moves them as a single item
    // and never splits them between rows.
    auto* buttonGroup = new QWidget(controls);
    auto* buttons = new QHBoxLayout(buttonGroup);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(buttonSpacing);
    buttons->addWidget(m_zoomOutButton);
    buttons->addWidget(m_zoomInButton);
    buttons->addWidget(m_resetButton);
    rows->addTrailingWidget(buttonGroup);
    return controls;
}

void NativeSurface3DView::setGrid(const ModelerSurfaceGrid& grid)
{
    if (grid == m_grid)
        return;
    m_grid = grid;
    // The canvas gets the new surface before the refresh, so a cell clamped to the new grid is not
    // applied to the old one. The inspected indices stay as they were: column 30 on a grid of 20
    // columns shows as 19, and as 30 again once a wider grid arrives.
    m_canvas->setSurface(grid.xs, grid.ys, grid.z);
    refreshInspection();
}

// Stored for the next Reset only; the inspected column does not follow the spot.
void NativeSurface3DView::setSpot(double spot)
{
    m_spot = spot;
}

void NativeSurface3DView::setStrikes(const QList<double>& strikes)
{
    m_strikes = strikes;
}

void NativeSurface3DView::setBreakevens(const QList<double>& breakevens)
{
    m_breakevens = breakevens;
}

void NativeSurface3DView::setUnitMultiplier(double unitMultiplier)
{
    if (unitMultiplier == m_unitMultiplier)
        return;
    m_unitMultiplier = unitMultiplier;
    refreshInspection();
}

// Emits nothing, and the early return ends the round trip when a caller answers inspectColEdited()
// by setting the same column.
void NativeSurface3DView::setInspectCol(int column)
{
    if (column == m_inspectCol)
        return;
    m_inspectCol = column;
    refreshInspection();
}

void NativeSurface3DView::setInspectRow(int row)
{
    if (row == m_inspectRow)
        return;
    m_inspectRow = row;
    refreshInspection();
}

void NativeSurface3DView::setCanvasHeightRange(double minimum, double maximum)
{
    // The getters return the range as given, while the canvas gets the rounded and ordered one.
    m_canvasMinHeight = minimum;
    m_canvasMaxHeight = maximum;
    const int low = canvasHeight(minimum, 0);
    // With 340 and 200 both limits become 340, which fixes the height; a maximum that is not
    // finite also falls back to the minimum.
    const int high = std::max(canvasHeight(maximum, low), low);
    m_canvas->setMinimumHeight(low);
    m_canvas->setMaximumHeight(high);
    m_canvas->updateGeometry();
}

NativeSurface3DGeometry::CameraPose NativeSurface3DView::displayedPose() const
{
    return m_canvas->pose();
}

bool NativeSurface3DView::showsCrossSection() const
{
    return m_canvas->showsCrossSection();
}

bool NativeSurface3DView::showsZeroPlane() const
{
    return m_canvas->showsZeroPlane();
}

void NativeSurface3DView::showActivePreset()
{
    // An empty optional means the camera matches no preset, and the empty id then stands for no
    // selection.
    const auto preset = m_camera.activePreset();
    m_presets->setSelection(preset ? presetButtonName(*preset) : QString());
}

void NativeSurface3DView::onPresetClicked(const QString& id)
{
    const auto preset = std::find_if(
        ModelerCameraPresets::allCases.begin(), ModelerCameraPresets::allCases.end(),
        [&id](ModelerCameraPreset candidate) { return presetButtonName(candidate) == id; });
    // An id that belongs to no preset is ignored, and the camera and any move under way stay
    // untouched.
    if (preset == ModelerCameraPresets::allCases.end())
        return;
    // The move starts from what is on screen, also halfway through another move.
    const NativeSurface3DGeometry::CameraPose from = m_canvas->pose();
    m_camera.selectPreset(*preset);
    showActivePreset();
    // Raised before the start so that the first frame finds the canvas already in this mode. A
    // second preset click replaces the move without `settled`, so the flag stays up until the last
    // move ends or showCameraNow() lowers it.
    m_canvas->setCameraAnimating(true);
    m_animator->start(from, m_camera.pose());
}

void NativeSurface3DView::onDragChanged(QPointF translation)
{
    m_camera.dragChanged(translation);
    showActivePreset();
    showCameraNow();
}

void NativeSurface3DView::onDragEnded()
{
    // No redraw is needed, since the last onDragChanged() already showed this pose.
    m_camera.dragEnded();
}

void NativeSurface3DView::onZoomIn()
{
    // Zooming does not touch the tab strip, so the highlight stays where it was.
    m_camera.zoomIn();
    showCameraNow();
}

void NativeSurface3DView::onZoomOut()
{
    m_camera.zoomOut();
    showCameraNow();
}

void NativeSurface3DView::onReset()
{
    m_camera.reset();
    showActivePreset();
    showCameraNow();
    const int column = m_grid.nearestCol(m_spot);
    // Both comparisons are made before the members are overwritten, because the signals below
    // depend on the old values.
    const bool columnChanged = column != m_inspectCol;
    const bool rowChanged = m_inspectRow != 0;
    m_inspectCol = column;
    m_inspectRow = 0;
    refreshInspection();
    // Sent after both indices are stored, so a slot reading inspectRow() here already gets 0. From
    // column 12, row 3, with column 20 nearest the spot, Reset emits 20 and then 0; a second Reset
    // emits nothing.
    if (columnChanged)
        emit inspectColEdited(column);
    if (rowChanged)
        emit inspectRowEdited(0);
}

void NativeSurface3DView::onSpotSliderEdited(int value)
{
    // Compared with the index as kept, not as shown: if the caller set 50 on a grid of 21 columns,
    // the slider stands at 20, and a move to 19 is reported as a change from 50.
    const bool changed = value != m_inspectCol;
    m_inspectCol = value;
    // Always shown again: a value past the grid's end snaps the slider back to the last index.
    refreshInspection();
    if (changed)
        emit inspectColEdited(value);
}

void NativeSurface3DView::onSecondAxisSliderEdited(int value)
{
    const bool changed = value != m_inspectRow;
    m_inspectRow = value;
    // Always shown again: a value past the grid's end snaps the slider back to the last index.
    refreshInspection();
    if (changed)
        emit inspectRowEdited(value);
}

void NativeSurface3DView::showCameraNow()
{
    // Stopped first so that no later frame overwrites the pose set below. A stopped animator sends
    // no `settled`, so the animating flag has to be lowered by hand. As m_camera already holds the
    // target of an interrupted move, the canvas jumps there instead of freezing midway.
    m_animator->stop();
    m_canvas->setCameraAnimating(false);
    m_canvas->setPose(m_camera.pose());
}

void NativeSurface3DView::refreshInspection()
{
    // The raw indices go in and the clamped ones come out, while the members keep the caller's
    // values. Setting the read-out moves the sliders with their signals blocked, so this does not
    // call the slider handlers again.
    const NativeSurface3DReadout readout =
        NativeSurface3DReadout::of(m_grid, m_inspectCol, m_inspectRow, m_unitMultiplier);
    m_readout->setReadout(readout);
    m_canvas->setInspectedCell(readout.clampedCol, readout.clampedRow);
}
