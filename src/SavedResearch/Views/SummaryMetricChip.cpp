/*
 * Builds a small plate that shows a metric's key above its value, each limited to one line. The
 * constructor does all the work: one helper makes both labels, a column layout stacks them, and
 * the whole chip gets a single accessible name. Key and value have no setter here, so a changed
 * metric needs a new chip.
 */
#include "SavedResearch/Views/SummaryMetricChip.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Platform/OutsideText.h"

#include <QVBoxLayout>

namespace {

constexpr int horizontalInset = 10;
constexpr int verticalInset = 7;
constexpr int keyToValue = 3;
constexpr qreal cornerRadius = 6.0;

ConsoleTextLabel* oneLineLabel(const QString& text, const QFont& font, const ConsoleColor& color,
                               QWidget* parent)
{
    // Created empty so that the text enters only through setTitleText below.
    auto* label = new ConsoleTextLabel(QString(), font, color, parent);
    label->setMaximumLineCount(1);
    label->setAllowsTruncation(false);
    // A snapshot's figures and their names came from a laboratory's replies.
    label->setTitleText(text);
    return label;
}

} // namespace

SummaryMetricChip::SummaryMetricChip(const QString& key, const QString& value, QWidget* parent)
    : ConsoleBorderedPlate(ConsoleTheme::surfaceRecessed(), cornerRadius, parent)
{
    setObjectName(QStringLiteral("artifactMetricChip"));
    // Key and value each pass through OutsideText before they are joined into one phrase, such as
    // "Trades: 42".
    ConsolePlainText::setAccessibleName(*this, OutsideText::title(key) + QStringLiteral(": ") +
                                                   OutsideText::title(value));
    auto* keyLabel = oneLineLabel(key, ConsoleFont::kicker(), ConsoleTheme::secondaryInk(), this);
    keyLabel->setObjectName(QStringLiteral("artifactMetricKey"));
    auto* valueLabel =
        oneLineLabel(value, ConsoleFont::numericReadout(), ConsoleTheme::primaryInk(), this);
    valueLabel->setObjectName(QStringLiteral("artifactMetricValue"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    layout->setSpacing(keyToValue);
    layout->addWidget(keyLabel);
    layout->addWidget(valueLabel);
    // Fixed both ways, the chip keeps the size its layout asks for instead of stretching with its
    // surroundings.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
