#pragma once

#include "DerivativesModeler/ModelerAuthoritativeOutput.h"
#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerSurfaceGrid.h"
#include "Platform/JsonRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <optional>

// One reference of an answer's observed facts. Saved snapshots keep citations as objects with
// the five keys below, all of them required text.
struct IntelligenceCitation
{
    QString kind;
    QString title;
    QString source;
    QString date;
    QString url;

    // The url when there is one, otherwise kind + "-" + title.
    QString id() const;
    // The address "Open Reference" may open: only a url whose own scheme, as written, is exactly
    // "https" and that names a host. A plain-http, upper-case or any other address gets no link.
    std::optional<QUrl> secureReferenceURL() const;

    friend bool operator==(const IntelligenceCitation&, const IntelligenceCitation&) = default;
    static constexpr auto jsonFields()
    {
        return std::tuple{Json::field("kind", &IntelligenceCitation::kind),
                          Json::field("title", &IntelligenceCitation::title),
                          Json::field("source", &IntelligenceCitation::source),
                          Json::field("date", &IntelligenceCitation::date),
                          Json::field("url", &IntelligenceCitation::url)};
    }
};

// How the answer's scenario moved against the previous turn's: premium changes in dollars per
// share and per contract of 100 shares, breakevens as the service wrote them.
struct IntelligenceScenarioDiff
{
    QString previousSummary;
    QString currentSummary;
    double deltaOptionPremiumPerShare = 0;
    double deltaOptionPremiumPerContract = 0;
    QString previousBreakeven;
    QString currentBreakeven;

    friend bool operator==(const IntelligenceScenarioDiff&,
                           const IntelligenceScenarioDiff&) = default;
    // Keyed by the field names themselves; replies are never read through this table.
    static constexpr auto jsonFields()
    {
        using D = IntelligenceScenarioDiff;
        return std::tuple{
            Json::field("previousSummary", &D::previousSummary),
            Json::field("currentSummary", &D::currentSummary),
            Json::field("deltaOptionPremiumPerShare", &D::deltaOptionPremiumPerShare),
            Json::field("deltaOptionPremiumPerContract", &D::deltaOptionPremiumPerContract),
            Json::field("previousBreakeven", &D::previousBreakeven),
            Json::field("currentBreakeven", &D::currentBreakeven)};
    }
};

// The structure an answer offers to the derivatives modeler. Days lie in scenario A's typed
// range (ModelerValueRanges::typed); the volatility is in percent.
struct IntelligenceModelerHandoff
{
    bool available = false;
    std::optional<QString> symbol;
    std::optional<QString> strategy;
    QList<double> strikes;
    int dteDays = 30;
    std::optional<QString> expirationDate;
    std::optional<QString> expirationKind;
    std::optional<double> impliedVolatilityPct;
    bool needsSpot = true;
    std::optional<QString> illustrativePrompt;

    // Whether the modeler prices the named strategy (an absent name names none).
    bool namesKnownStructure() const;
    // The modeler scenario the hand-off opens: its strategy (a bull call spread when it names
    // none the modeler knows), its strikes when it holds exactly as many as the strategy needs
    // and all are prices the modeler can use (else the strategy's default strikes at 100), its
    // days, its volatility (30 when absent or unusable), rate 4.5 % and no dividend. A hand-off
    // carries no spot, whatever `needsSpot` says, and a fixed $100 would price a 500/510 spread
    // at nothing: the underlying is placed at the middle of the strikes, where the structure's
    // figures at least describe the structure, until the user types the price.
    ModelerInputs modelerInputs() const;

    // Halfway between the lowest and the highest strike; 100 without strikes.
    static double middleOfStrikes(const QList<double>& strikes);

    friend bool operator==(const IntelligenceModelerHandoff&,
                           const IntelligenceModelerHandoff&) = default;
    static constexpr auto jsonFields()
    {
        using H = IntelligenceModelerHandoff;
        return std::tuple{Json::field("available", &H::available),
                          Json::field("symbol", &H::symbol),
                          Json::field("strategy", &H::strategy),
                          Json::field("strikes", &H::strikes),
                          Json::field("dteDays", &H::dteDays),
                          Json::field("expirationDate", &H::expirationDate),
                          Json::field("expirationKind", &H::expirationKind),
                          Json::field("impliedVolatilityPct", &H::impliedVolatilityPct),
                          Json::field("needsSpot", &H::needsSpot),
                          Json::field("illustrativePrompt", &H::illustrativePrompt)};
    }
};

// A visualization that names a strategy the modeler cannot price. Its scenario then falls back
// to the modeler's opening preset, whose breakevens and curves would describe another structure;
// the screen shows only what the service itself sent: its texts and a surface it plotted.
struct IntelligenceUnknownStructure
{
    // The service's name for the structure, as sent.
    QString strategy;
    // The service's own title and subtitle; the title is the strategy name when it sent none.
    QString title;
    QString subtitle;
    std::optional<QString> explanation;
    // Only a surface the service plotted, never the modeler's stand-in grid.
    std::optional<ModelerSurfaceGrid> surface;
    // The service's underlying price, when it gave a usable one.
    std::optional<double> spot;

    friend bool operator==(const IntelligenceUnknownStructure&,
                           const IntelligenceUnknownStructure&) = default;
};

// One parsed answer of the research service.
struct IntelligenceResponse
{
    QString answer;
    // The answer as Markdown for display; empty only when the answer is.
    QString narrative;
    std::optional<QString> deterministicAnswer;
    std::optional<QString> symbol;
    QList<IntelligenceCitation> citations;
    QStringList observedFacts;
    QStringList modeledFacts;
    QStringList limitations;
    std::optional<ModelerAuthoritativeOutput> visualization;
    std::optional<IntelligenceScenarioDiff> scenarioDiff;
    QStringList suggestedFollowups;
    // The conversation session token the service issued.
    std::optional<QString> session;
    std::optional<QString> provenanceNote;
    // "restored_snapshot" for a turn restored from the research vault.
    std::optional<QString> responseMode;
    std::optional<QString> dataBoundary;
    std::optional<QString> classification;
    bool inferenceUsed = false;
    std::optional<IntelligenceModelerHandoff> modelerHandoff;
    // Present beside `visualization` when its scenario names a strategy the modeler lacks.
    std::optional<IntelligenceUnknownStructure> unknownStructure;
    // The underlying the visualization's scenario was placed at because the reply gave none
    // (the middle of its strikes); absent when the reply gave a spot, or needs none.
    std::optional<double> assumedSpot;
    // What of the reply could not be read, one sentence each ("“answer” is a number, not
    // text."); empty for a reply read whole. The rest of the reply is kept.
    QStringList unreadableParts;

    // Field by field; the visualization compares by the modeler's own equality.
    friend bool operator==(const IntelligenceResponse&, const IntelligenceResponse&) = default;
};

// One question and its answer.
struct IntelligenceTurn
{
    QUuid id;
    // Trimmed, as sent.
    QString question;
    QDateTime timestamp;
    IntelligenceResponse response;

    friend bool operator==(const IntelligenceTurn&, const IntelligenceTurn&) = default;
};

// A question whose answer never came, kept in the transcript because the composer held other
// text by the time it failed: the text exactly as typed, why it failed, and where it stands
// (after how many turns of the conversation). A draft that a research template took the place
// of in the composer is kept the same way, never asked and without a reason.
struct IntelligenceFailedQuestion
{
    QUuid id;
    QString text;
    QString reason;
    qsizetype afterTurnCount = 0;
    bool asked = true;

    friend bool operator==(const IntelligenceFailedQuestion&,
                           const IntelligenceFailedQuestion&) = default;
};
