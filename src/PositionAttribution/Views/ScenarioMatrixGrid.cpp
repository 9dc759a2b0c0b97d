/*
 * Paints a scenario report as a table measured from the widget's width, the fonts and the report
 * itself. The setters store their input and schedule a repaint; painting then builds one Layout
 * from the current width and places the headers and cells through it. cellRect builds its Layout
 * the same way, so it answers with the rectangles that painting uses. The size hints share the row
 * height, header width and spacing with the Layout, so a change to one of these measures reaches
 * both.
 */
#include "PositionAttribution/Views/ScenarioMatrixGrid.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsoleTheme.h"
#include "PositionAttribution/Views/PositionViewParts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

using namespace PositionAttributionCharts;

constexpr double spacing = 5;
constexpr double verticalPadding = 7;
constexpr double cellRadius = 4;
const QString cornerLabel = QStringLiteral("\u0394Vol \\ Spot");

} // namespace

ScenarioMatrixGrid::ScenarioMatrixGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("scenarioMatrixGrid"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The row count and the header texts feed the size hints, so the parent layout is told to ask
// again before the repaint. setMetric skips that step because no measure depends on the metric.
void ScenarioMatrixGrid::setReport(const ScenarioAnalysisReport& report)
{
    m_report = report;
    updateGeometry();
    update();
}

void ScenarioMatrixGrid::setMetric(MatrixMetric metric)
{
    m_metric = metric;
    update();
}

// The widest of the price list and the matrix rows, so a row longer than the price list still gets
// room for its cells. An empty report gives 0, which layoutAt has to guard against.
qsizetype ScenarioMatrixGrid::columnCount() const
{
    qsizetype columns = m_report.spotGridPrices.size();
    for (const QList<ScenarioCell>& row : m_report.spotVolMatrix)
        columns = std::max(columns, row.size());
    return columns;
}

double ScenarioMatrixGrid::rowHeight() const
{
    return std::ceil(QFontMetricsF(ConsoleFont::numericReadout()).height() + 2 * verticalPadding);
}

// The corner label and the row headers use different fonts, so each is measured in its own. The
// widest one is rounded up and given 4 pixels of slack.
double ScenarioMatrixGrid::headerColumnWidth() const
{
    const QFontMetricsF kicker(ConsoleFont::kicker());
    const QFontMetricsF numbers(ConsoleFont::numericReadout());
    double width = kicker.horizontalAdvance(cornerLabel);
    for (qsizetype row = 0; row < m_report.spotVolMatrix.size(); ++row)
        width = std::max(width, numbers.horizontalAdvance(matrixRowHeader(m_report, row)));
    return std::ceil(width) + 4;
}

ScenarioMatrixGrid::Layout ScenarioMatrixGrid::layoutAt(double width) const
{
    Layout layout;
    // At least one column, so that an empty report does not divide by zero below.
    const qsizetype columns = std::max<qsizetype>(columnCount(), 1);
    layout.headerWidth = headerColumnWidth();
    // Each column takes one gap on its left and none follows the last. With width 600, a header of
    // 100 and 5 columns, a cell is (600 - 100 - 25) / 5 = 95 wide, and the last one ends at 105 +
    // 4 * 100 + 95 = 600. A widget too narrow for its header and gaps gets zero-width cells, not
    // negative ones.
    layout.cellWidth =
        std::max(0.0, (width - layout.headerWidth - spacing * double(columns)) / double(columns));
    layout.rowHeight = rowHeight();
    return layout;
}

// Matrix row 0 lies below the column headers, hence row + 1: with a row height of 30 it starts at
// 35.
QRectF ScenarioMatrixGrid::Layout::cell(qsizetype row, qsizetype column) const
{
    return {headerWidth + spacing + double(column) * (cellWidth + spacing),
            double(row + 1) * (rowHeight + spacing), cellWidth, rowHeight};
}

// Measured afresh at the current width, so a rectangle kept by a caller goes stale after a resize
// or a new report.
QRectF ScenarioMatrixGrid::cellRect(qsizetype row, qsizetype column) const
{
    return layoutAt(width()).cell(row, column);
}

// The width is ignored because rows never wrap. Five matrix rows of height 30 make six with the
// header: 6 * 30 + 5 * 5 = 205, which is where the last cell ends. An empty matrix still keeps its
// header row.
int ScenarioMatrixGrid::heightForWidth(int) const
{
    const double rows = double(m_report.spotVolMatrix.size() + 1);
    return int(std::ceil(rows * rowHeight() + (rows - 1) * spacing));
}

QSize ScenarioMatrixGrid::sizeHint() const
{
    return {600, heightForWidth(600)};
}

QSize ScenarioMatrixGrid::minimumSizeHint() const
{
    // Enough for the compact texts ("-$1.5k") of every column.
    const double cellWidth =
        QFontMetricsF(ConsoleFont::numericReadout()).horizontalAdvance(QStringLiteral("+$000.0k")) +
        4;
    const qsizetype columns = columnCount();
    return {int(headerColumnWidth() + double(columns) * (cellWidth + spacing)), heightForWidth(0)};
}

void ScenarioMatrixGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = ConsoleTheme::primaryInk().resolved();
    const QColor secondary = ConsoleTheme::secondaryInk().resolved();
    const QFont numbers = ConsoleFont::numericReadout();
    // Taken once, since measuring the header column goes through every row header.
    const Layout layout = layoutAt(width());
    const double height = layout.rowHeight;
    const double first = layout.headerWidth;

    painter.setFont(ConsoleFont::kicker());
    painter.setPen(secondary);
    painter.drawText(QRectF(0, 0, first, height), Qt::AlignCenter, cornerLabel);
    painter.setFont(numbers);
    painter.setPen(primary);
    for (qsizetype column = 0; column < m_report.spotGridPrices.size(); ++column) {
        // Borrows the horizontal place of the first matrix row's cell and lifts it to the top
        // edge, so headers stay aligned with their columns.
        QRectF header = layout.cell(0, column);
        header.moveTop(0);
        painter.drawText(header, Qt::AlignCenter,
                         matrixColumnHeader(m_report.spotGridPrices[column]));
    }

    // Each role resolved once per paint, not once per cell.
    const QColor elevated = ConsoleTheme::surfaceElevated().resolved();
    const QColor gain = ConsoleTheme::emerald().withOpacity(0.2).resolved();
    const QColor loss = ConsoleTheme::crimson().withOpacity(0.2).resolved();
    for (qsizetype row = 0; row < m_report.spotVolMatrix.size(); ++row) {
        const double top = double(row + 1) * (height + spacing);
        painter.setPen(secondary);
        painter.drawText(QRectF(0, top, first, height), Qt::AlignCenter,
                         matrixRowHeader(m_report, row));
        const QList<ScenarioCell>& cells = m_report.spotVolMatrix[row];
        for (qsizetype column = 0; column < cells.size(); ++column) {
            const MatrixCell cell = matrixCell(cells[column], m_metric);
            const QRectF bounds = layout.cell(row, column);
            QPainterPath shape;
            shape.addRoundedRect(bounds, cellRadius, cellRadius);
            // Any role other than the elevated surface and emerald is painted as a loss, so a new
            // role returned by matrixCell needs its own branch here.
            const QColor fill = cell.fill == ColorRole::surfaceElevated ? elevated
                                : cell.fill == ColorRole::emerald       ? gain
                                                                        : loss;
            painter.fillPath(shape, fill);
            // The row header left the secondary ink set on the painter.
            painter.setPen(primary);
            painter.drawText(bounds, Qt::AlignCenter, cell.text);
        }
    }
}
