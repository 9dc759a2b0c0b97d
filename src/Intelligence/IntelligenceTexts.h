#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct IntelligenceCitation;
struct IntelligenceModelerHandoff;
struct IntelligenceScenarioDiff;

// The texts of the assistant screen that follow a rule, kept where a test reaches them.
namespace IntelligenceTexts {

// The longest question the composer sends, in user-perceived characters.
constexpr int draftLimit = 1600;

// User-perceived characters (grapheme clusters): "é" written as e and a combining accent, a
// flag or a family emoji each count once.
int perceivedLength(const QString& text);
// The first `count` user-perceived characters; all of the text when it is shorter.
QString perceivedPrefix(const QString& text, int count);
// The draft as it would be sent: white space and line breaks trimmed at both ends.
QString trimmedDraft(const QString& draft);
// "42 / 1600 chars": the trimmed draft's length against the limit.
QString draftCounter(const QString& draft);

// Every word (between spaces, tabs and line breaks) with its first letter in upper case and
// the rest in lower case: "public research only" gives "Public Research Only".
QString capitalized(const QString& text);
// A service code for display: underscores become spaces, then capitalized.
QString codeLabel(const QString& code);

// "NVDA · Research Interpretation", or "Research Interpretation" without a symbol.
QString turnCardTitle(const std::optional<QString>& symbol);
// The response mode as a label ("Restored Snapshot"), or "Grounded Research" without one.
QString turnCardEyebrow(const std::optional<QString>& responseMode);
// The classification capitalized; empty (no badge) without one.
QString turnCardBadge(const std::optional<QString>& classification);
// The data boundary as a label, or "Public Research Boundary" without one.
QString dataBoundaryEyebrow(const std::optional<QString>& dataBoundary);
// "0 turns", "1 turn", "2 turns".
QString turnCount(qsizetype count);
// "7 Attached Citations".
QString citationsEyebrow(qsizetype count);
// "Source · date".
QString citationSourceLine(const IntelligenceCitation& citation);

// "previous → current".
QString scenarioDeltaHeadline(const IntelligenceScenarioDiff& diff);
// "Premium Δ: +1.50 / sh (+150.00 / contract) · Breakeven: 97.5 → 99.0".
QString scenarioDeltaFigures(const IntelligenceScenarioDiff& diff);

// "Ready to model NVDA in Derivatives Modeler" ("strategy" without a symbol).
QString handoffTitle(const IntelligenceModelerHandoff& handoff);
// The illustrative prompt, or the sentence that says what the hand-off transfers.
QString handoffDetail(const IntelligenceModelerHandoff& handoff);

// Said beside an exhibit whose structure the modeler cannot price.
QString unknownStructureNote(const QString& strategy);
// The console notice when a structure the modeler does not know opens the modeler on its
// default scenario instead; `strategy` is the name that was sent, if any.
QString unknownStructureNotice(const std::optional<QString>& strategy);

// The console notice when a structure without a spot opens the modeler: where its underlying
// was placed, and that the price is the user's to type.
QString missingSpotNotice(const std::optional<QString>& symbol, double assumedSpot);
// Said in an exhibit whose scenario was placed at the middle of its strikes.
QString assumedSpotNote(double assumedSpot);

// The heading over what could not be read of a reply: "The Reply Could Not Be Read" when
// nothing of it was, otherwise "Part of the Reply Could Not Be Read".
QString unreadableReplyTitle(bool nothingRead);
// The parts of a reply that could not be read, as the turn lists them: the first six, then "…
// and N more." for the rest.
QStringList unreadablePartsShown(const QStringList& parts);

// Beside a question that failed: "Not answered: " and why.
QString failedQuestionReason(const QString& reason);
// Beside a draft a research template took the place of in the composer.
QString keptDraftNote();

} // namespace IntelligenceTexts
