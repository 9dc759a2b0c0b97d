/*
 * Builds a button whose face is two stacked labels over a plate painted by hand. The labels are
 * filled once from the preset, which is not kept, so another preset needs another row. Afterwards
 * only the selected flag, the pressed state and keyboard focus alter the look, and all three are
 * read afresh on each paint.
 */
#include "ComparativeValuation/Views/ComparativePresetRow.h"

#include "ComparativeValuation/ComparativeCapabilitiesModels.h"
#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int inset = 11;
constexpr int titleToSubtitle = 4;
constexpr int subtitleLines = 2;
constexpr qreal cornerRadius = 7.0;
constexpr qreal pressedOpacity = 0.7;

} // namespace

ComparativePresetRow::ComparativePresetRow(const ComparativePresetDTO& preset, QWidget* parent)
    : ConsolePlainButton(parent)
{
    setObjectName(QStringLiteral("comparativePreset_") + preset.presetId);
    setAccessibleName(preset.title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* title = new ConsoleTextLabel(preset.title, ConsoleFont::sectionTitle(),
                                       ConsoleTheme::primaryInk(), this);
    // The labels cover much of the button, so they let the mouse through and a press on the text
    // lands on the button itself.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* subtitle = new ConsoleTextLabel(preset.subtitle, ConsoleFont::secondary(),
                                          ConsoleTheme::secondaryInk(), this);
    subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitle->setMaximumLineCount(subtitleLines);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(titleToSubtitle);
    column->addWidget(title);
    column->addWidget(subtitle);
}

// Changes the look only and emits nothing, so whoever tracks the selection must set and clear it
// on each row.
void ComparativePresetRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void ComparativePresetRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dims the fill and the border drawn below. The labels are child widgets that paint
    // themselves, so their text keeps full strength.
    if (isDown())
        painter.setOpacity(pressedOpacity);
    const QRectF bounds = rect();
    ConsoleCardPainter::fillCard(
        painter, bounds, cornerRadius,
        (m_selected ? ConsoleTheme::surfaceElevated() : ConsoleTheme::surfaceRecessed())
            .resolved());
    // Keyboard focus borrows the strong outline but not the elevated fill, so a focused row still
    // differs from the selected one.
    const bool strong = m_selected || showsKeyboardFocus();
    ConsoleCardPainter::strokeCardBorder(
        painter, bounds, cornerRadius,
        (strong ? ConsoleTheme::strongHairline() : ConsoleTheme::hairline()).resolved());
}
