/*
 * Lays out two stacked parts, the question bubble borrowed from IntelligenceTurnCard and a tinted
 * row with a symbol, a reason and a button. The asked flag alone picks between the two looks, and
 * nothing is updated after construction, so a changed question needs a new card. The button puts
 * nothing back itself: it emits putBackRequested with the id, and the receiver has to find the
 * text from that.
 */
#include "Intelligence/Views/IntelligenceFailedQuestionCard.h"

#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleSymbolView.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Intelligence/IntelligenceTexts.h"
#include "Intelligence/Views/IntelligenceTurnCard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int cardSpacing = 12;
constexpr int rowInset = 12;
constexpr int rowSpacing = 10;
constexpr qreal rowCornerRadius = 7;
constexpr qreal fillOpacity = 0.07;
constexpr qreal borderOpacity = 0.45;
constexpr qreal symbolPoints = 13;

} // namespace

IntelligenceFailedQuestionCard::IntelligenceFailedQuestionCard(
    const IntelligenceFailedQuestion& question, QWidget* parent)
    : QWidget(parent), m_id(question.id)
{
    setObjectName(question.asked ? QStringLiteral("failedQuestion") : QStringLiteral("keptDraft"));
    // One tint feeds the row's fill, its edge and the symbol, so the three cannot drift apart.
    const ConsoleColor tint =
        question.asked ? ConsoleTheme::crimson() : ConsoleTheme::slateViolet();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(cardSpacing);
    column->addWidget(IntelligenceTurnCard::questionBubble(question.text, this));

    auto* row = new ConsoleBorderedPlate(tint.withOpacity(fillOpacity),
                                         tint.withOpacity(borderOpacity), rowCornerRadius, this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowInset, rowInset, rowInset, rowInset);
    layout->setSpacing(rowSpacing);
    // Top alignment holds the symbol at the start of the row when the reason grows taller than it.
    layout->addWidget(new ConsoleSymbolView(question.asked
                                                ? QStringLiteral("exclamationmark.triangle.fill")
                                                : QStringLiteral("tray"),
                                            tint, symbolPoints, row),
                      0, Qt::AlignTop);
    // question.reason is read only for an asked question; a kept draft gets a fixed note instead.
    auto* reason = new ConsoleTextLabel(
        question.asked ? IntelligenceTexts::failedQuestionReason(question.reason)
                       : IntelligenceTexts::keptDraftNote(),
        ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), row);
    reason->setObjectName(QStringLiteral("failedQuestionReason"));
    layout->addWidget(reason, 1);
    auto* putBack = new QPushButton(QStringLiteral("Put Back in Composer"), row);
    putBack->setObjectName(QStringLiteral("failedQuestionPutBackButton"));
    putBack->setFont(ConsoleFont::control());
    ConsolePlainText::setToolTip(
        *putBack, question.asked ? QStringLiteral("Put this question back into the composer, "
                                                  "after anything already there")
                                 : QStringLiteral("Put this draft back into the composer, "
                                                  "after anything already there"));
    // The lambda reads the card's own m_id, so the question passed to the constructor need not
    // outlive it.
    connect(putBack, &QAbstractButton::clicked, this, [this] { emit putBackRequested(m_id); });
    layout->addWidget(putBack, 0, Qt::AlignVCenter);
    column->addWidget(row);
}
