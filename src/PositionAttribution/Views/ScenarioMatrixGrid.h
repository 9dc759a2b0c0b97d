#pragma once

#include "PositionAttribution/PositionAttributionCharts.h"

#include <QWidget>

// The spot x volatility scenario matrix as one painted grid: a corner label and a price over
// every column, a volatility shift beside every row, and in each cell the modeled P/L or the
// Taylor residual in compact dollars on a tint of its sign (the elevated surface near zero).
class ScenarioMatrixGrid : public QWidget
{
    Q_OBJECT

public:
    explicit ScenarioMatrixGrid(QWidget* parent = nullptr);

    void setReport(const ScenarioAnalysisReport& report);
    void setMetric(PositionAttributionCharts::MatrixMetric metric);
    PositionAttributionCharts::MatrixMetric metric() const { return m_metric; }

    // Where a cell is drawn (row and column of the matrix, without the headers).
    QRectF cellRect(qsizetype row, qsizetype column) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The grid's measures at one width, taken once per paint.
    struct Layout
    {
        double headerWidth = 0;
        double cellWidth = 0;
        double rowHeight = 0;
        QRectF cell(qsizetype row, qsizetype column) const;
    };
    Layout layoutAt(double width) const;
    qsizetype columnCount() const;
    double rowHeight() const;
    double headerColumnWidth() const;

    ScenarioAnalysisReport m_report;
    PositionAttributionCharts::MatrixMetric m_metric = PositionAttributionCharts::MatrixMetric::pnl;
};
