/*
 * Builds a pressable card out of child widgets in a vertical layout: a header row with symbol and
 * category, then the title, then the prompt. The style is used once, in the constructor, to pick
 * the measures, the title font and whether the prompt is cut. After that the layout decides both
 * size hints, and paintEvent draws just the plate and its border, over which Qt paints the
 * children.
 */
#include "Intelligence/Views/IntelligenceStarterCard.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFocusRing.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleSymbolView.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr qreal cornerRadius = 8;
constexpr int spacing = 8;
constexpr int introductionPromptLines = 3;

struct Measures
{
    int inset;
    int headerSpacing;
    qreal symbolPoints;
};

// The introduction style is slightly tighter: an inset of 14 against 16, a header gap of 7 against
// 8 and a symbol of 13 points against 14.
Measures measuresOf(IntelligenceStarterCard::Style style)
{
    return style == IntelligenceStarterCard::Style::introduction ? Measures{14, 7, 13}
                                                                 : Measures{16, 8, 14};
}

} // namespace

IntelligenceStarterCard::IntelligenceStarterCard(const IntelligenceStarterPreset& preset,
                                                 Style style, QWidget* parent)
    : ConsolePlainButton(parent), m_preset(preset)
{
    ConsoleFocusRing::setControlRadius(*this, cornerRadius);
    const bool introduction = style == Style::introduction;
    const Measures measures = measuresOf(style);
    ConsolePlainText::setAccessibleName(*this, preset.title);
    // The tooltip holds the whole prompt, so what the introduction style cuts after three lines
    // can still be read.
    ConsolePlainText::setToolTip(*this, preset.prompt);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(measures.inset, measures.inset, measures.inset, measures.inset);
    column->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(measures.headerSpacing);
    auto* symbol = new ConsoleSymbolView(preset.symbol, ConsoleTheme::electricBlue(),
                                         measures.symbolPoints, this);
    auto* category = new ConsoleTextLabel(preset.category, ConsoleFont::kicker(),
                                          ConsoleTheme::secondaryInk(), this);
    category->setMaximumLineCount(1);
    header->addWidget(symbol, 0, Qt::AlignVCenter);
    header->addWidget(category, 1, Qt::AlignVCenter);
    column->addLayout(header);

    auto* title = new ConsoleTextLabel(
        preset.title, introduction ? ConsoleFont::sectionTitle() : ConsoleFont::panelTitle(),
        ConsoleTheme::primaryInk(), this);
    title->setObjectName(QStringLiteral("starterTitle"));
    column->addWidget(title);
    auto* prompt = new ConsoleTextLabel(preset.prompt, ConsoleFont::secondary(),
                                        ConsoleTheme::secondaryInk(), this);
    prompt->setObjectName(QStringLiteral("starterPrompt"));
    if (introduction)
        prompt->setMaximumLineCount(introductionPromptLines);
    column->addWidget(prompt);
    // When a layout makes the card taller than its content, the spare height collects under the
    // prompt and the texts stay at the top.
    column->addStretch(1);
}

// The size is that of the column with its insets, whatever the button base class would report.
QSize IntelligenceStarterCard::sizeHint() const
{
    return layout()->totalSizeHint();
}

QSize IntelligenceStarterCard::minimumSizeHint() const
{
    return layout()->totalMinimumSize();
}

void IntelligenceStarterCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    ConsoleCardPainter::fillCard(painter, bounds, cornerRadius,
                                 ConsoleTheme::surfacePrimary().resolved());
    // Being pressed shows only in the border's colour. Colours are resolved at each paint, so no
    // resolved value is kept that could go stale.
    ConsoleCardPainter::strokeCardBorder(
        painter, bounds, cornerRadius,
        (isDown() ? ConsoleTheme::electricBlue() : ConsoleTheme::hairline()).resolved());
}
