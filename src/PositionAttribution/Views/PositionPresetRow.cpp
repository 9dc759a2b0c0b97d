/*
 * Draws one selectable preset as a button that holds two labels and paints its own plate beneath
 * them. The labels are filled once from the exhibit, which is not kept, so a changed exhibit needs
 * a new row. Selection is set from outside through setSelected and only alters the colours; a
 * click does not select the row by itself.
 */
#include "PositionAttribution/Views/PositionPresetRow.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "PositionAttribution/PositionResearchRecord.h"
#include "PositionAttribution/Views/PositionViewParts.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int inset = 12;
constexpr qreal cornerRadius = 7;

} // namespace

PositionPresetRow::PositionPresetRow(const PresetExhibit& preset, QWidget* parent)
    : ConsolePlainButton(parent)
{
    setObjectName(QStringLiteral("preset_") + preset.presetId);
    // The visible words are in child labels and the button has no text of its own, so assistive
    // tools get the title from here.
    setAccessibleName(preset.title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* title = PositionViewParts::text(preset.title, ConsoleFont::sectionTitle(),
                                          ConsoleTheme::primaryInk(), this);
    auto* subtitle = PositionViewParts::text(preset.subtitle, ConsoleFont::secondary(),
                                             ConsoleTheme::secondaryInk(), this, 2);
    // Mouse events pass through the labels to the button; otherwise a press on the text would not
    // reach it as a click.
    for (QWidget* label : {static_cast<QWidget*>(title), static_cast<QWidget*>(subtitle)})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(4);
    column->addWidget(title);
    column->addWidget(subtitle);
}

void PositionPresetRow::setSelected(bool selected)
{
    // An unchanged state returns early, so setting the selection on every row of a list repaints
    // only those that differ.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void PositionPresetRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to all the painting below, but not to the labels, which are separate
    // widgets and paint themselves.
    if (isDown())
        painter.setOpacity(0.7);
    const QColor fill =
        (m_selected ? ConsoleTheme::surfaceElevated() : ConsoleTheme::surfaceRecessed()).resolved();
    const QColor border =
        (m_selected ? ConsoleTheme::strongHairline() : ConsoleTheme::hairline()).resolved();
    ConsoleCardPainter::fillCard(painter, rect(), cornerRadius, fill);
    ConsoleCardPainter::strokeCardBorder(painter, rect(), cornerRadius, border);
    // The focus outline comes last so that it lies over the ordinary border.
    if (showsKeyboardFocus())
        ConsoleCardPainter::strokeCardBorder(painter, rect(), cornerRadius,
                                             ConsoleTheme::electricBlue().resolved(), 2);
}
