/*
 * Supplies shared building blocks for the stages: a mapping from chart colour roles to theme
 * colours, a label maker, a padded list row and a painted card. The functions return widgets owned
 * by the parent passed in. Callers put their content into the layout that the row or the card
 * already carries.
 */
#include "PositionAttribution/Views/PositionViewParts.h"

#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int cardInset = 18;
constexpr qreal cardRadius = 8;
constexpr qreal bevelInset = 2;
constexpr int rowInset = 12;
constexpr qreal rowRadius = 7;

} // namespace

namespace PositionViewParts {

ConsoleColor roleColor(PositionAttributionCharts::ColorRole role)
{
    using Role = PositionAttributionCharts::ColorRole;
    // The switch has no default case, so a compiler that checks enum switches can point out a role
    // added later. Until it is handled, such a role falls through to the primary ink below.
    switch (role) {
    case Role::electricBlue:
        return ConsoleTheme::electricBlue();
    case Role::signalCyan:
        return ConsoleTheme::signalCyan();
    case Role::slateViolet:
        return ConsoleTheme::slateViolet();
    case Role::violetSoft:
        return ConsoleTheme::violetSoft();
    case Role::emerald:
        return ConsoleTheme::emerald();
    case Role::crimson:
        return ConsoleTheme::crimson();
    case Role::tertiaryInk:
        return ConsoleTheme::tertiaryInk();
    case Role::secondaryInk:
        return ConsoleTheme::secondaryInk();
    case Role::surfaceElevated:
        return ConsoleTheme::surfaceElevated();
    }
    return ConsoleTheme::primaryInk();
}

ConsoleTextLabel* text(const QString& text, const QFont& font, const ConsoleColor& color,
                       QWidget* parent, int lines)
{
    auto* label = new ConsoleTextLabel(text, font, color, parent);
    // The limit is set here for every label, so a caller who passes no line count gets a single
    // line.
    label->setMaximumLineCount(lines);
    return label;
}

ConsoleBorderedPlate* listRow(QWidget* parent)
{
    auto* row = new ConsoleBorderedPlate(ConsoleTheme::surfaceRecessed(), ConsoleTheme::hairline(),
                                         rowRadius, parent);
    // The layout is installed on the plate and not returned, so callers reach it through the row's
    // layout().
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowInset, rowInset, rowInset, rowInset);
    layout->setSpacing(10);
    return row;
}

} // namespace PositionViewParts

PositionCardFrame::PositionCardFrame(QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    // The margins keep the content well inside the border and bevel, which are painted over the
    // full area of the widget.
    m_layout->setContentsMargins(cardInset, cardInset, cardInset, cardInset);
    m_layout->setSpacing(12);
}

// Paints only the plate; the content consists of child widgets, which Qt draws on top of it.
void PositionCardFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ConsoleCardPainter::paintRaisedPlate(painter, rect(), cardRadius, bevelInset);
}
