#pragma once

#include "Design/charts/Chart.h"
#include "Design/charts/ChartGeometry.h"
#include "Design/charts/ChartHoverOverlay.h"
#include "Design/charts/ChartLineLayers.h"
#include "Design/charts/ChartStyle.h"

#include <QImage>
#include <QWidget>
#include <optional>

// A widget that paints one chart and reports the pointer over it. The screen that owns it turns
// pointer positions into data with chartGeometry() (xValueAt, xCategoryAt, nearestPoint) and
// answers with a new chart or overlay. Colours and fonts follow the widget palette and font
// unless a style is set. The plot's layer (grid and marks) is kept as an image between paints, so
// a pointer that moves only redraws the text and the overlay over it.
class ChartView : public QWidget
{
    Q_OBJECT

public:
    explicit ChartView(QWidget* parent = nullptr);

    const Chart& chart() const { return m_chart; }
    void setChart(const Chart& chart);

    const std::optional<ChartHoverOverlay>& overlay() const { return m_overlay; }
    void setOverlay(const std::optional<ChartHoverOverlay>& overlay);

    // The style in use: the one set, else one made from the palette and font.
    ChartStyle chartStyle() const;
    void setChartStyle(const ChartStyle& style);
    void clearChartStyle();

    // The layout of the chart at the widget's current size.
    ChartGeometry chartGeometry() const;

    QSize sizeHint() const override;

signals:
    // Positions in the widget's own coordinates.
    void pointerMoved(QPointF position);
    void pointerLeft();
    void clicked(QPointF position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void invalidateGeometry();
    const QImage& plotLayer(const ChartGeometry& geometry, const ChartStyle& style);

    Chart m_chart;
    std::optional<ChartHoverOverlay> m_overlay;
    std::optional<ChartStyle> m_style;
    mutable std::optional<ChartGeometry> m_geometry; // for its bounds' size and the style
    bool m_pressed = false;
    // The plot's layer and the style it was painted in; null when the chart or size changed.
    QImage m_plotLayer;
    QPoint m_plotLayerOrigin;
    std::optional<ChartStyle> m_plotLayerStyle;
    ChartLineLayers m_lineLayers;
};
