#pragma once

#include "DerivativesModeler/ModelerSurfaceGrid.h"
#include "DerivativesModeler/NativeSurface3DCamera.h"

#include <QList>
#include <QWidget>

class NativeSurface3DCanvas;
class QCheckBox;
class QPushButton;
class SurfaceCameraAnimator;
class ConsoleSegmentedTabStrip;
class SurfaceReadoutPanel;

// A profit-and-loss surface drawn as a shaded mesh that the user turns by dragging, with camera
// presets, zoom, a dashed zero plane, cross-sections through an inspected cell and a read-out
// panel with one slider per axis.
//
// The inspected column and row belong to the caller: setInspectCol()/setInspectRow() are the
// caller's side and emit nothing; a slider move or Reset is the user's side and emits
// inspectColEdited()/inspectRowEdited() with the new value, which the view also keeps. Indices
// outside the grid are clamped for drawing and read-out, and kept as given. The camera and the
// two toggles belong to the view and keep their state while the caller changes the inputs.
class NativeSurface3DView : public QWidget
{
    Q_OBJECT

public:
    explicit NativeSurface3DView(QWidget* parent = nullptr);

    const ModelerSurfaceGrid& grid() const { return m_grid; }
    void setGrid(const ModelerSurfaceGrid& grid);
    // Reset inspects the column nearest the spot.
    double spot() const { return m_spot; }
    void setSpot(double spot);
    // The strategy's strikes and breakevens travel with the surface; the view does not draw them.
    const QList<double>& strikes() const { return m_strikes; }
    void setStrikes(const QList<double>& strikes);
    const QList<double>& breakevens() const { return m_breakevens; }
    void setBreakevens(const QList<double>& breakevens);
    // 1 per share, 100 per contract; scales the P&L read-out only.
    double unitMultiplier() const { return m_unitMultiplier; }
    void setUnitMultiplier(double unitMultiplier);

    int inspectCol() const { return m_inspectCol; }
    void setInspectCol(int column);
    int inspectRow() const { return m_inspectRow; }
    void setInspectRow(int row);

    // Height of the canvas in points; a maximum below the minimum is raised to it.
    double canvasMinHeight() const { return m_canvasMinHeight; }
    double canvasMaxHeight() const { return m_canvasMaxHeight; }
    void setCanvasHeightRange(double minimum, double maximum);

    // The camera state (what the presets, drag, zoom and Reset changed), and the pose drawn
    // right now, which trails the camera while a preset move is animated.
    const NativeSurface3DGeometry::SurfaceCamera& camera() const { return m_camera; }
    NativeSurface3DGeometry::CameraPose displayedPose() const;
    bool showsCrossSection() const;
    bool showsZeroPlane() const;

    NativeSurface3DCanvas* canvas() const { return m_canvas; }

signals:
    void inspectColEdited(int column);
    void inspectRowEdited(int row);

private:
    QWidget* makeControlsRow();
    void onPresetClicked(const QString& id);
    // Highlights the camera's active preset, none after a drag.
    void showActivePreset();
    void onDragChanged(QPointF translation);
    void onDragEnded();
    void onZoomIn();
    void onZoomOut();
    void onReset();
    void onSpotSliderEdited(int value);
    void onSecondAxisSliderEdited(int value);
    // Shows the camera's own pose at once, ending a preset move under way.
    void showCameraNow();
    void refreshInspection();

    ModelerSurfaceGrid m_grid;
    double m_spot = 0;
    QList<double> m_strikes;
    QList<double> m_breakevens;
    double m_unitMultiplier = 1;
    int m_inspectCol = 0;
    int m_inspectRow = 0;
    double m_canvasMinHeight = 340;
    double m_canvasMaxHeight = 440;

    NativeSurface3DGeometry::SurfaceCamera m_camera;
    SurfaceCameraAnimator* m_animator;
    ConsoleSegmentedTabStrip* m_presets;
    QCheckBox* m_crossSectionToggle;
    QCheckBox* m_zeroPlaneToggle;
    QPushButton* m_zoomOutButton;
    QPushButton* m_zoomInButton;
    QPushButton* m_resetButton;
    NativeSurface3DCanvas* m_canvas;
    SurfaceReadoutPanel* m_readout;
};
