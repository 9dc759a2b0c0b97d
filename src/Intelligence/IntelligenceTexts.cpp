/*
 * Builds the assistant screen's wording from plain values: draft measuring, card labels, scenario
 * figures, hand-off texts and failure notes. The functions keep no state and mostly join fixed
 * English text with what the service sent, choosing a fallback where an optional value is absent.
 * Labels made from service codes pass through one shared capitalizing step, and draft lengths are
 * counted in characters as a reader sees them, not in UTF-16 units.
 */
#include "Intelligence/IntelligenceTexts.h"

#include "Intelligence/IntelligenceResponse.h"
#include "Platform/NumberFormat.h"

#include <QTextBoundaryFinder>

namespace IntelligenceTexts {

namespace {

const QString middleDot = QStringLiteral(" \u00b7 ");

// Only these four separate words; a hyphen does not, so "cash-secured put" becomes "Cash-secured
// Put".
bool isWordSeparator(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

int perceivedLength(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at 0 and returns -1 past the end, so empty text counts 0. An "e" followed
    // by a combining accent counts 1, though its size() is 2.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Cuts only between whole graphemes, so an accent or a joined emoji is never split. A count of
// zero or less gives empty text; one beyond the length gives the whole text.
QString perceivedPrefix(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

QString trimmedDraft(const QString& draft)
{
    return draft.trimmed();
}

// Counts the trimmed draft, so surrounding blanks use up none of the limit: "  hi  " counts as 2.
QString draftCounter(const QString& draft)
{
    return QString::number(perceivedLength(trimmedDraft(draft))) + QStringLiteral(" / ") +
           QString::number(draftLimit) + QStringLiteral(" chars");
}

// Lower-cases the rest of each word too, so "IV rank" becomes "Iv Rank"; separators are copied as
// they are, runs included.
QString capitalized(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool atWordStart = true;
    for (const QChar c : text) {
        if (isWordSeparator(c)) {
            result.append(c);
            atWordStart = true;
            continue;
        }
        // Goes through QString because its case mapping may yield several characters ("ß" gives
        // "SS"), which a single QChar cannot hold.
        result.append(atWordStart ? QString(c).toUpper() : QString(c).toLower());
        atWordStart = false;
    }
    return result;
}

// "restored_snapshot" becomes "Restored Snapshot". The underscores must go first, since only
// blanks start a new word; replace() edits in place, hence the copy.
QString codeLabel(const QString& code)
{
    return capitalized(QString(code).replace(u'_', u' '));
}

QString turnCardTitle(const std::optional<QString>& symbol)
{
    const QString title = QStringLiteral("Research Interpretation");
    return symbol ? *symbol + middleDot + title : title;
}

QString turnCardEyebrow(const std::optional<QString>& responseMode)
{
    // An empty mode counts as absent, otherwise the eyebrow would be blank.
    if (responseMode && !responseMode->isEmpty())
        return codeLabel(*responseMode);
    return QStringLiteral("Grounded Research");
}

QString turnCardBadge(const std::optional<QString>& classification)
{
    return classification ? capitalized(*classification) : QString();
}

QString dataBoundaryEyebrow(const std::optional<QString>& dataBoundary)
{
    if (dataBoundary && !dataBoundary->isEmpty())
        return codeLabel(*dataBoundary);
    return QStringLiteral("Public Research Boundary");
}

QString turnCount(qsizetype count)
{
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" turn") : QStringLiteral(" turns"));
}

QString citationsEyebrow(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" Attached Citations");
}

QString citationSourceLine(const IntelligenceCitation& citation)
{
    return citation.source + middleDot + citation.date;
}

QString scenarioDeltaHeadline(const IntelligenceScenarioDiff& diff)
{
    return diff.previousSummary + QStringLiteral(" \u2192 ") + diff.currentSummary;
}

QString scenarioDeltaFigures(const IntelligenceScenarioDiff& diff)
{
    // The plus flag keeps the sign on gains: 0.5 per share and 50 per contract read "+0.50" and
    // "+50.00". Both come from the diff as given; neither is computed from the other.
    return QStringLiteral("Premium \u0394: ") +
           NumberFormat::printfFormat(u"%+.2f", diff.deltaOptionPremiumPerShare) +
           QStringLiteral(" / sh (") +
           NumberFormat::printfFormat(u"%+.2f", diff.deltaOptionPremiumPerContract) +
           QStringLiteral(" / contract)") + middleDot + QStringLiteral("Breakeven: ") +
           diff.previousBreakeven + QStringLiteral(" \u2192 ") + diff.currentBreakeven;
}

QString handoffTitle(const IntelligenceModelerHandoff& handoff)
{
    return QStringLiteral("Ready to model ") + handoff.symbol.value_or(QStringLiteral("strategy")) +
           QStringLiteral(" in Derivatives Modeler");
}

QString handoffDetail(const IntelligenceModelerHandoff& handoff)
{
    return handoff.illustrativePrompt.value_or(QStringLiteral(
        "Transfers strategy, strikes, DTE, and volatility into the Modeler workbench."));
}

QString unknownStructureNote(const QString& strategy)
{
    return QStringLiteral("The Derivatives Modeler cannot price \u201c") + strategy +
           QStringLiteral("\u201d here, so no local breakevens or payoff curves are shown.");
}

// The structure named here must stay the one modelerInputs() falls back to, or the notice would
// misstate what was opened.
QString unknownStructureNotice(const std::optional<QString>& strategy)
{
    if (!strategy)
        return QStringLiteral("The hand-off named no structure the Derivatives Modeler knows; it "
                              "opened a Bull Call Spread instead.");
    return QStringLiteral("The Derivatives Modeler does not know the structure \u201c") +
           *strategy + QStringLiteral("\u201d; it opened a Bull Call Spread instead.");
}

// The wording says where the price came from, so pass the middle of the strikes: a 500/510 spread
// gives "$505.00".
QString missingSpotNotice(const std::optional<QString>& symbol, double assumedSpot)
{
    const QString of = symbol ? QStringLiteral(" for ") + *symbol : QString();
    return QStringLiteral("The answer gave no spot price") + of +
           QStringLiteral(": the modeler placed the underlying at $") +
           NumberFormat::fixed(assumedSpot, 2) +
           QStringLiteral(", the middle of the strikes. Type the current price in Underlying "
                          "Spot.");
}

QString assumedSpotNote(double assumedSpot)
{
    return QStringLiteral("The answer gave no spot price: the underlying is placed at $") +
           NumberFormat::fixed(assumedSpot, 2) +
           QStringLiteral(", the middle of the strikes. Open in Modeler to enter the price.");
}

QString unreadableReplyTitle(bool nothingRead)
{
    return nothingRead ? QStringLiteral("The Reply Could Not Be Read")
                       : QStringLiteral("Part of the Reply Could Not Be Read");
}

QStringList unreadablePartsShown(const QStringList& parts)
{
    constexpr qsizetype shown = 6;
    // Six parts or fewer are returned unchanged, which also guarantees that first() below has
    // enough to take. Nine parts give the first six and "… and 3 more.", seven entries in all.
    if (parts.size() <= shown)
        return parts;
    return parts.first(shown) +
           QStringList{QStringLiteral("\u2026 and %1 more.").arg(parts.size() - shown)};
}

QString failedQuestionReason(const QString& reason)
{
    // Trimming only tests for a blank reason; any other reason is shown exactly as passed.
    return QStringLiteral("Not answered: ") +
           (reason.trimmed().isEmpty() ? QStringLiteral("the request failed.") : reason);
}

// For a kept draft that was never asked, which has no failure reason to show.
QString keptDraftNote()
{
    return QStringLiteral("Kept from the composer when a research template took its place.");
}

} // namespace IntelligenceTexts
