#pragma once

#include "ComparativeValuation/ComparativeChartTabs.h"
#include "ComparativeValuation/ComparativeStudyModels.h"
#include "ComparativeValuation/ComparativeSurfaceGeometry.h"
#include "Design/ConsoleAppearance.h"

#include <QImage>
#include <QWidget>
#include <optional>

// The heat map of one layer of the value surface: spot from left to right, days to expiration
// from bottom to top, each layer on its own colour ramp scaled by its own maximum, with the
// critical exercise boundary as a white curve over it. It reports the cell under the pointer.
// The whole picture is kept as an image until the size, the layer or the appearance changes, so a
// repaint is one copy of it.
class ComparativeSurfaceHeatMap : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minimumCanvasHeight = 260;

    explicit ComparativeSurfaceHeatMap(const ComparativeSurfaceDTO& surface,
                                       QWidget* parent = nullptr);

    SurfaceLayerMode layerMode() const { return m_layerMode; }
    void setLayerMode(SurfaceLayerMode mode);

    const std::optional<ComparativeSurfaceGeometry::Cell>& hoverCell() const { return m_hoverCell; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void hoverCellChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The cells of the layer, enlarged to the canvas's size in device pixels.
    QImage cellImage(QSizeF canvas, qreal devicePixelRatio) const;
    // The picture at the canvas's size, made again when its key changed.
    const QImage& picture(QSizeF canvas, qreal devicePixelRatio);
    void setHoverCell(const std::optional<ComparativeSurfaceGeometry::Cell>& cell);

    ComparativeSurfaceDTO m_surface;
    SurfaceLayerMode m_layerMode = SurfaceLayerMode::earlyExercisePremium;
    std::optional<ComparativeSurfaceGeometry::Cell> m_hoverCell;
    QImage m_picture;
    ConsoleAppearance m_pictureAppearance = ConsoleAppearance::light;
};
