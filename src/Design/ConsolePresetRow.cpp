/*
 * Builds a clickable row from two labels stacked in a column and paints the plate behind them
 * itself. The constructor sets both texts; afterwards setSelected() changes the flag, runs the
 * subclass hook and schedules a repaint. paintEvent() reads that flag and the button's pressed
 * state afresh each time.
 */
#include "Design/ConsolePresetRow.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFocusRing.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Platform/OutsideText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int titleToSubtitle = 4;
constexpr int subtitleLines = 2;
constexpr qreal cornerRadius = 7.0;
constexpr qreal pressedOpacity = 0.7;

// The labels only show; the row takes every click on them.
ConsoleTextLabel* passiveLabel(const QString& text, const QFont& font, const ConsoleColor& color,
                               int lines, QWidget* parent)
{
    auto* label = new ConsoleTextLabel(text, font, color, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setMaximumLineCount(lines);
    return label;
}

} // namespace

ConsolePresetRow::ConsolePresetRow(const QString& title, const QString& subtitle, int inset,
                                   int titleLines, QWidget* parent)
    : ConsolePlainButton(parent), m_titleLine(new QHBoxLayout)
{
    ConsoleFocusRing::setControlRadius(*this, cornerRadius);
    ConsolePlainText::setAccessibleName(*this, OutsideText::title(title));
    setCursor(Qt::PointingHandCursor);
    // Replaces the fixed policy set by the base constructor, which would hold the row at its size
    // hint instead of letting it fill the list's width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_titleLine->setContentsMargins(0, 0, 0, 0);
    // A preset's title may come from a service: a title, on one line and cut, whatever it holds.
    ConsoleTextLabel* titleLabel =
        passiveLabel(QString(), ConsoleFont::sectionTitle(), ConsoleTheme::primaryInk(), titleLines, this);
    titleLabel->setTitleText(title);
    // The stretch gives the title the spare width, so a widget a subclass appends through
    // titleLine() sits at the trailing end.
    m_titleLine->addWidget(titleLabel, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(titleToSubtitle);
    column->addLayout(m_titleLine);
    column->addWidget(passiveLabel(subtitle, ConsoleFont::secondary(), ConsoleTheme::secondaryInk(),
                                   subtitleLines, this));
}

void ConsolePresetRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    // Stored before the hook runs, so an override that calls isSelected() reads the new state.
    m_selected = selected;
    selectionChanged();
    update();
}

void ConsolePresetRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity dims the plate and its border only; the labels are child widgets and paint
    // themselves at full strength.
    if (isDown())
        painter.setOpacity(pressedOpacity);
    const QRectF bounds = rect();
    ConsoleCardPainter::fillCard(
        painter, bounds, cornerRadius,
        (m_selected ? ConsoleTheme::surfaceElevated() : ConsoleTheme::surfaceRecessed())
            .resolved());
    ConsoleCardPainter::strokeCardBorder(
        painter, bounds, cornerRadius,
        (m_selected ? ConsoleTheme::strongHairline() : ConsoleTheme::hairline()).resolved());
}
