#include "DerivativesModeler/Views/ModelerPresetRow.h"

#include "DerivativesModeler/ModelerPresets.h"
#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int inset = 12;
constexpr int titleToBlurb = 4;
constexpr int blurbLines = 2;
constexpr qreal cornerRadius = 7.0;
constexpr qreal pressedOpacity = 0.7;

ConsoleTextLabel* passiveLabel(const QString& text, const QFont& font, const ConsoleColor& color,
                               QWidget* parent)
{
    auto* label = new ConsoleTextLabel(text, font, color, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

ModelerPresetRow::ModelerPresetRow(const ModelerPreset& preset, QWidget* parent)
    : ConsolePlainButton(parent),
      m_perspective(passiveLabel(ModelerPerspectives::label(preset.perspective),
                                 ConsoleFont::kicker(), ConsoleTheme::signalCyan(), this))
{
    setObjectName(preset.title);
    setAccessibleName(preset.title);
    setToolTip(preset.question);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_perspective->setObjectName(QStringLiteral("presetPerspectiveLabel"));
    m_perspective->setMaximumLineCount(1);
    m_perspective->setAllowsTruncation(false);

    auto* title =
        passiveLabel(preset.title, ConsoleFont::sectionTitle(), ConsoleTheme::primaryInk(), this);
    title->setMaximumLineCount(1);
    auto* blurb =
        passiveLabel(preset.blurb, ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), this);
    blurb->setMaximumLineCount(blurbLines);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(title, 1);
    header->addWidget(m_perspective);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(titleToBlurb);
    column->addLayout(header);
    column->addWidget(blurb);
}

void ModelerPresetRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_perspective->setColor(selected ? ConsoleTheme::electricBlue() : ConsoleTheme::signalCyan());
    update();
}

QString ModelerPresetRow::perspectiveLabel() const
{
    return m_perspective->text();
}

void ModelerPresetRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(pressedOpacity);
    const QRectF bounds = rect();
    ConsoleCardPainter::fillCard(
        painter, bounds, cornerRadius,
        (m_selected ? ConsoleTheme::surfaceElevated() : ConsoleTheme::surfaceRecessed())
            .resolved());
    const bool strong = m_selected || showsKeyboardFocus();
    ConsoleCardPainter::strokeCardBorder(
        painter, bounds, cornerRadius,
        (strong ? ConsoleTheme::strongHairline() : ConsoleTheme::hairline()).resolved());
}
