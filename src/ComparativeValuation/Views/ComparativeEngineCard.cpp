/*
 * Fills one card from a single engine valuation, all in the constructor; no method refills it, so
 * showing other figures means making another card. The optional model value picks the branch:
 * without it the card says so and gives the reason if there is one, with it come the figure and
 * whichever extra values exist. Only the id is looked at again later, because whether it fits
 * depends on the width, which resizeEvent learns on each change of size.
 */
#include "ComparativeValuation/Views/ComparativeEngineCard.h"

#include "ComparativeValuation/ComparativeScreenTexts.h"
#include "ComparativeValuation/Views/ComparativeTones.h"
#include "Design/ConsoleBadge.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Platform/OutsideText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int padding = 14;
constexpr int spacing = 8;
constexpr qreal cornerRadius = 8;
constexpr int reasonLines = 4;
constexpr qreal minimumScale = 0.75;

// Makes a label held to one line that may shrink to three quarters of its size but does not end in
// an ellipsis. The given parent owns it, and the name is how it is found among the card's
// children.
ConsoleTextLabel* line(const QString& text, const QFont& font, const ConsoleColor& color,
                       const QString& name, QWidget* parent)
{
    auto* label = new ConsoleTextLabel(text, font, color, parent);
    label->setObjectName(name);
    label->setMaximumLineCount(1);
    // A narrow card shrinks its figures a little rather than cutting them.
    label->setMinimumScaleFactor(minimumScale);
    label->setAllowsTruncation(false);
    return label;
}

} // namespace

ComparativeEngineCard::ComparativeEngineCard(const EngineValuationDTO& engine, QWidget* parent)
    : ConsoleBorderedPlate(ConsoleTheme::surfacePrimary(), cornerRadius, parent), m_id(nullptr),
      m_wholeId(engine.engineId)
{
    using namespace ComparativeScreenTexts;
    setObjectName(QStringLiteral("engineCard_") + engine.engineId);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(spacing);
    m_id = new ConsoleTextLabel(QString(), ConsoleFont::technicalID(), ConsoleTheme::primaryInk(),
                                this);
    // Set as a title, so the label may hold less than the engine sent; resizeEvent relies on this
    // when it compares the label's text with m_wholeId.
    m_id->setTitleText(engine.engineId);
    m_id->setObjectName(QStringLiteral("engineId"));
    m_id->setMaximumLineCount(1);
    m_id->setMinimumScaleFactor(minimumScale);
    // The stretch of 1 hands the id all the spare width and leaves the badge at its own size on
    // the right.
    header->addWidget(m_id, 1);
    auto* status = new ConsoleBadge(statusBadge(engine.status),
                                    ComparativeTones::color(statusTone(engine.status)), this);
    status->setObjectName(QStringLiteral("engineStatusBadge"));
    header->addWidget(status);
    column->addLayout(header);

    column->addWidget(line(roleLabel(engine.applicabilityRole), ConsoleFont::kicker(),
                           ConsoleTheme::secondaryInk(), QStringLiteral("engineRole"), this));
    // This asks whether a value is present, not whether it differs from zero: a model value of 0
    // is still shown as a figure.
    if (!engine.modelValue) {
        column->addWidget(line(QStringLiteral("Not Computed"), ConsoleFont::panelTitle(),
                               ConsoleTheme::secondaryInk(), QStringLiteral("engineValue"), this));
        if (engine.incompatibilityReason) {
            auto* reason =
                new ConsoleTextLabel(*engine.incompatibilityReason, ConsoleFont::secondary(),
                                     ConsoleTheme::secondaryInk(), this);
            reason->setObjectName(QStringLiteral("engineIncompatibilityReason"));
            reason->setMaximumLineCount(reasonLines);
            column->addWidget(reason);
        }
    } else {
        column->addWidget(line(heroValue(*engine.modelValue), ConsoleFont::metricHero(),
                               ConsoleTheme::primaryInk(), QStringLiteral("engineValue"), this));
        if (engine.controlVariateValue)
            column->addWidget(line(controlVariateLine(*engine.controlVariateValue),
                                   ConsoleFont::numericReadout(), ConsoleTheme::emerald(),
                                   QStringLiteral("engineControlVariate"), this));
        if (engine.extrinsicValue)
            column->addWidget(line(extrinsicLine(*engine.extrinsicValue),
                                   ConsoleFont::numericReadout(), ConsoleTheme::secondaryInk(),
                                   QStringLiteral("engineExtrinsic"), this));
    }
    // Takes up the spare height, so the lines stay together at the top when the card is taller
    // than they need.
    column->addStretch(1);
}

void ComparativeEngineCard::resizeEvent(QResizeEvent* event)
{
    ConsoleBorderedPlate::resizeEvent(event);
    // The layout has sized the id by now.
    const bool whole =
        m_id->showsWholeText(m_id->width()) && m_id->text() == OutsideText::oneLine(m_wholeId);
    // An id can fit the width and still have been cut to a title's length, so both tests must hold
    // before the tool tip is dropped; the empty string clears one set at a narrower width.
    ConsolePlainText::setToolTip(*m_id, whole ? QString() : m_wholeId);
}
